#include "widgets/NSProgressView.h"

#include "platform/DispatchQueue.h"
#include "platform/NSNotificationCenter.h"
#include "platform/NotificationNames.h"
#include "widgets/QRXProgressBar.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace {

// Runs what the panel has posted to the main thread so far.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

QImage renderWithoutBackground(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// A panel at the bottom of a window, under the window's main content.
struct PanelWindow
{
    QWidget window;
    QWidget *content = new QWidget(&window);
    NSProgressView *panel = new NSProgressView(&window);

    PanelWindow()
    {
        window.resize(800, 600);
        content->setGeometry(0, 0, 800, 600);
        panel->setGeometry(0, 600, 800, 0);
        panel->setMainBackground(content);
        window.show();
    }
};

} // namespace

struct Step
{
    enum Kind { Show, Close, Message, Subtitle, Value, Indeterminate, Check } kind;
    ProgressPriority bit = 0;
    QString text = {};
    qint64 value = 0;
    bool flag = false;
    bool accepted = true;
    // What a Check expects once the posted changes have run.
    ProgressPriority sum = 0;
    int height = 0;
    QString status = {};
    QString subtitle = {};
    bool indeterminate = false;
    quint64 barValue = 0;
};

struct Sequence
{
    const char *name;
    std::vector<Step> steps;
};

class ProgressPrioritySequences : public testing::TestWithParam<Sequence>
{
};

TEST_P(ProgressPrioritySequences, DecideWhoWritesAndWhetherThePanelIsOpen)
{
    PanelWindow w;
    NSProgressView &panel = *w.panel;
    int number = 0;
    for (const Step &step : GetParam().steps) {
        ++number;
        SCOPED_TRACE(testing::Message() << "step " << number);
        switch (step.kind) {
        case Step::Show:
            EXPECT_TRUE(panel.showWithPriority(step.bit));
            break;
        case Step::Close:
            EXPECT_TRUE(panel.closeWithPriority(step.bit));
            break;
        case Step::Message:
            EXPECT_EQ(panel.setMessage(step.text, step.bit), step.accepted);
            break;
        case Step::Subtitle:
            EXPECT_EQ(panel.setSubtitle(step.text, step.bit), step.accepted);
            break;
        case Step::Value:
            EXPECT_EQ(panel.setCurrentValue(step.value, step.bit), step.accepted);
            break;
        case Step::Indeterminate:
            EXPECT_EQ(panel.setIndeterminate(step.flag, step.bit), step.accepted);
            break;
        case Step::Check:
            settle();
            EXPECT_EQ(panel.dialogPriority(), step.sum);
            EXPECT_EQ(panel.height(), step.height);
            EXPECT_EQ(panel.isHidden(), step.height == 0);
            EXPECT_EQ(panel.progressStatus()->text(), step.status);
            EXPECT_EQ(panel.progressSubtitle()->text(), step.subtitle);
            EXPECT_EQ(panel.progressBar()->indeterminate(), step.indeterminate);
            EXPECT_EQ(panel.progressBar()->value(), step.barValue);
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressPrioritySequences,
    testing::Values(
        Sequence{"OneCallerShowsWritesAndCloses",
                 {{.kind = Step::Check},
                  {.kind = Step::Message, .bit = 2, .text = "Loading local list..."},
                  {.kind = Step::Show, .bit = 2},
                  {.kind = Step::Check, .sum = 2, .height = 111, .status = "Loading local list...", .indeterminate = true},
                  {.kind = Step::Message, .bit = 2, .text = "Almost there"},
                  {.kind = Step::Check, .sum = 2, .height = 111, .status = "Almost there", .indeterminate = true},
                  {.kind = Step::Close, .bit = 2},
                  {.kind = Step::Check, .sum = 0, .height = 0, .status = "Almost there", .indeterminate = true}}},
        Sequence{"TwoCallersLockEachOtherOutUntilOneCloses",
                 {{.kind = Step::Show, .bit = 1},
                  {.kind = Step::Check, .sum = 1, .height = 111, .indeterminate = true},
                  {.kind = Step::Show, .bit = 4},
                  {.kind = Step::Check, .sum = 5, .height = 111, .indeterminate = true},
                  {.kind = Step::Message, .bit = 1, .text = "one", .accepted = false},
                  {.kind = Step::Message, .bit = 4, .text = "four", .accepted = false},
                  {.kind = Step::Subtitle, .bit = 4, .text = "four", .accepted = false},
                  {.kind = Step::Value, .bit = 4, .value = 300, .accepted = false},
                  {.kind = Step::Indeterminate, .bit = 1, .flag = false, .accepted = false},
                  {.kind = Step::Check, .sum = 5, .height = 111, .indeterminate = true},
                  {.kind = Step::Close, .bit = 1},
                  {.kind = Step::Check, .sum = 4, .height = 111, .indeterminate = true},
                  {.kind = Step::Message, .bit = 4, .text = "four"},
                  {.kind = Step::Message, .bit = 1, .text = "one", .accepted = false},
                  {.kind = Step::Check, .sum = 4, .height = 111, .status = "four", .indeterminate = true},
                  {.kind = Step::Close, .bit = 4},
                  {.kind = Step::Check, .sum = 0, .height = 0, .status = "four", .indeterminate = true}}},
        Sequence{"ShowingABitTwiceAddsItOnce",
                 {{.kind = Step::Show, .bit = 2},
                  {.kind = Step::Show, .bit = 2},
                  {.kind = Step::Check, .sum = 2, .height = 111, .indeterminate = true},
                  {.kind = Step::Close, .bit = 2},
                  {.kind = Step::Check, .sum = 0, .height = 0, .indeterminate = true}}},
        Sequence{"ASubtitleSetBeforeTheShowIsCleared",
                 {{.kind = Step::Subtitle, .bit = 8, .text = "left over"},
                  {.kind = Step::Check, .subtitle = "left over"},
                  {.kind = Step::Show, .bit = 8},
                  {.kind = Step::Check, .sum = 8, .height = 111, .subtitle = "", .indeterminate = true}}},
        Sequence{"ATextSetRightAfterTheShowStays",
                 {{.kind = Step::Show, .bit = 2},
                  {.kind = Step::Subtitle, .bit = 2, .text = "right after"},
                  {.kind = Step::Check, .sum = 2, .height = 111, .subtitle = "right after", .indeterminate = true}}},
        Sequence{"HalfAValueSwitchesIndeterminateOff",
                 {{.kind = Step::Show, .bit = 256},
                  {.kind = Step::Value, .bit = 256, .value = 500},
                  {.kind = Step::Check, .sum = 256, .height = 111, .barValue = 500},
                  {.kind = Step::Indeterminate, .bit = 256, .flag = true},
                  {.kind = Step::Check, .sum = 256, .height = 111, .indeterminate = true, .barValue = 500}}},
        Sequence{"ANegativeValueIsNoProgress",
                 {{.kind = Step::Show, .bit = 16},
                  {.kind = Step::Value, .bit = 16, .value = -5},
                  {.kind = Step::Check, .sum = 16, .height = 111, .barValue = 0}}},
        Sequence{"ASetterIsTestedAgainstTheSumBeforeAPendingShow",
                 {{.kind = Step::Show, .bit = 1},
                  {.kind = Step::Show, .bit = 4},
                  {.kind = Step::Message, .bit = 1, .text = "early"},
                  {.kind = Step::Check, .sum = 5, .height = 111, .status = "early", .indeterminate = true}}},
        Sequence{"ALowerBitShownLaterLeavesTheTextsAlone",
                 {{.kind = Step::Show, .bit = 4},
                  {.kind = Step::Check, .sum = 4, .height = 111, .indeterminate = true},
                  {.kind = Step::Subtitle, .bit = 4, .text = "mine"},
                  {.kind = Step::Indeterminate, .bit = 4, .flag = false},
                  {.kind = Step::Show, .bit = 1},
                  {.kind = Step::Check, .sum = 5, .height = 111, .subtitle = "mine"},
                  {.kind = Step::Close, .bit = 4},
                  {.kind = Step::Check, .sum = 1, .height = 111, .subtitle = "mine"},
                  {.kind = Step::Close, .bit = 1},
                  {.kind = Step::Check, .sum = 0, .height = 0, .subtitle = "mine"}}},
        Sequence{"AHigherBitShownLaterMayNotClearTheTexts",
                 {{.kind = Step::Show, .bit = 1},
                  {.kind = Step::Subtitle, .bit = 1, .text = "one"},
                  {.kind = Step::Check, .sum = 1, .height = 111, .subtitle = "one", .indeterminate = true},
                  {.kind = Step::Show, .bit = 4},
                  {.kind = Step::Check, .sum = 5, .height = 111, .subtitle = "one", .indeterminate = true}}},
        Sequence{"ClosingABitNotShownChangesNothing",
                 {{.kind = Step::Show, .bit = 2},
                  {.kind = Step::Close, .bit = 8},
                  {.kind = Step::Check, .sum = 2, .height = 111, .indeterminate = true},
                  {.kind = Step::Close, .bit = 2},
                  {.kind = Step::Check, .sum = 0, .height = 0, .indeterminate = true},
                  {.kind = Step::Close, .bit = 2},
                  {.kind = Step::Check, .sum = 0, .height = 0, .indeterminate = true}}},
        Sequence{"NoTextWritesAnEmptyLine",
                 {{.kind = Step::Message, .bit = 2, .text = "something"},
                  {.kind = Step::Check, .status = "something"},
                  {.kind = Step::Message, .bit = 2, .text = QString()},
                  {.kind = Step::Check, .status = ""}}}),
    [](const testing::TestParamInfo<Sequence> &info) { return std::string(info.param.name); });

TEST(ProgressView, StartsClosedWithAThousandthsBar)
{
    PanelWindow w;
    EXPECT_EQ(w.panel->dialogPriority(), 0);
    EXPECT_EQ(w.panel->height(), 0);
    EXPECT_TRUE(w.panel->isHidden());
    EXPECT_EQ(w.panel->progressBar()->maxValue(), 1000u);
}

TEST(ProgressView, TheOpenPanelPushesTheContentUp)
{
    PanelWindow w;
    EXPECT_EQ(w.content->geometry(), QRect(0, 0, 800, 600));
    w.panel->showWithPriority(2);
    settle();
    EXPECT_EQ(w.panel->geometry(), QRect(0, 489, 800, 111));
    EXPECT_EQ(w.content->geometry(), QRect(0, 0, 800, 489));

    w.window.resize(800, 700);
    settle();
    EXPECT_EQ(w.panel->geometry(), QRect(0, 589, 800, 111));
    EXPECT_EQ(w.content->geometry(), QRect(0, 0, 800, 589));

    w.panel->closeWithPriority(2);
    settle();
    EXPECT_EQ(w.content->geometry(), QRect(0, 0, 800, 700));
    EXPECT_TRUE(w.panel->isHidden());
}

TEST(ProgressView, InALayoutTheLayoutMakesRoom)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *content = new QWidget;
    auto *panel = new NSProgressView;
    layout->addWidget(content, 1);
    layout->addWidget(panel);
    panel->setMainBackground(content);
    window.resize(640, 480);
    window.show();
    settle();
    EXPECT_EQ(content->height(), 480);

    panel->showWithPriority(4);
    EXPECT_TRUE(processEventsUntil([&] { return content->height() == 480 - 111; }));
    EXPECT_EQ(panel->geometry(), QRect(0, 480 - 111, 640, 111));
    panel->closeWithPriority(4);
    EXPECT_TRUE(processEventsUntil([&] { return content->height() == 480; }));
}

TEST(ProgressView, SharedInstanceIsTheRegisteredPanelWhileItLives)
{
    auto first = std::make_unique<PanelWindow>();
    first->panel->setInstanceEqualsToSelf();
    EXPECT_EQ(NSProgressView::sharedInstance(), first->panel);
    PanelWindow second;
    EXPECT_EQ(NSProgressView::sharedInstance(), first->panel);
    first.reset();
    EXPECT_EQ(NSProgressView::sharedInstance(), nullptr);
    second.panel->setInstanceEqualsToSelf();
    EXPECT_EQ(NSProgressView::sharedInstance(), second.panel);
}

TEST(ProgressView, CallersOnOtherThreadsReachTheMainThread)
{
    PanelWindow w;
    NSProgressView *panel = w.panel;
    std::atomic<bool> accepted{false};
    {
        DispatchQueue queue(DispatchQueue::queueLabel(QStringLiteral("progressTest")));
        queue.async([&] {
            accepted = panel->setMessage(QStringLiteral("Fixing needed resources..."), 16);
            panel->showWithPriority(16);
            panel->setSubtitle(QStringLiteral("Master wrapper"), 16);
        });
    }
    EXPECT_TRUE(processEventsUntil([&] {
        return panel->height() == 111 && panel->progressSubtitle()->text() == QStringLiteral("Master wrapper");
    }));
    EXPECT_TRUE(accepted);
    EXPECT_EQ(panel->progressStatus()->text(), QStringLiteral("Fixing needed resources..."));
    EXPECT_EQ(panel->dialogPriority(), 16);
}

TEST(ProgressView, ManyThreadsShowingAndClosingLeaveItClosed)
{
    PanelWindow w;
    NSProgressView *panel = w.panel;
    std::atomic<int> finished{0};
    std::vector<std::unique_ptr<DispatchQueue>> queues;
    const ProgressPriority bits[] = {1, 2, 8, 32, 64, 128};
    for (const ProgressPriority bit : bits) {
        queues.push_back(std::make_unique<DispatchQueue>(DispatchQueue::queueLabel(QStringLiteral("progress%1").arg(bit))));
        queues.back()->async([panel, bit, &finished] {
            for (int i = 0; i < 50; ++i) {
                panel->showWithPriority(bit);
                panel->setMessage(QStringLiteral("work %1").arg(i), bit);
                panel->setCurrentValue(i * 20, bit);
                panel->closeWithPriority(bit);
            }
            ++finished;
        });
    }
    EXPECT_TRUE(processEventsUntil([&] { return finished == int(std::size(bits)); }));
    queues.clear();
    settle();
    EXPECT_EQ(panel->dialogPriority(), 0);
    EXPECT_EQ(panel->height(), 0);
    EXPECT_TRUE(panel->isHidden());
}

TEST(ProgressView, AChangePostedToAPanelThatIsGoneIsDropped)
{
    auto w = std::make_unique<PanelWindow>();
    w->panel->showWithPriority(2);
    w->panel->setMessage(QStringLiteral("too late"), 2);
    w.reset();
    // What this checks: the posted changes run here and find the panel gone;
    // one that touched it would be a use of freed memory (a crash, or the
    // sanitizer's report in its build).
    settle();
}

TEST(ProgressView, ThemeColoursAndTheirFallbacks)
{
    struct Case
    {
        const char *name;
        QVariantMap theme;
        QColor background;
        QColor fill;
    };
    const Case cases[] = {
        {"NoTheme", {}, QColor(10, 24, 33), QColor(65, 155, 248)},
        {"NoProgressBarColor", {{"Background color", "FFFFFF"}}, QColor(255, 255, 255), QColor(65, 155, 248)},
        {"BothColours", {{"Background color", "202020"}, {"Progress bar color", "#FF8000"}}, QColor(32, 32, 32), QColor(255, 128, 0)},
        {"UnreadableColours", {{"Background color", "nonsense"}, {"Progress bar color", 12}}, QColor(10, 24, 33), QColor(65, 155, 248)},
        {"ColourValues", {{"Progress bar color", QColor(1, 2, 3)}}, QColor(10, 24, 33), QColor(1, 2, 3)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PanelWindow w;
        w.panel->setThemePropertiesReader([theme = c.theme] { return theme; });
        EXPECT_EQ(w.panel->backgroundColor(), c.background);
        EXPECT_EQ(w.panel->progressBarColor(), c.fill);
        EXPECT_EQ(w.panel->progressBar()->backgroundColor(), c.background);
        EXPECT_EQ(w.panel->progressBar()->fillColor(), c.fill);

        // The panel's own area is filled with the background colour, and the
        // bar at half draws the fill colour on its left half.
        w.panel->showWithPriority(2);
        w.panel->setCurrentValue(500, 2);
        settle();
        const QImage panelImage = w.panel->grab().toImage();
        EXPECT_EQ(QColor(panelImage.pixel(2, 2)), c.background);
        QRXProgressBar *bar = w.panel->progressBar();
        const QImage barImage = renderWithoutBackground(*bar);
        EXPECT_EQ(QColor(barImage.pixel(bar->width() / 4, bar->height() / 2)), c.fill);
        EXPECT_EQ(QColor(barImage.pixel(bar->width() * 3 / 4, bar->height() / 2)), c.background);
    }
}

TEST(ProgressView, ThemeNotificationRereadsTheColours)
{
    PanelWindow w;
    auto theme = std::make_shared<QVariantMap>();
    w.panel->setThemePropertiesReader([theme] { return *theme; });
    EXPECT_EQ(w.panel->progressBarColor(), QColor(65, 155, 248));

    (*theme)[QStringLiteral("Progress bar color")] = QStringLiteral("00FF00");
    EXPECT_EQ(w.panel->progressBarColor(), QColor(65, 155, 248)); // not before the notification
    NSNotificationCenter::defaultCenter()->postNotificationName(UpdateThemeComponents);
    EXPECT_EQ(w.panel->progressBarColor(), QColor(0, 255, 0));
    EXPECT_EQ(w.panel->progressBar()->fillColor(), QColor(0, 255, 0));

    // Posted from a background queue, it arrives on the main thread.
    (*theme)[QStringLiteral("Background color")] = QStringLiteral("FFFFFF");
    {
        DispatchQueue queue(DispatchQueue::queueLabel(QStringLiteral("themeTest")));
        queue.async([] { NSNotificationCenter::defaultCenter()->postNotificationName(UpdateThemeComponents); });
    }
    EXPECT_TRUE(processEventsUntil([&] { return w.panel->backgroundColor() == QColor(255, 255, 255); }));
}

TEST(ProgressBar, ValueAtTheMinimumDrawsNothing)
{
    QRXProgressBar bar;
    bar.resize(200, 12);
    bar.setMaxValue(1000);
    bar.setValue(0);
    const QImage image = renderWithoutBackground(bar);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(qAlpha(image.pixel(x, y)), 0) << x << "," << y;
    EXPECT_EQ(bar.filledWidth(), 0);
}

TEST(ProgressBar, FillsUpToTheValuesShare)
{
    struct Case
    {
        quint64 min, value, max;
        bool indeterminate;
        int filled;
    };
    const Case cases[] = {
        {0, 500, 1000, false, 100},  {0, 1, 1000, false, 0},      {0, 999, 1000, false, 199},
        {0, 1000, 1000, false, 200}, {0, 5000, 1000, false, 200}, {0, 0, 1000, true, 200},
        {100, 150, 200, false, 100}, {0, ~0ull - 1, ~0ull, false, 199}, {50, 50, 50, false, 0},
    };
    for (const Case &c : cases) {
        QRXProgressBar bar;
        bar.resize(200, 12);
        bar.setMinValue(c.min);
        bar.setMaxValue(c.max);
        bar.setValue(c.value);
        bar.setIndeterminate(c.indeterminate);
        EXPECT_EQ(bar.filledWidth(), c.filled) << c.value << "/" << c.max;
    }
}

TEST(ProgressBar, HalfFullBarHasFillThenTrack)
{
    QRXProgressBar bar;
    bar.resize(200, 12);
    bar.setMaxValue(1000);
    bar.setValue(500);
    EXPECT_EQ(bar.backgroundColor(), QColor(0, 0, 0));
    EXPECT_EQ(bar.fillColor(), QColor(Qt::cyan));
    bar.setBackgroundColor(QColor(10, 24, 33));
    bar.setFillColor(QColor(65, 155, 248));
    const QImage image = renderWithoutBackground(bar);
    EXPECT_EQ(QColor(image.pixel(99, 6)), QColor(65, 155, 248));
    EXPECT_EQ(QColor(image.pixel(100, 6)), QColor(10, 24, 33));
    EXPECT_EQ(QColor(image.pixel(199, 6)), QColor(10, 24, 33));
    // The rounded corner shows the track.
    EXPECT_EQ(QColor(image.pixel(0, 0)), QColor(10, 24, 33));
}

TEST(ProgressBar, IndeterminateIsDrawnFull)
{
    QRXProgressBar bar;
    bar.resize(200, 12);
    bar.setIndeterminate(true);
    const QImage image = renderWithoutBackground(bar);
    EXPECT_EQ(QColor(image.pixel(195, 6)), QColor(Qt::cyan));
    EXPECT_EQ(QColor(image.pixel(5, 6)), QColor(Qt::cyan));
    EXPECT_EQ(QColor(image.pixel(199, 0)), QColor(0, 0, 0));
}
