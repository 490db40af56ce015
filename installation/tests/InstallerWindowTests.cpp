#include "installation/NSInstallerWindow.h"
#include "installation/NSInstallerWindowDelegate.h"
#include "installation/tests/WizardScreenshots.h"
#include "platform/DispatchQueue.h"
#include "platform/ui/QRXAppearance.h"
#include "platform/QRXComputerInformation.h"
#include "platform/QRXDockProgressIndicator.h"
#include "widgets/NSColoredBallView.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

QStringList nineActions()
{
    return {"Introduction", "Agreement", "WSI Download", "Advanced Settings", "Requirements",
            "Destination Select", "Wrapper Preparation", "Wrapper Configure", "Summary"};
}

// The owner's side of the window: which buttons it was told of, in order.
class RecordingDelegate : public NSInstallerWindowDelegate
{
public:
    QStringList presses;
    void installerWindowCancelButtonPressed() override { presses.append("cancel"); }
    void installerWindowBackButtonPressed() override { presses.append("back"); }
    void installerWindowNextButtonPressed() override { presses.append("next"); }
    void installerWindowCloseButtonPressed() override { presses.append("close"); }
};

// Runs what the window has posted to the main thread so far.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

std::string rangeErrorOf(const std::function<void()> &select)
{
    try {
        select();
    } catch (const std::out_of_range &error) {
        return error.what();
    }
    return {};
}

class InstallerWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.reset(NSInstallerWindow::newInstallerWindowWithDelegate(&delegate));
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override
    {
        window.reset();
    }
    void showWithNineActions(quint64 selected = 0)
    {
        window->setActionsList(nineActions());
        window->setSelectedActionIndex(selected);
        window->show();
        settle();
    }
    bool shown(QWidget *widget) const { return widget->isVisibleTo(window.get()); }

    RecordingDelegate delegate;
    std::unique_ptr<NSInstallerWindow> window;
};

struct WindowButtonCase
{
    quint64 index;
    bool cancel;
    bool back;
    const char *next;
    const char *pressed;
};

class InstallerWindowButtons : public InstallerWindowTest, public testing::WithParamInterface<WindowButtonCase>
{
};

} // namespace

TEST_P(InstallerWindowButtons, ShowTheStateOfTheSelectedAction)
{
    const WindowButtonCase &c = GetParam();
    showWithNineActions(c.index);
    EXPECT_EQ(window->selectedActionIndex(), c.index);
    EXPECT_EQ(window->cancelButton()->isEnabled(), c.cancel);
    EXPECT_EQ(window->backButton()->isEnabled(), c.back);
    EXPECT_EQ(window->nextButton()->text(), QString::fromLatin1(c.next));
    EXPECT_TRUE(window->nextButton()->isEnabled());
    window->nextButton()->click();
    EXPECT_EQ(delegate.presses, QStringList{QString::fromLatin1(c.pressed)});
}

INSTANTIATE_TEST_SUITE_P(
    EveryIndexOfNineActions, InstallerWindowButtons,
    testing::Values(WindowButtonCase{0, true, false, "Next", "next"}, WindowButtonCase{1, true, true, "Next", "next"},
                    WindowButtonCase{2, true, true, "Next", "next"}, WindowButtonCase{3, true, true, "Next", "next"},
                    WindowButtonCase{4, true, true, "Next", "next"}, WindowButtonCase{5, true, true, "Next", "next"},
                    WindowButtonCase{6, true, true, "Next", "next"}, WindowButtonCase{7, true, true, "Next", "next"},
                    WindowButtonCase{8, false, false, "Close", "close"}));

TEST_F(InstallerWindowTest, IsBuiltHiddenAtItsFixedSizeWithoutCloseControls)
{
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->actionBoxMode(), 0);
    EXPECT_EQ(window->size(), QSize(620, 416));
    EXPECT_EQ(window->minimumSize(), QSize(620, 416));
    EXPECT_EQ(window->maximumSize(), QSize(620, 416));
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(window->installerDelegate(), &delegate);

    EXPECT_EQ(window->cancelButton()->text(), "Cancel");
    EXPECT_EQ(window->backButton()->text(), "Go Back");
    EXPECT_EQ(window->nextButton()->text(), "Next");
    EXPECT_EQ(window->detailsBoxChangeInstallLocationButton()->text(), "Change Install Location...");
    EXPECT_EQ(window->cancelButton()->geometry(), QRect(182, 381, 96, 25));
    EXPECT_EQ(window->backButton()->geometry(), QRect(394, 381, 106, 25));
    EXPECT_EQ(window->nextButton()->geometry(), QRect(500, 381, 106, 25));
    EXPECT_EQ(window->detailsBox()->geometry(), QRect(182, 36, 418, 331));
    EXPECT_EQ(window->actionsListBox()->geometry(), QRect(20, 48, 156, 250));
    EXPECT_EQ(window->iconView()->geometry(), QRect(-50, 20, 376, 376));

    // Mode 0: only the title would show.
    window->show();
    settle();
    for (QWidget *part : {static_cast<QWidget *>(window->detailsBoxDescriptionTextView()),
                          static_cast<QWidget *>(window->detailsBoxChangeInstallLocationButton()),
                          static_cast<QWidget *>(window->detailsBoxProgressIndicator()),
                          static_cast<QWidget *>(window->detailsBoxCustomView()),
                          static_cast<QWidget *>(window->detailsBoxSummaryIcon())})
        EXPECT_FALSE(shown(part));
    EXPECT_TRUE(shown(window->actionTitleTextField()));
}

TEST_F(InstallerWindowTest, EscapeAndTheWindowManagersCloseActAsCancelAndLeaveItOpen)
{
    struct Case
    {
        const char *name;
        quint64 selected;
        bool nextEnabled;
        const char *pressed; // by each of the two, or nothing
    };
    const Case cases[] = {
        {"an action before the last", 4, true, "cancel"},
        {"the last action, where Next reads Close", 8, true, "close"},
        {"the last action while its step runs", 8, false, nullptr},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        showWithNineActions(test.selected);
        window->nextButton()->setEnabled(test.nextEnabled);
        delegate.presses.clear();
        QTest::keyClick(window.get(), Qt::Key_Escape);
        EXPECT_TRUE(window->isVisible());
        // The window manager's close button.
        QCloseEvent close;
        QApplication::sendEvent(window.get(), &close);
        EXPECT_FALSE(close.isAccepted());
        EXPECT_FALSE(window->close());
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(delegate.presses, test.pressed ? QStringList(3, QString::fromLatin1(test.pressed)) : QStringList());
    }
    window->hide();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(InstallerWindowTest, CancelAndGoBackTellTheDelegate)
{
    showWithNineActions(4);
    window->cancelButton()->click();
    window->backButton()->click();
    window->nextButton()->click();
    EXPECT_EQ(delegate.presses, (QStringList{"cancel", "back", "next"}));
}

TEST_F(InstallerWindowTest, SelectingOutsideTheListThrowsAndLeavesTheWindowAsItWas)
{
    showWithNineActions(8);
    EXPECT_EQ(rangeErrorOf([&] { window->setSelectedActionIndex(9); }),
              "Tried to select action of index 9 from a list of 9 actions.");
    EXPECT_EQ(rangeErrorOf([&] { window->selectNextAction(); }),
              "Tried to select action of index 9 from a list of 9 actions.");
    EXPECT_EQ(window->selectedActionIndex(), 8u);
    EXPECT_EQ(window->nextButton()->text(), "Close");

    window->selectFirstAction();
    EXPECT_EQ(rangeErrorOf([&] { window->selectPriorAction(); }),
              "Tried to select action of index 18446744073709551615 from a list of 9 actions.");
    EXPECT_EQ(window->selectedActionIndex(), 0u);
    EXPECT_FALSE(window->backButton()->isEnabled());
    EXPECT_TRUE(window->cancelButton()->isEnabled());

    window->selectLastAction();
    EXPECT_EQ(window->selectedActionIndex(), 8u);
    window->selectPriorAction();
    EXPECT_EQ(window->selectedActionIndex(), 7u);
}

TEST_F(InstallerWindowTest, AnEmptyListLeavesThePanelEmptyAndNoWayBack)
{
    showWithNineActions(5);
    window->setActionsList({});
    settle();
    EXPECT_EQ(window->selectedActionIndex(), 0u);
    EXPECT_TRUE(window->actionsListFields().isEmpty());
    EXPECT_TRUE(window->actionsListBalls().isEmpty());
    EXPECT_TRUE(window->actionsListBox()->findChildren<QWidget *>().isEmpty());
    EXPECT_FALSE(window->backButton()->isEnabled());
    EXPECT_TRUE(window->cancelButton()->isEnabled());
    EXPECT_EQ(window->nextButton()->text(), "Next");
}

TEST_F(InstallerWindowTest, TheListIsLaidOutAndColouredByTheSelection)
{
    const QRXAppearance::ScopedAppearance scopedAppearance(QRXAppearance::NSAppearanceNameAqua);
    showWithNineActions(3);
    ASSERT_EQ(window->actionsListFields().size(), 9);
    ASSERT_EQ(window->actionsListBalls().size(), 9);
    const QColor text = window->palette().color(QPalette::WindowText);
    const QColor secondary = window->palette().color(QPalette::PlaceholderText);
    for (int i = 0; i < 9; ++i) {
        const QLabel *label = window->actionsListFields().at(i);
        const NSColoredBallView *ball = window->actionsListBalls().at(i);
        EXPECT_EQ(label->text(), nineActions().at(i));
        EXPECT_EQ(label->geometry(), QRect(16, 25 * i + 10, 156, 25)) << i;
        EXPECT_EQ(ball->geometry(), QRect(0, 25 * (i + 1) - 9, 8, 8)) << i;
        EXPECT_EQ(label->font().bold(), i == 3) << i;
        EXPECT_EQ(label->palette().color(QPalette::WindowText), i <= 3 ? text : secondary) << i;
        const QColor dot = i < 3 ? QColor(166, 166, 166) : i == 3 ? QColor(102, 176, 239) : QColor(216, 216, 216);
        EXPECT_EQ(ball->fillColor(), dot) << i;
    }

    // Each name fits the list, the longest in bold too.
    window->setSelectedActionIndex(6);
    for (const QLabel *label : window->actionsListFields())
        EXPECT_LE(QFontMetricsF(label->font()).horizontalAdvance(label->text()), 156 - 16) << label->text().toStdString();
    window->setSelectedActionIndex(3);

    // Before the system had a secondary label colour, upcoming actions were grey.
    const QRXComputerInformation::ScopedMacOsVersion scopedMacOsVersion(QStringLiteral("10.9.5"));
    window->selectNextAction();
    EXPECT_EQ(window->actionsListFields().at(8)->palette().color(QPalette::WindowText), QColor(92, 92, 92));
    EXPECT_EQ(window->actionsListFields().at(3)->palette().color(QPalette::WindowText), text);
}

TEST_F(InstallerWindowTest, TheListFollowsANewAppearance)
{
    const QRXAppearance::ScopedAppearance scopedAppearance(QRXAppearance::NSAppearanceNameAqua);
    showWithNineActions(2);
    const QColor lightText = window->actionsListFields().at(0)->palette().color(QPalette::WindowText);
    QRXAppearance::setApplicationAppearance(QRXAppearance::NSAppearanceNameDarkAqua);
    settle();
    EXPECT_EQ(window->actionsListFields().at(0)->palette().color(QPalette::WindowText),
              QRXAppearance::darkPalette().color(QPalette::WindowText));
    EXPECT_EQ(window->actionsListFields().at(5)->palette().color(QPalette::WindowText),
              QRXAppearance::darkPalette().color(QPalette::PlaceholderText));
    EXPECT_NE(lightText, window->actionsListFields().at(0)->palette().color(QPalette::WindowText));
}

TEST_F(InstallerWindowTest, EachModeShowsItsParts)
{
    showWithNineActions();
    struct Case
    {
        int mode;
        bool description, location, progress, custom, summary;
    };
    const Case cases[] = {
        {1, true, false, false, false, false}, {2, false, false, true, false, false},
        {3, false, false, false, true, false}, {4, true, true, false, false, false},
        {5, false, false, false, false, true}, {0, false, false, false, false, false},
        // No mode: what showed before stays.
        {4, true, true, false, false, false},  {17, true, true, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        window->setActionBoxMode(c.mode);
        EXPECT_EQ(window->actionBoxMode(), c.mode);
        settle();
        EXPECT_EQ(shown(window->detailsBoxDescriptionTextView()), c.description);
        EXPECT_EQ(shown(window->detailsBoxChangeInstallLocationButton()), c.location);
        EXPECT_EQ(shown(window->detailsBoxProgressIndicator()), c.progress);
        EXPECT_EQ(shown(window->detailsBoxProgressIndicatorTitle()), c.progress);
        EXPECT_EQ(shown(window->detailsBoxProgressIndicatorSubtitle()), c.progress);
        EXPECT_EQ(shown(window->detailsBoxCustomView()), c.custom);
        EXPECT_EQ(shown(window->detailsBoxSummaryIcon()), c.summary);
        EXPECT_EQ(shown(window->detailsBoxSummaryTitle()), c.summary);
        EXPECT_EQ(shown(window->detailsBoxSummarySubtitle()), c.summary);
        EXPECT_TRUE(shown(window->actionTitleTextField()));
    }
}

TEST_F(InstallerWindowTest, TextsGetTwoLineBreaksAndNothingEmptiesThem)
{
    showWithNineActions();
    window->setActionDescriptionString(QStringLiteral("You are about to install \"Game\"."));
    window->setSummarySubtitleString(QStringLiteral("Done."));
    window->setActionProgressIndicatorSubtitle(QStringLiteral("12 MB of 40 MB"));
    window->setActionTitle(QStringLiteral("Port Installation"));
    window->setSummaryTitle(QStringLiteral("The installation was successful."));
    settle();
    EXPECT_EQ(window->detailsBoxDescriptionTextView()->toPlainText(), "You are about to install \"Game\".\n\n");
    EXPECT_EQ(window->detailsBoxSummarySubtitle()->toPlainText(), "Done.\n\n");
    EXPECT_EQ(window->detailsBoxProgressIndicatorSubtitle()->toPlainText(), "12 MB of 40 MB\n\n");
    EXPECT_EQ(window->actionTitleTextField()->text(), "Port Installation");
    EXPECT_EQ(window->detailsBoxSummaryTitle()->text(), "The installation was successful.");

    window->setActionDescriptionAttributedString(QStringLiteral("<p>Read <b>this</b> first.</p>"));
    window->setSummarySubtitleAttributedString(QStringLiteral("<i>Maybe</i>"));
    settle();
    EXPECT_EQ(window->detailsBoxDescriptionTextView()->toPlainText(), "Read this first.\n\n");
    EXPECT_TRUE(window->detailsBoxDescriptionTextView()->toHtml().contains("font-weight:700"));
    EXPECT_EQ(window->detailsBoxSummarySubtitle()->toPlainText(), "Maybe\n\n");

    window->setActionDescriptionString(QString());
    window->setSummarySubtitleString(QString());
    window->setActionProgressIndicatorSubtitle(QString());
    window->setActionTitle(QString());
    window->setSummaryTitle(QString());
    settle();
    EXPECT_TRUE(window->detailsBoxDescriptionTextView()->toPlainText().isEmpty());
    EXPECT_TRUE(window->detailsBoxSummarySubtitle()->toPlainText().isEmpty());
    EXPECT_TRUE(window->detailsBoxProgressIndicatorSubtitle()->toPlainText().isEmpty());
    EXPECT_TRUE(window->actionTitleTextField()->text().isEmpty());
    EXPECT_TRUE(window->detailsBoxSummaryTitle()->text().isEmpty());

    // The texts are shown, not edited.
    EXPECT_TRUE(window->detailsBoxDescriptionTextView()->isReadOnly());
    EXPECT_EQ(window->detailsBoxDescriptionTextView()->textInteractionFlags(), Qt::NoTextInteraction);
}

TEST_F(InstallerWindowTest, TheNextButtonTitleComesBackAndSelectionDecidesAgain)
{
    showWithNineActions(1);
    window->setNextButtonTitle(QStringLiteral("I Agree"));
    settle();
    EXPECT_EQ(window->nextButton()->text(), "I Agree");
    window->setNextButtonTitle(QString());
    settle();
    EXPECT_EQ(window->nextButton()->text(), "Next");

    window->setNextButtonTitle(QStringLiteral("Install"));
    settle();
    window->selectNextAction();
    EXPECT_EQ(window->nextButton()->text(), "Next");
    window->setNextButtonTitle(QStringLiteral("Install"));
    settle();
    window->selectLastAction();
    EXPECT_EQ(window->nextButton()->text(), "Close");
}

TEST_F(InstallerWindowTest, ProgressFillsTheBarAndTheDockInThousandths)
{
    showWithNineActions(6);
    window->setActionBoxMode(2);
    QProgressBar *bar = window->detailsBoxProgressIndicator();
    QRXDockProgressIndicator *dock = QRXDockProgressIndicator::sharedInstance();

    window->setActionProgressIndicatorIndeterminate(false);
    window->setActionProgressIndicatorValue(1000);
    settle();
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_DOUBLE_EQ(dock->doubleValue(), 1.0);
    EXPECT_FALSE(dock->isHidden());

    window->setActionProgressIndicatorValue(500);
    settle();
    EXPECT_EQ(bar->value() * 2, bar->maximum());
    EXPECT_DOUBLE_EQ(dock->doubleValue(), 0.5);

    // Busy: the bar has no range and the Dock shows nothing; the value is
    // kept for when the bar counts again.
    window->setActionProgressIndicatorIndeterminate(true);
    window->setActionProgressIndicatorValue(750);
    settle();
    EXPECT_EQ(bar->maximum(), 0);
    EXPECT_TRUE(dock->isHidden());
    window->setActionProgressIndicatorIndeterminate(false);
    settle();
    EXPECT_EQ(bar->maximum(), 1000);
    EXPECT_EQ(bar->value(), 750);
    EXPECT_FALSE(dock->isHidden());

    // Out of range is held to the ends rather than ignored.
    window->setActionProgressIndicatorValue(1500);
    settle();
    EXPECT_EQ(bar->value(), 1000);
    window->setActionProgressIndicatorValue(-3);
    settle();
    EXPECT_EQ(bar->value(), 0);
    EXPECT_DOUBLE_EQ(dock->doubleValue(), 0.0);
}

TEST_F(InstallerWindowTest, ALongProgressTitleIsCondensedToFit)
{
    showWithNineActions(6);
    window->setActionBoxMode(2);
    QLabel *title = window->detailsBoxProgressIndicatorTitle();
    window->setActionProgressIndicatorTitle(QStringLiteral("Winetricks"));
    settle();
    const QFont normal = title->font();
    EXPECT_TRUE(normal.bold());
    EXPECT_LE(QFontMetricsF(normal).horizontalAdvance(title->text()), title->width());

    const QString longTitle = QStringLiteral("Downloading vcrun2019, dotnet48, d3dcompiler_47 and the Steam client for this port");
    ASSERT_GT(QFontMetricsF(normal).horizontalAdvance(longTitle), title->width());
    window->setActionProgressIndicatorTitle(longTitle);
    settle();
    EXPECT_EQ(title->text(), longTitle);
    EXPECT_NE(title->font(), normal);
    EXPECT_LE(QFontMetricsF(title->font()).horizontalAdvance(longTitle), title->width());

    // The next short title gets the full width font back.
    window->setActionProgressIndicatorTitle(QStringLiteral("Engine"));
    settle();
    EXPECT_EQ(title->font(), normal);
}

TEST_F(InstallerWindowTest, TheSummaryIconShowsSuccessOrCaution)
{
    showWithNineActions(8);
    window->setActionBoxMode(5);
    window->setSummaryState(0);
    settle();
    const QImage success = window->detailsBoxSummaryIcon()->pixmap().toImage();
    ASSERT_FALSE(success.isNull());
    EXPECT_EQ(success.size(), QSize(512, 512));
    EXPECT_EQ(window->detailsBoxSummaryIcon()->size(), QSize(72, 72));
    EXPECT_EQ(window->summaryState(), 0);

    for (const int state : {1, 2}) {
        window->setSummaryState(state);
        settle();
        const QImage caution = window->detailsBoxSummaryIcon()->pixmap().toImage();
        ASSERT_FALSE(caution.isNull());
        EXPECT_NE(caution, success) << state;
        EXPECT_EQ(window->summaryState(), state);
    }
}

TEST_F(InstallerWindowTest, TheBackgroundIconFillsTheIconView)
{
    QImage icon(1024, 1024, QImage::Format_ARGB32);
    icon.fill(QColor(200, 30, 30));
    window->setBackgroundIcon(icon);
    settle();
    EXPECT_EQ(window->iconView()->pixmap().size(), QSize(376, 376));
    window->setBackgroundIcon(QImage());
    settle();
    EXPECT_TRUE(window->iconView()->pixmap().isNull());
}

TEST_F(InstallerWindowTest, TheCustomViewIsPlacedSizedAndHandedBack)
{
    showWithNineActions(3);
    window->setActionBoxMode(3);
    auto first = std::make_unique<QWidget>();
    auto second = std::make_unique<QWidget>();
    window->setActionCustomView(first.get());
    settle();
    EXPECT_EQ(first->parentWidget(), window->detailsBoxCustomView());
    EXPECT_EQ(first->size(), QSize(406, 319));
    EXPECT_TRUE(shown(first.get()));

    window->setActionCustomView(second.get());
    settle();
    EXPECT_EQ(first->parentWidget(), nullptr);
    EXPECT_TRUE(first->isHidden());
    EXPECT_EQ(second->parentWidget(), window->detailsBoxCustomView());

    // The same view again stays where it is.
    window->setActionCustomView(second.get());
    settle();
    EXPECT_EQ(second->parentWidget(), window->detailsBoxCustomView());
    EXPECT_TRUE(shown(second.get()));

    // The window never deletes its owner's view.
    QPointer<QWidget> watched(second.get());
    window.reset();
    ASSERT_FALSE(watched.isNull());
    EXPECT_EQ(second->parentWidget(), nullptr);
}

TEST_F(InstallerWindowTest, TheLocationButtonRunsItsActionWhileItsTargetLives)
{
    showWithNineActions(5);
    window->setActionBoxMode(4);
    int presses = 0;
    auto target = std::make_unique<QObject>();
    window->setChangeInstallLocationButtonAction([&presses] { ++presses; }, target.get());
    settle();
    window->detailsBoxChangeInstallLocationButton()->click();
    EXPECT_EQ(presses, 1);
    target.reset();
    window->detailsBoxChangeInstallLocationButton()->click();
    EXPECT_EQ(presses, 1);

    window->setChangeInstallLocationButtonAction([&presses] { presses += 10; }, nullptr);
    settle();
    window->detailsBoxChangeInstallLocationButton()->click();
    EXPECT_EQ(presses, 11);
}

TEST(InstallerWindowThreads, ABackgroundThreadBuildsItOnTheMainThread)
{
    RecordingDelegate delegate;
    std::atomic<NSInstallerWindow *> built{nullptr};
    DispatchQueue worker(DispatchQueue::queueLabel(QStringLiteral("installerWindowBuild")));
    worker.async([&] { built = NSInstallerWindow::newInstallerWindowWithDelegate(&delegate); });
    ASSERT_TRUE(processEventsUntil([&] { return built.load() != nullptr; }));
    std::unique_ptr<NSInstallerWindow> window(built.load());
    EXPECT_EQ(window->thread(), QCoreApplication::instance()->thread());
    EXPECT_EQ(window->cancelButton()->thread(), QCoreApplication::instance()->thread());
    EXPECT_EQ(window->installerDelegate(), &delegate);
    EXPECT_FALSE(window->isVisible());
}

TEST(InstallerWindowThreads, SettersFromAWorkerArriveOnTheMainThreadInOrder)
{
    RecordingDelegate delegate;
    std::unique_ptr<NSInstallerWindow> window(NSInstallerWindow::newInstallerWindowWithDelegate(&delegate));
    window->show();

    std::atomic<bool> listed{false};
    std::atomic<bool> selected{false};
    std::atomic<bool> done{false};
    std::atomic<int> modeOnWorker{-1};
    std::atomic<quint64> indexOnWorker{0};
    std::string rangeError;
    DispatchQueue worker(DispatchQueue::queueLabel(QStringLiteral("installerWindowSetters")));
    worker.async([&] {
        window->setActionsList(nineActions());
        listed = true;
        window->setSelectedActionIndex(6);
        indexOnWorker = window->selectedActionIndex();
        selected = true;

        window->setActionTitle(QStringLiteral("Download of the Port WSI"));
        window->setActionTitle(QStringLiteral("Preparing Wrapper"));
        window->setActionBoxMode(2);
        modeOnWorker = window->actionBoxMode();
        window->setActionProgressIndicatorTitle(QStringLiteral("Engine"));
        // The downloader knows the window only as where progress goes.
        NSDownloadProgressReceiver *receiver = window.get();
        receiver->setActionProgressIndicatorIndeterminate(true);
        receiver->setActionProgressIndicatorIndeterminate(false);
        receiver->setActionProgressIndicatorValue(250);
        receiver->setActionProgressIndicatorValue(500);
        receiver->setActionProgressIndicatorSubtitle(QStringLiteral("20 MB of 40 MB"));
        window->setSummaryState(2);
        window->setActionDescriptionString(QStringLiteral("Later text"));
        rangeError = rangeErrorOf([&] { window->setSelectedActionIndex(12); });
        done = true;
    });

    // Selecting waits for the main thread: once it returns, the buttons
    // already show the new action.
    ASSERT_TRUE(processEventsUntil([&] { return selected.load(); }));
    EXPECT_EQ(indexOnWorker.load(), 6u);
    EXPECT_TRUE(window->backButton()->isEnabled());
    EXPECT_EQ(window->actionsListFields().size(), 9);
    EXPECT_TRUE(window->actionsListFields().at(6)->font().bold());

    ASSERT_TRUE(processEventsUntil([&] { return done.load(); }));
    settle();
    EXPECT_EQ(modeOnWorker.load(), 2);
    EXPECT_EQ(rangeError, "Tried to select action of index 12 from a list of 9 actions.");
    EXPECT_EQ(window->selectedActionIndex(), 6u);
    EXPECT_EQ(window->actionTitleTextField()->text(), "Preparing Wrapper");
    EXPECT_TRUE(window->detailsBoxProgressIndicator()->isVisible());
    EXPECT_EQ(window->detailsBoxProgressIndicatorTitle()->text(), "Engine");
    EXPECT_EQ(window->detailsBoxProgressIndicator()->maximum(), 1000);
    EXPECT_EQ(window->detailsBoxProgressIndicator()->value(), 500);
    EXPECT_EQ(window->detailsBoxProgressIndicatorSubtitle()->toPlainText(), "20 MB of 40 MB\n\n");
    EXPECT_DOUBLE_EQ(QRXDockProgressIndicator::sharedInstance()->doubleValue(), 0.5);
    EXPECT_EQ(window->summaryState(), 2);
    EXPECT_EQ(window->detailsBoxDescriptionTextView()->toPlainText(), "Later text\n\n");
    EXPECT_TRUE(delegate.presses.isEmpty());
}

TEST(InstallerWindowThreads, SettersPostedToAWindowThatIsGoneAreDropped)
{
    RecordingDelegate delegate;
    auto *window = NSInstallerWindow::newInstallerWindowWithDelegate(&delegate);
    window->setActionTitle(QStringLiteral("never shown"));
    window->setActionProgressIndicatorValue(300);
    delete window;
    // What this checks: the posted setters run here and find the window gone;
    // one that touched it would be a use of freed memory (a crash, or the
    // sanitizer's report in its build).
    settle();
}

namespace {

// The wizard on three of its steps, drawn in one appearance.
void drawWizardIn(const QString &appearance, const char *name)
{
    const QRXAppearance::ScopedAppearance scopedAppearance(appearance);
    RecordingDelegate delegate;
    std::unique_ptr<NSInstallerWindow> window(NSInstallerWindow::newInstallerWindowWithDelegate(&delegate));
    window->setWindowTitle(QStringLiteral("Install \"Space Game\" on macOS"));
    QImage icon(512, 512, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    {
        QPainter painter(&icon);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(40, 110, 200));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRect(36, 36, 440, 440));
    }
    window->setBackgroundIcon(icon);
    window->setActionsList(nineActions());
    window->show();
    settle();

    struct Step
    {
        quint64 index;
        const char *suffix;
        std::function<void()> fill;
    };
    const Step steps[] = {
        {0, "introduction",
         [&] {
             window->setActionBoxMode(1);
             window->setActionTitle(QStringLiteral("Port Installation"));
             window->setActionDescriptionString(QStringLiteral(
                 "You are about to install \"Space Game\" using the Marrowgate.\n\nAlways check the notes in the port "
                 "description if there is any extra info or actions required for the port."));
         }},
        {6, "progress",
         [&] {
             window->setActionBoxMode(2);
             window->setActionTitle(QStringLiteral("Preparing Wrapper"));
             window->setActionProgressIndicatorTitle(QStringLiteral("Downloading engine WS11WineCX64Bit19.0.1"));
             window->setActionProgressIndicatorIndeterminate(false);
             window->setActionProgressIndicatorValue(420);
             window->setActionProgressIndicatorSubtitle(QStringLiteral("42.0 MB of 100.0 MB (1 minute left)"));
         }},
        {8, "summary",
         [&] {
             window->setActionBoxMode(5);
             window->setActionTitle(QStringLiteral("The installation was completed successfully."));
             window->setSummaryState(0);
             window->setSummaryTitle(QStringLiteral("The installation was successful."));
             window->setSummarySubtitleString(QStringLiteral(
                 "You should be able to launch the app by pressing the play button in the Library or by "
                 "double-clicking the app directly on Finder."));
         }},
    };
    for (const Step &step : steps) {
        window->setSelectedActionIndex(step.index);
        step.fill();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        settle();

        const QImage picture = window->grab().toImage();
        // Every dot in its colour, right where the list puts it.
        for (int i = 0; i < 9; ++i) {
            const QColor expected = quint64(i) < step.index ? QColor(166, 166, 166)
                : quint64(i) == step.index                  ? QColor(102, 176, 239)
                                                            : QColor(216, 216, 216);
            const QPoint centre(20 + 4, 48 + 25 * (i + 1) - 9 + 4);
            const qreal ratio = picture.devicePixelRatio();
            EXPECT_EQ(picture.pixelColor(QPoint(int(centre.x() * ratio), int(centre.y() * ratio))), expected)
                << name << " " << step.suffix << " dot " << i;
        }
        saveWizardScreenshot(*window, QStringLiteral("wizard-%1-%2").arg(QLatin1String(name), QLatin1String(step.suffix)));
    }
}

} // namespace

TEST(InstallerWindowLook, DrawsItsStepsInLightAndDark)
{
    drawWizardIn(QRXAppearance::NSAppearanceNameAqua, "light");
    drawWizardIn(QRXAppearance::NSAppearanceNameDarkAqua, "dark");
}
