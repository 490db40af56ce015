#include "installation/NSInstallerWindow.h"

#include "installation/NSInstallerWindowDelegate.h"
#include "platform/DispatchQueue.h"
#include "platform/Localization.h"
#include "platform/QRXComputerInformation.h"
#include "platform/QRXDockProgressIndicator.h"
#include "platform/QRXFonts.h"
#include "widgets/NSColoredBallView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>

namespace {

constexpr double ListFontSize = 13.4;
constexpr double TitleFontSize = 13.4;
constexpr double TextFontSize = 12.5;
constexpr double ProgressTitleFontSize = 18.0;
constexpr double SummaryTitleFontSize = 21.7;

constexpr int DetailsBoxMargin = 5;
constexpr QRect DetailsBoxFrame(182, 36, 418, 331);
constexpr int InnerWidth = 418 - 2 * DetailsBoxMargin;
constexpr int InnerHeight = 331 - 2 * DetailsBoxMargin;
constexpr int SummaryIconSize = 72;
constexpr int SummaryImageSize = 512;

// The details box: a thin grey border around the platform's control
// background.
class DetailsBox : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(204, 204, 204), 1.0));
        painter.setBrush(palette().color(QPalette::Base));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5.0, 5.0);
    }
};

QPushButton *newBezelButton(QWidget *parent, const QString &title, const QRect &frame)
{
    auto *button = new QPushButton(title, parent);
    button->setGeometry(frame);
    // Return and Enter press nothing by themselves: every step waits for a
    // deliberate click.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

void setTextWithTwoLineBreaks(QTextEdit *view, const QString &text, bool html)
{
    if (text.isNull()) {
        view->clear();
        return;
    }
    if (html)
        view->setHtml(text);
    else
        view->setPlainText(text);
    QTextCursor end(view->document());
    end.movePosition(QTextCursor::End);
    end.insertText(QStringLiteral("\n\n"));
}

QImage summaryImageForState(int state)
{
    QImage image;
    if (state == 0)
        image.load(QStringLiteral(":/images/success.png"));
    else
        image = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(SummaryImageSize).toImage();
    return image.scaled(SummaryImageSize, SummaryImageSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

NSInstallerWindow::NSInstallerWindow(const QSize &size)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setFixedSize(size);
    setModal(false);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect visible = screen->availableGeometry();
        move(visible.x() + (visible.width() - size.width()) / 2, visible.y() + (visible.height() - size.height()) / 2);
    }
}

NSInstallerWindow::~NSInstallerWindow()
{
    // The custom view belongs to the window's owner.
    if (m_detailsBoxCustomView) {
        const QList<QWidget *> views = m_detailsBoxCustomView->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        for (QWidget *view : views) {
            view->hide();
            view->setParent(nullptr);
        }
    }
}

NSInstallerWindow *NSInstallerWindow::newInstallerWindowWithSize(const QSize &size)
{
    return new NSInstallerWindow(size);
}

NSInstallerWindow *NSInstallerWindow::newInstallerWindowWithDelegate(NSInstallerWindowDelegate *delegate)
{
    return DispatchQueue::returnThreadSafeBlock<NSInstallerWindow *>([delegate] {
        NSInstallerWindow *window = newInstallerWindowWithSize(QSize(ContentWidth, ContentHeight));
        window->setInstallerDelegate(delegate);
        window->initializeIconView();
        window->initializeActionsListBox();
        window->initializeActionTitleTextField();
        window->initializeDetailsBox();
        window->initializeDetailsBoxDescriptionTextView();
        window->initializeDetailsBoxChangeInstallLocationButton();
        window->initializeDetailsBoxProgressIndicator();
        window->initializeDetailsBoxCustomView();
        window->initializeDetailsBoxSummary();
        window->initializeCancelButton();
        window->initializeGoBackAndNextButtons();
        window->m_state.setActionBoxMode(NSInstallerWizardState::ModeNothing);
        window->applyActionBoxMode(NSInstallerWizardState::ModeNothing);
        window->reloadActionsListView();
        return window;
    });
}

QLabel *NSInstallerWindow::newSingleLineLabel(QWidget *parent, const QFont &font)
{
    auto *label = new QLabel(parent);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setAutoFillBackground(false);
    return label;
}

QTextEdit *NSInstallerWindow::newMultiLineLabel(QWidget *parent, const QFont &font, Qt::Alignment alignment)
{
    auto *view = new QTextEdit(parent);
    view->setFont(font);
    view->document()->setDefaultFont(font);
    view->setReadOnly(true);
    view->setTextInteractionFlags(Qt::NoTextInteraction);
    view->setFrameShape(QFrame::NoFrame);
    view->setFocusPolicy(Qt::NoFocus);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view->viewport()->setAutoFillBackground(false);
    QPalette clear = view->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    view->setPalette(clear);
    view->document()->setDocumentMargin(0);
    QTextOption option = view->document()->defaultTextOption();
    option.setAlignment(alignment);
    view->document()->setDefaultTextOption(option);
    return view;
}

void NSInstallerWindow::initializeIconView()
{
    m_iconView = new QLabel(this);
    m_iconView->setGeometry(-50, 20, 376, 376);
    m_iconView->setAlignment(Qt::AlignCenter);
    auto *faint = new QGraphicsOpacityEffect(m_iconView);
    faint->setOpacity(0.27);
    m_iconView->setGraphicsEffect(faint);
    m_iconView->lower();
}

void NSInstallerWindow::initializeActionsListBox()
{
    m_actionsListBox = new QWidget(this);
    m_actionsListBox->setGeometry(20, 48, 156, 250);
}

void NSInstallerWindow::initializeActionTitleTextField()
{
    m_actionTitleTextField = newSingleLineLabel(this, QRXFonts::systemFontOfSize(TitleFontSize));
    m_actionTitleTextField->setGeometry(184, 14, 418, 30);
}

void NSInstallerWindow::initializeDetailsBox()
{
    m_detailsBox = new DetailsBox(this);
    m_detailsBox->setGeometry(DetailsBoxFrame);
    m_detailsBoxContent = new QWidget(m_detailsBox);
    m_detailsBoxContent->setGeometry(DetailsBoxMargin, DetailsBoxMargin, InnerWidth, InnerHeight);
}

void NSInstallerWindow::initializeDetailsBoxDescriptionTextView()
{
    m_detailsBoxDescriptionTextView =
        newMultiLineLabel(m_detailsBoxContent, QRXFonts::systemFontOfSize(TextFontSize), Qt::AlignJustify);
    // From the top down to just above the location button.
    m_detailsBoxDescriptionTextView->setGeometry(8, 8, InnerWidth - 16, InnerHeight - 8 - 31);
}

void NSInstallerWindow::initializeDetailsBoxChangeInstallLocationButton()
{
    m_detailsBoxChangeInstallLocationButton = newBezelButton(
        m_detailsBoxContent, MGLocalized("Change Install Location..."), QRect(216, InnerHeight - 25, 190, 25));
    connect(m_detailsBoxChangeInstallLocationButton, &QPushButton::clicked, this, [this] {
        if (m_locationAction && (!m_locationHasTarget || m_locationTarget))
            m_locationAction();
    });
}

void NSInstallerWindow::initializeDetailsBoxProgressIndicator()
{
    const int barHeight = 20;
    // Centred on the box's own height, as the bar always has been.
    const int barY = int(InnerHeight - (DetailsBoxFrame.height() - barHeight) / 2.0 - barHeight);
    m_detailsBoxProgressIndicator = new QProgressBar(m_detailsBoxContent);
    m_detailsBoxProgressIndicator->setGeometry(8, barY, InnerWidth - 16, barHeight);
    m_detailsBoxProgressIndicator->setRange(0, ProgressMaximum);
    m_detailsBoxProgressIndicator->setValue(0);
    m_detailsBoxProgressIndicator->setTextVisible(false);

    m_progressTitleFont = QRXFonts::systemFontOfSize(ProgressTitleFontSize, true);
    m_detailsBoxProgressIndicatorTitle = newSingleLineLabel(m_detailsBoxContent, m_progressTitleFont);
    m_detailsBoxProgressIndicatorTitle->setGeometry(8, barY - 5 - 25, InnerWidth - 16, 25);
    m_detailsBoxProgressIndicatorTitle->setAlignment(Qt::AlignLeft | Qt::AlignBottom);

    m_detailsBoxProgressIndicatorSubtitle =
        newMultiLineLabel(m_detailsBoxContent, QRXFonts::systemFontOfSize(TextFontSize), Qt::AlignLeft);
    m_detailsBoxProgressIndicatorSubtitle->setGeometry(8, barY + barHeight + 5, InnerWidth - 16, 60);
}

void NSInstallerWindow::initializeDetailsBoxCustomView()
{
    m_detailsBoxCustomView = new QWidget(m_detailsBoxContent);
    m_detailsBoxCustomView->setGeometry(0, 0, InnerWidth, InnerHeight);
}

void NSInstallerWindow::initializeDetailsBoxSummary()
{
    const int iconX = (DetailsBoxFrame.width() - SummaryIconSize) / 2 - DetailsBoxMargin;
    const int iconY = 28;
    m_detailsBoxSummaryIcon = new QLabel(m_detailsBoxContent);
    m_detailsBoxSummaryIcon->setGeometry(iconX, iconY, SummaryIconSize, SummaryIconSize);
    m_detailsBoxSummaryIcon->setScaledContents(true);

    m_detailsBoxSummaryTitle = newSingleLineLabel(m_detailsBoxContent, QRXFonts::systemFontOfSize(SummaryTitleFontSize, true));
    m_detailsBoxSummaryTitle->setGeometry(0, iconY + SummaryIconSize + 15, InnerWidth, 28);
    m_detailsBoxSummaryTitle->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    const int textY = m_detailsBoxSummaryTitle->geometry().bottom() + 8;
    m_detailsBoxSummarySubtitle =
        newMultiLineLabel(m_detailsBoxContent, QRXFonts::systemFontOfSize(TextFontSize), Qt::AlignHCenter);
    m_detailsBoxSummarySubtitle->setGeometry(30, textY, InnerWidth - 60, InnerHeight - textY - 8);
}

void NSInstallerWindow::initializeCancelButton()
{
    m_cancelButton = newBezelButton(this, MGLocalized("Cancel"), QRect(182, ContentHeight - 10 - 25, 96, 25));
    connect(m_cancelButton, &QPushButton::clicked, this, [this] {
        if (m_installerDelegate)
            m_installerDelegate->installerWindowCancelButtonPressed();
    });
}

void NSInstallerWindow::initializeGoBackAndNextButtons()
{
    m_backButton = newBezelButton(this, MGLocalized("Go Back"), QRect(394, ContentHeight - 10 - 25, 106, 25));
    connect(m_backButton, &QPushButton::clicked, this, [this] {
        if (m_installerDelegate)
            m_installerDelegate->installerWindowBackButtonPressed();
    });
    m_nextButton = newBezelButton(this, MGLocalized("Next"), QRect(500, ContentHeight - 10 - 25, 106, 25));
    connect(m_nextButton, &QPushButton::clicked, this, &NSInstallerWindow::nextButtonPressed);
}

void NSInstallerWindow::nextButtonPressed()
{
    if (!m_installerDelegate)
        return;
    if (m_nextActsAsClose)
        m_installerDelegate->installerWindowCloseButtonPressed();
    else
        m_installerDelegate->installerWindowNextButtonPressed();
}

void NSInstallerWindow::post(std::function<void()> change)
{
    QMetaObject::invokeMethod(this, std::move(change), Qt::QueuedConnection);
}

void NSInstallerWindow::setActionsList(const QStringList &actions)
{
    m_state.setActionsList(actions);
    post([this] { reloadActionsListView(); });
}

void NSInstallerWindow::setSelectedActionIndex(quint64 index)
{
    m_state.setSelectedActionIndex(index);
    DispatchQueue::runThreadSafeBlock([this] { reloadActionsListView(); });
}

void NSInstallerWindow::selectFirstAction()
{
    setSelectedActionIndex(m_state.firstActionIndex());
}

void NSInstallerWindow::selectPriorAction()
{
    setSelectedActionIndex(m_state.priorActionIndex());
}

void NSInstallerWindow::selectNextAction()
{
    setSelectedActionIndex(m_state.nextActionIndex());
}

void NSInstallerWindow::selectLastAction()
{
    setSelectedActionIndex(m_state.lastActionIndex());
}

void NSInstallerWindow::rebuildActionsList(const QStringList &actions)
{
    for (QLabel *label : std::as_const(m_actionsListFields))
        delete label;
    for (NSColoredBallView *ball : std::as_const(m_actionsListBalls))
        delete ball;
    m_actionsListFields.clear();
    m_actionsListBalls.clear();
    const QFont font = QRXFonts::systemFontOfSize(ListFontSize);
    for (int i = 0; i < actions.size(); ++i) {
        QLabel *label = newSingleLineLabel(m_actionsListBox, font);
        label->setText(actions.at(i));
        label->setGeometry(16, 25 * i + 10, 156, 25);
        m_actionsListFields.append(label);
    }
    // The dots after the labels, so that they are drawn over them.
    for (int i = 0; i < actions.size(); ++i) {
        auto *ball = new NSColoredBallView(m_actionsListBox);
        ball->setGeometry(0, 25 * (i + 1) - 9, 8, 8);
        m_actionsListBalls.append(ball);
    }
    for (QLabel *label : std::as_const(m_actionsListFields))
        label->show();
    for (NSColoredBallView *ball : std::as_const(m_actionsListBalls))
        ball->show();
}

void NSInstallerWindow::reloadActionsListView()
{
    const NSInstallerWizardState::Snapshot snapshot = m_state.snapshot();
    if (snapshot.listGeneration != m_builtListGeneration) {
        rebuildActionsList(snapshot.actions);
        m_builtListGeneration = snapshot.listGeneration;
    }

    const QColor textColor = palette().color(QPalette::WindowText);
    const QColor upcomingColor = QRXComputerInformation::isSystemMacOsEqualOrSuperiorTo(QStringLiteral("10.10"))
        ? palette().color(QPalette::PlaceholderText)
        : QColor(92, 92, 92);
    for (int i = 0; i < m_actionsListFields.size(); ++i) {
        const NSInstallerWizardState::ActionPosition position = snapshot.positionOf(i);
        QLabel *label = m_actionsListFields.at(i);
        QFont font = QRXFonts::systemFontOfSize(ListFontSize, position == NSInstallerWizardState::ActionSelected);
        // A long name, bold most of all, is condensed to the list's width
        // rather than cut at its edge.
        QRXFonts::adjustExpansionToFitWidth(font, label->text(), m_actionsListBox->width() - label->x());
        label->setFont(font);
        QPalette colours = label->palette();
        colours.setColor(QPalette::WindowText,
                         position == NSInstallerWizardState::ActionUpcoming ? upcomingColor : textColor);
        label->setPalette(colours);
        m_actionsListBalls.at(i)->setFillColor(NSInstallerWizardState::dotColorFor(position));
    }
    m_actionsListBox->update();

    m_backButton->setEnabled(snapshot.buttons.backEnabled);
    m_cancelButton->setEnabled(snapshot.buttons.cancelEnabled);
    m_nextActsAsClose = snapshot.buttons.nextIsClose;
    m_nextButton->setText(snapshot.buttons.nextIsClose ? MGLocalized("Close") : MGLocalized("Next"));
}

void NSInstallerWindow::setActionBoxMode(int mode)
{
    m_state.setActionBoxMode(mode);
    post([this, mode] { applyActionBoxMode(mode); });
}

void NSInstallerWindow::applyActionBoxMode(int mode)
{
    const std::optional<NSInstallerWizardState::DetailsVisibility> shown =
        NSInstallerWizardState::visibilityForMode(mode);
    if (!shown)
        return;
    m_detailsBoxDescriptionTextView->setVisible(shown->description);
    m_detailsBoxChangeInstallLocationButton->setVisible(shown->locationButton);
    m_detailsBoxProgressIndicator->setVisible(shown->progress);
    m_detailsBoxProgressIndicatorTitle->setVisible(shown->progress);
    m_detailsBoxProgressIndicatorSubtitle->setVisible(shown->progress);
    m_detailsBoxCustomView->setVisible(shown->customView);
    m_detailsBoxSummaryIcon->setVisible(shown->summary);
    m_detailsBoxSummaryTitle->setVisible(shown->summary);
    m_detailsBoxSummarySubtitle->setVisible(shown->summary);
}

void NSInstallerWindow::setBackgroundIcon(const QImage &image)
{
    post([this, image] {
        if (image.isNull()) {
            m_iconView->clear();
            return;
        }
        m_iconView->setPixmap(QPixmap::fromImage(
            image.scaled(m_iconView->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    });
}

void NSInstallerWindow::setNextButtonTitle(const QString &title)
{
    post([this, title] { m_nextButton->setText(title.isNull() ? MGLocalized("Next") : title); });
}

void NSInstallerWindow::setActionTitle(const QString &title)
{
    post([this, title] { m_actionTitleTextField->setText(title.isNull() ? QString(QLatin1String("")) : title); });
}

void NSInstallerWindow::setActionDescriptionString(const QString &text)
{
    post([this, text] { setTextWithTwoLineBreaks(m_detailsBoxDescriptionTextView, text, false); });
}

void NSInstallerWindow::setActionDescriptionAttributedString(const QString &html)
{
    post([this, html] { setTextWithTwoLineBreaks(m_detailsBoxDescriptionTextView, html, true); });
}

void NSInstallerWindow::setChangeInstallLocationButtonAction(std::function<void()> action, QObject *target)
{
    QPointer<QObject> guardedTarget(target);
    const bool hasTarget = target != nullptr;
    post([this, action = std::move(action), guardedTarget, hasTarget] {
        m_locationAction = action;
        m_locationTarget = guardedTarget;
        m_locationHasTarget = hasTarget;
    });
}

void NSInstallerWindow::setActionProgressIndicatorTitle(const QString &title)
{
    post([this, title] { applyProgressTitle(title); });
}

void NSInstallerWindow::applyProgressTitle(const QString &title)
{
    const QString text = title.isNull() ? QString(QLatin1String("")) : title;
    QFont font = m_progressTitleFont;
    // A long title is condensed rather than cut.
    QRXFonts::adjustExpansionToFitWidth(font, text, m_detailsBoxProgressIndicatorTitle->width());
    m_detailsBoxProgressIndicatorTitle->setFont(font);
    m_detailsBoxProgressIndicatorTitle->setText(text);
}

void NSInstallerWindow::setActionProgressIndicatorSubtitle(const QString &subtitle)
{
    post([this, subtitle] { setTextWithTwoLineBreaks(m_detailsBoxProgressIndicatorSubtitle, subtitle, false); });
}

void NSInstallerWindow::setActionProgressIndicatorIndeterminate(bool indeterminate)
{
    post([this, indeterminate] {
        // A range of 0 ... 0 is how the bar shows that it is busy.
        m_detailsBoxProgressIndicator->setRange(0, indeterminate ? 0 : ProgressMaximum);
        if (!indeterminate)
            m_detailsBoxProgressIndicator->setValue(m_progressValue);
        QRXDockProgressIndicator::sharedInstance()->setHidden(indeterminate);
    });
}

void NSInstallerWindow::setActionProgressIndicatorValue(int thousandths)
{
    const int value = std::clamp(thousandths, 0, ProgressMaximum);
    post([this, value] {
        m_progressValue = value;
        if (m_detailsBoxProgressIndicator->maximum() > 0)
            m_detailsBoxProgressIndicator->setValue(value);
        QRXDockProgressIndicator::sharedInstance()->setDoubleValue(value / double(ProgressMaximum));
    });
}

void NSInstallerWindow::setSummaryState(int state)
{
    post([this, state] {
        m_summaryState = state;
        m_detailsBoxSummaryIcon->setPixmap(QPixmap::fromImage(summaryImageForState(state)));
    });
}

void NSInstallerWindow::setSummaryTitle(const QString &title)
{
    post([this, title] { m_detailsBoxSummaryTitle->setText(title.isNull() ? QString(QLatin1String("")) : title); });
}

void NSInstallerWindow::setSummarySubtitleString(const QString &text)
{
    post([this, text] { setTextWithTwoLineBreaks(m_detailsBoxSummarySubtitle, text, false); });
}

void NSInstallerWindow::setSummarySubtitleAttributedString(const QString &html)
{
    post([this, html] { setTextWithTwoLineBreaks(m_detailsBoxSummarySubtitle, html, true); });
}

void NSInstallerWindow::setActionCustomView(QWidget *view)
{
    QPointer<QWidget> guardedView(view);
    post([this, guardedView] {
        const QList<QWidget *> old = m_detailsBoxCustomView->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        for (QWidget *child : old) {
            if (child == guardedView)
                continue;
            child->hide();
            child->setParent(nullptr);
        }
        if (!guardedView)
            return;
        guardedView->setParent(m_detailsBoxCustomView);
        guardedView->setGeometry((InnerWidth - CustomViewWidth) / 2, (InnerHeight - CustomViewHeight) / 2,
                                 CustomViewWidth, CustomViewHeight);
        guardedView->show();
    });
}

void NSInstallerWindow::reject()
{
    closeRequested();
}

void NSInstallerWindow::closeEvent(QCloseEvent *event)
{
    // The window stays until its owner, told as by the buttons, hides it.
    event->ignore();
    closeRequested();
}

void NSInstallerWindow::closeRequested()
{
    if (!m_installerDelegate)
        return;
    if (m_nextActsAsClose) {
        if (m_nextButton->isEnabled())
            m_installerDelegate->installerWindowCloseButtonPressed();
    } else if (m_cancelButton->isEnabled()) {
        m_installerDelegate->installerWindowCancelButtonPressed();
    }
}

void NSInstallerWindow::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // The list's colours come from the palette: follow a new appearance.
    if (event->type() == QEvent::PaletteChange && m_nextButton)
        reloadActionsListView();
}
