#include "installation/NSCustomPortView.h"

#include "server/NSMarrowgateClient.h"

#include "server/ui/NSDependenciesMatrix.h"
#include "model/NSWineskinEngine.h"
#include "platform/BackgroundAnswer.h"
#include "platform/DispatchQueue.h"
#include "platform/Localization.h"
#include "platform/QRXComputerInformation.h"
#include "widgets/NSRadioButton.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

NSCustomPortView::NSCustomPortView(NSMarrowgateClient &client, QWidget *parent)
    : QWidget(parent)
    , m_engineBox(new QComboBox(this))
    , m_x11RadioButton(new NSRadioButton(MGLocalized("X11"), this))
    , m_macDriverRadioButton(new NSRadioButton(MGLocalized("Mac Driver"), this))
    , m_dependenciesCheckBoxes(new NSDependenciesMatrix(client))
    , m_dependenciesScroll(new QScrollArea(this))
{
    // Any engine name may be typed, also one that no list offers.
    m_engineBox->setEditable(true);
    m_engineBox->setInsertPolicy(QComboBox::NoInsert);
    m_engineBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_engineBox->lineEdit(), &QLineEdit::textEdited, this, [this] { m_engineChosen = true; });

    // A pair that the actions below keep exclusive, so that a computer that
    // supports one driver only can keep the other off whatever is pressed.
    m_x11RadioButton->setAutoExclusive(false);
    m_macDriverRadioButton->setAutoExclusive(false);
    connect(m_x11RadioButton, &QAbstractButton::clicked, this, [this] { pressX11RadioButton(m_x11RadioButton); });
    connect(m_macDriverRadioButton, &QAbstractButton::clicked, this,
            [this] { pressMacDriverRadioButton(m_macDriverRadioButton); });

    // A catalogue that arrives after the panel is laid out is built again at
    // the width the panel shows it at, with the boxes that are on kept.
    connect(m_dependenciesCheckBoxes, &NSDependenciesMatrix::catalogueLoaded, this, [this] {
        const QStringList on = m_dependenciesCheckBoxes->selectedCheckBoxes();
        fitDependenciesWidth();
        m_dependenciesCheckBoxes->setSelectedCheckBoxes(on);
    });
    m_dependenciesScroll->setWidget(m_dependenciesCheckBoxes);
    m_dependenciesScroll->setWidgetResizable(true);
    m_dependenciesScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_dependenciesScroll->setFrameShape(QFrame::NoFrame);
    m_dependenciesScroll->viewport()->setAutoFillBackground(false);
    m_dependenciesCheckBoxes->setAutoFillBackground(false);

    auto *drivers = new QHBoxLayout;
    drivers->addWidget(m_x11RadioButton);
    drivers->addWidget(m_macDriverRadioButton);
    drivers->addStretch(1);

    m_form = new QFormLayout;
    m_form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_form->addRow(MGLocalized("Engine:"), m_engineBox);
    m_form->addRow(MGLocalized("Graphics driver:"), drivers);
    m_driversRow = m_form->rowCount() - 1;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addLayout(m_form);
    layout->addSpacing(6);
    layout->addWidget(new QLabel(MGLocalized("Dependencies:"), this));
    layout->addWidget(m_dependenciesScroll, 1);

    resize(406, 319);
    applyFieldColours();
}

void NSCustomPortView::reload()
{
    m_engineBox->clear();
    m_engineBox->setEditText(QString());
    m_engineBox->lineEdit()->setPlaceholderText(MGLocalized("Loading…"));
    m_loadingEngines = true;
    m_engineChosen = false;
    const quint64 generation = ++m_reloadGeneration;
    // The downloadable engines come from the listings.
    BackgroundAnswer::compute<QStringList>(this, QStringLiteral("customPortLoadEngines"),
                                           &NSWineskinEngine::getListOfAvailableEngines,
                                           [this, generation](const QStringList &engines) {
                                               if (generation == m_reloadGeneration)
                                                   takeEngines(engines);
                                           });

    // Ports run with X11 off a Mac: there is no driver to choose.
    const bool onAMac = QRXComputerInformation::isMac();
    m_form->setRowVisible(m_driversRow, onAMac);
    const bool macDriverSupported = onAMac && QRXComputerInformation::isComputerMacDriverCompatible();
    m_macDriverRadioButton->setChecked(macDriverSupported);
    m_x11RadioButton->setChecked(!macDriverSupported);

    if (m_dependenciesCheckBoxes->checkBoxes().isEmpty()) {
        fitDependenciesWidth();
        m_dependenciesCheckBoxes->reloadButtonsMatrix();
    }
    m_dependenciesCheckBoxes->unselectAll();

    m_macDriverRadioButton->setEnabled(macDriverSupported);
    m_x11RadioButton->setEnabled(QRXComputerInformation::isComputerX11Compatible());
}

void NSCustomPortView::takeEngines(const QStringList &engines)
{
    const QString chosen = m_engineBox->currentText();
    m_engineBox->clear();
    m_engineBox->addItems(engines);
    m_engineBox->lineEdit()->setPlaceholderText(QString());
    if (m_engineChosen) {
        m_engineBox->setEditText(chosen);
    } else {
        m_engineBox->setCurrentIndex(m_engineBox->count() > 0 ? 0 : -1);
        if (m_engineBox->count() == 0)
            m_engineBox->setEditText(QString());
    }
    m_loadingEngines = false;
    emit enginesLoaded();
}

void NSCustomPortView::setEngineText(const QString &text)
{
    m_engineChosen = true;
    m_engineBox->setEditText(text);
}

bool NSCustomPortView::macDriver() const
{
    return DispatchQueue::returnThreadSafeBlock<bool>([this] { return m_macDriverRadioButton->isChecked(); });
}

QString NSCustomPortView::engine() const
{
    return DispatchQueue::returnThreadSafeBlock<QString>([this] { return m_engineBox->currentText(); });
}

quint64 NSCustomPortView::DRMs() const
{
    return m_dependenciesCheckBoxes->intValue();
}

void NSCustomPortView::pressX11RadioButton(QAbstractButton *sender)
{
    if (QRXComputerInformation::isComputerX11Compatible())
        m_macDriverRadioButton->setChecked(!sender->isChecked());
}

void NSCustomPortView::pressMacDriverRadioButton(QAbstractButton *sender)
{
    if (QRXComputerInformation::isComputerMacDriverCompatible())
        m_x11RadioButton->setChecked(!sender->isChecked());
}

void NSCustomPortView::fitDependenciesWidth()
{
    // Built at the width it will be shown at, leaving room for a scroll bar.
    if (layout())
        layout()->activate();
    const int width = m_dependenciesScroll->viewport()->width() - m_dependenciesScroll->verticalScrollBar()->sizeHint().width();
    m_dependenciesCheckBoxes->resize(std::max(width, 1), m_dependenciesCheckBoxes->height());
}

void NSCustomPortView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_dependenciesCheckBoxes->checkBoxes().isEmpty())
        fitDependenciesWidth();
}

void NSCustomPortView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
        applyFieldColours();
}

void NSCustomPortView::applyFieldColours()
{
    const QPalette around = parentWidget() ? parentWidget()->palette() : QApplication::palette(this);
    const QColor base = around.color(QPalette::Base);
    const QColor window = palette().color(QPalette::Window);
    const QColor field = base.lightness() < window.lightness() ? window : base;
    if (palette().color(QPalette::Base) == field && palette().isBrushSet(QPalette::Active, QPalette::Base))
        return;
    QPalette own = palette();
    own.setColor(QPalette::Base, field);
    setPalette(own);
}
