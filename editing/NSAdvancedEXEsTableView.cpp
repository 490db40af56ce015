#include "editing/NSAdvancedEXEsTableView.h"

#include "editing/NSChoiceItemDelegate.h"
#include "editing/NSDropIconView.h"
#include "model/NSExeSelection.h"
#include "platform/Localization.h"
#include "platform/NSImageBase64.h"
#include "platform/QRXAlert.h"
#include "platform/QRXFilePanel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

const QString kPath = QStringLiteral("path");
const QString kFnToggle = QStringLiteral("fntoggle");
const QString kAutomatic = QStringLiteral("automatic");
const QString kFullscreen = QStringLiteral("fullscreen");
const QString kVirtualDesktop = QStringLiteral("virtualdesktop");
const QString kResolution = QStringLiteral("resolution");
const QString kColours = QStringLiteral("colours");
const QString kCurrentResolution = QStringLiteral("Current Resolution");
const QString kDefaultColours = QStringLiteral("24/32 bits");

bool flag(const QVariant &value)
{
    return value.toBool() || value.toString() == QLatin1String("1");
}

QRadioButton *exclusiveLessButton(const QString &title, QWidget *parent)
{
    // The buttons of a group are turned off by their actions, as the
    // screen options need, so Qt's own exclusivity is left out.
    auto *button = new QRadioButton(title, parent);
    button->setAutoExclusive(false);
    return button;
}

} // namespace

NSAdvancedEXEsTableView::NSAdvancedEXEsTableView(QWidget *parent)
    : NSEditableTableView(parent)
{
    m_pane = new QWidget(parent);
    exeIconImageView = new NSDropIconView(m_pane);
    exeIconImageView->setFixedSize(64, 64);
    exeRunPathField = new QLineEdit(m_pane);
    runPathButton = new QPushButton(MGLocalized("Choose..."), m_pane);
    fnToggleCheckBox = new QCheckBox(MGLocalized("Use function keys as F1-F12"), m_pane);
    automaticScreenModeButton = exclusiveLessButton(MGLocalized("Automatic"), m_pane);
    manualScreenModeButton = exclusiveLessButton(MGLocalized("Manual"), m_pane);
    fullscreenButton = exclusiveLessButton(MGLocalized("Fullscreen"), m_pane);
    virtualDesktopButton = exclusiveLessButton(MGLocalized("Virtual desktop"), m_pane);
    regularWindowsButton = exclusiveLessButton(MGLocalized("Regular windows"), m_pane);
    resolutionComboBox = new QComboBox(m_pane);
    resolutionComboBox->setEditable(true);
    resolutionComboBox->addItems({kCurrentResolution, QStringLiteral("640x480"), QStringLiteral("800x600"),
                                  QStringLiteral("1024x768"), QStringLiteral("1280x720"), QStringLiteral("1920x1080")});
    colorsComboBox = new QComboBox(m_pane);
    colorsComboBox->setEditable(true);
    colorsComboBox->addItems({kDefaultColours, QStringLiteral("16 bits"), QStringLiteral("8 bits")});

    auto *runPath = new QHBoxLayout;
    runPath->addWidget(exeRunPathField, 1);
    runPath->addWidget(runPathButton);
    auto *modes = new QGridLayout;
    modes->addWidget(automaticScreenModeButton, 0, 0);
    modes->addWidget(manualScreenModeButton, 1, 0);
    modes->addWidget(fullscreenButton, 0, 1);
    modes->addWidget(virtualDesktopButton, 1, 1);
    modes->addWidget(regularWindowsButton, 2, 1);
    auto *form = new QFormLayout;
    form->addRow(MGLocalized("Run path:"), runPath);
    form->addRow(QString(), fnToggleCheckBox);
    form->addRow(MGLocalized("Screen:"), modes);
    form->addRow(MGLocalized("Resolution:"), resolutionComboBox);
    form->addRow(MGLocalized("Colours:"), colorsComboBox);
    auto *layout = new QHBoxLayout(m_pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(exeIconImageView, 0, Qt::AlignTop);
    layout->addLayout(form, 1);

    connect(runPathButton, &QPushButton::clicked, this, &NSAdvancedEXEsTableView::selectNewRunPath);
    connect(automaticScreenModeButton, &QRadioButton::clicked, this, &NSAdvancedEXEsTableView::automaticButtonPressed);
    connect(manualScreenModeButton, &QRadioButton::clicked, this, &NSAdvancedEXEsTableView::manualButtonPressed);
    connect(fullscreenButton, &QRadioButton::clicked, this, &NSAdvancedEXEsTableView::fullscreenButtonPressed);
    connect(virtualDesktopButton, &QRadioButton::clicked, this, &NSAdvancedEXEsTableView::virtualDesktopButtonPressed);
    connect(regularWindowsButton, &QRadioButton::clicked, this, &NSAdvancedEXEsTableView::normalWindowsButtonPressed);
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.column() == NSAdvancedEXEsTableModel::MainColumn || index.column() == NSAdvancedEXEsTableModel::IconColumn)
            doubleAction();
    });
    // The model comes last: setting it reports a selection change, which
    // the pane's controls must already be there to follow.
    setEditableModel(&m_model);
    setItemDelegateForColumn(NSAdvancedEXEsTableModel::CompatibilityColumn,
                             new NSChoiceItemDelegate(NSAdvancedEXEsTableModel::compatibilityValues(), this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    clearViews();
}

NSAdvancedEXEsTableView::~NSAdvancedEXEsTableView()
{
    if (m_pane && !m_pane->parent())
        delete m_pane.data();
}

void NSAdvancedEXEsTableView::reloadExesWithNewValue(const QVariantList &list)
{
    m_lastSelectedRow = -1;
    clearSelection();
    m_model.setExes(list);
    m_lastSelectedRow = -1;
    clearViews();
}

QVariantList NSAdvancedEXEsTableView::exesWithActualValue()
{
    if (m_lastSelectedRow >= 0 && m_lastSelectedRow < m_model.rowCount())
        updateLastSelectedExeData();
    for (const QVariant &exe : m_model.exes()) {
        const QVariantMap record = exe.toMap();
        if (!NSAdvancedEXEsTableModel::isValidRunPath(record.value(kPath).toString()))
            QRXAlert::showAlertOfType(
                1, MGLocalized("The run path of \"%@\" seems to be invalid. Please, check it before proceeding.")
                       .replace(QStringLiteral("%@"), record.value(QStringLiteral("name")).toString()));
    }
    m_lastSelectedRow = -1;
    return m_model.exes();
}

void NSAdvancedEXEsTableView::removeItem()
{
    const int row = selectedRow();
    if (row < 0 || row >= m_model.rowCount())
        return;
    // Forgotten first, so that the pane of the removed EXE is never stored
    // into the EXE that moves into its row.
    m_lastSelectedRow = -1;
    clearSelection();
    m_model.removeItemsAtRows({row});
    m_lastSelectedRow = -1;
    clearViews();
}

void NSAdvancedEXEsTableView::doubleAction()
{
    m_model.doubleAction(selectedRow());
}

void NSAdvancedEXEsTableView::selectNewRunPath()
{
    if (!exeRunPathField->isEnabled())
        return;
    QRXFilePanelRequest request;
    request.title = MGLocalized("Select the new main EXE");
    request.canChooseFiles = true;
    request.canChooseDirectories = true;
    request.treatsPackagesAsDirectories = true;
    request.allowedFileTypes = {QStringLiteral("exe"),  QStringLiteral("EXE"), QStringLiteral("bat"),
                                QStringLiteral("BAT"),  QStringLiteral("msi"), QStringLiteral("MSI"),
                                QStringLiteral("lnk"),  QStringLiteral("LNK"), QStringLiteral("inf"),
                                QStringLiteral("INF"),  QStringLiteral("desktop"), QStringLiteral("appref-ms"),
                                QStringLiteral("url")};
    const QStringList chosen = QRXFilePanel::runBackgroundThreadModalWithOpenPanel(request);
    if (chosen.isEmpty())
        return;
    exeRunPathField->setText(NSExeSelection::selectAsMainExe(chosen.first(), QString()));
}

void NSAdvancedEXEsTableView::automaticButtonPressed()
{
    manualScreenModeButton->setChecked(false);
    automaticScreenModeButton->setChecked(true);
    setViewsEnabled(true);
}

void NSAdvancedEXEsTableView::manualButtonPressed()
{
    automaticScreenModeButton->setChecked(false);
    manualScreenModeButton->setChecked(true);
    setViewsEnabled(true);
}

void NSAdvancedEXEsTableView::fullscreenButtonPressed()
{
    virtualDesktopButton->setChecked(false);
    regularWindowsButton->setChecked(false);
    fullscreenButton->setChecked(true);
    setViewsEnabled(true);
}

void NSAdvancedEXEsTableView::virtualDesktopButtonPressed()
{
    fullscreenButton->setChecked(false);
    regularWindowsButton->setChecked(false);
    virtualDesktopButton->setChecked(true);
    setViewsEnabled(true);
}

void NSAdvancedEXEsTableView::normalWindowsButtonPressed()
{
    virtualDesktopButton->setChecked(false);
    fullscreenButton->setChecked(false);
    regularWindowsButton->setChecked(true);
    setViewsEnabled(true);
}

void NSAdvancedEXEsTableView::reloadViewsWithSelectedTableRow()
{
    const QVariantMap exe = m_model.exeAtRow(selectedRow());
    exeIconImageView->setImage(NSAdvancedEXEsTableModel::imageWithObject(exe.value(QStringLiteral("icon"))));
    exeRunPathField->setText(exe.value(kPath).toString());
    fnToggleCheckBox->setChecked(flag(exe.value(kFnToggle)));
    automaticScreenModeButton->setChecked(flag(exe.value(kAutomatic)));
    manualScreenModeButton->setChecked(!flag(exe.value(kAutomatic)));
    fullscreenButton->setChecked(flag(exe.value(kFullscreen)));
    virtualDesktopButton->setChecked(flag(exe.value(kVirtualDesktop)) && !fullscreenButton->isChecked());
    regularWindowsButton->setChecked(!flag(exe.value(kVirtualDesktop)) && !fullscreenButton->isChecked());
    resolutionComboBox->setCurrentText(exe.value(kResolution).toString());
    colorsComboBox->setCurrentText(exe.value(kColours).toString());
    setViewsEnabled(true);
}

void NSAdvancedEXEsTableView::updateLastSelectedExeData()
{
    QVariantMap exe = m_model.exeAtRow(m_lastSelectedRow);
    if (exe.isEmpty() && (m_lastSelectedRow < 0 || m_lastSelectedRow >= m_model.rowCount()))
        return;
    exe[QStringLiteral("icon")] = NSImageBase64::base64EncodedStringOptimizingImage(exeIconImageView->image(), true);
    exe[kPath] = exeRunPathField->text();
    exe[kColours] = colorsComboBox->currentText();
    exe[kResolution] = resolutionComboBox->currentText();
    exe[kFnToggle] = fnToggleCheckBox->isChecked() ? 1 : 0;
    exe[kAutomatic] = automaticScreenModeButton->isChecked() ? 1 : 0;
    exe[kFullscreen] = fullscreenButton->isChecked() ? 1 : 0;
    exe[kVirtualDesktop] = regularWindowsButton->isChecked() ? 0 : 1;
    m_model.setExeAtRow(m_lastSelectedRow, exe);
}

void NSAdvancedEXEsTableView::clearViews()
{
    exeIconImageView->setImage(QImage());
    exeRunPathField->clear();
    for (QAbstractButton *button : std::initializer_list<QAbstractButton *>{
             fnToggleCheckBox, automaticScreenModeButton, manualScreenModeButton, fullscreenButton,
             virtualDesktopButton, regularWindowsButton})
        button->setChecked(false);
    resolutionComboBox->setCurrentText(kCurrentResolution);
    colorsComboBox->setCurrentText(kDefaultColours);
    setViewsEnabled(false);
}

void NSAdvancedEXEsTableView::setViewsEnabled(bool enabled)
{
    exeRunPathField->setEnabled(enabled);
    runPathButton->setEnabled(enabled);
    fnToggleCheckBox->setEnabled(enabled);
    automaticScreenModeButton->setEnabled(enabled);
    manualScreenModeButton->setEnabled(enabled);
    colorsComboBox->setEnabled(enabled);
    const bool manual = enabled && manualScreenModeButton->isChecked();
    fullscreenButton->setEnabled(manual);
    virtualDesktopButton->setEnabled(manual);
    regularWindowsButton->setEnabled(manual);
    resolutionComboBox->setEnabled(manual && !regularWindowsButton->isChecked());
}

void NSAdvancedEXEsTableView::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    NSEditableTableView::selectionChanged(selected, deselected);
    if (m_lastSelectedRow >= 0 && m_lastSelectedRow < m_model.rowCount())
        updateLastSelectedExeData();
    const int row = selectedRow();
    if (row >= 0 && row < m_model.rowCount())
        reloadViewsWithSelectedTableRow();
    else
        clearViews();
    m_lastSelectedRow = row;
}
