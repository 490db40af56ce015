// The screen-capture hot keys on a display of their own: keys pressed
// through XTest are heard from the X server's input stream while another
// window has the focus and still gets them; the screenshot key saves a PNG
// of the whole screen, the record key starts and ends a movie that plays.

#include "platform/RegisteredHooks.h"
#include "shell/AppDelegate.h"
#include "shell/ScreenCaptureHotKeys.h"
#include "shell/MainWindow.h"
#include "shell/NSToolsController.h"

#include "editing/NSScreenRecorder.h"
#include "platform/QRXDeviceObserver.h"
#include "platform/QRXDeviceSimulator.h"
#include "platform/QRXTask.h"
#include "platform/ScreenCapture.h"
#include "platform/SystemPaths.h"
#include "platform/UserDefaults.h"
#include "platform/UserDefaultsKeys.h"
#include "platform/X11KeyRecorder.h"
#include "platform/ui/QRXKeyCaptureField.h"

#include "tests/support/MainThreadAllowance.h"
#include "tests/support/AlertRecorder.h"
#include "tests/support/Eventually.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestStrings.h"
#include "tests/support/NewCatalogueClient.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

bool hasDisplay()
{
    return QGuiApplication::platformName() == QLatin1String("xcb") && !qEnvironmentVariableIsEmpty("DISPLAY");
}

QSize screenPixels()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() * screen->devicePixelRatio() : QSize();
}

QStringList capturesWithExtension(const QString &extension)
{
    return QDir(SystemPaths::desktopFolder())
        .entryList({qs("Marrowgate Screen Capture *.") + extension}, QDir::Files, QDir::Name);
}

// What ffprobe reads of a movie's video: its frame size and length.
struct MovieFacts
{
    QSize size;
    double seconds = 0;
};
MovieFacts probeMovie(const QString &path)
{
    const MainThreadAllowance allowance;
    const QString output = QRXTask::runCommand({qs("ffprobe"), qs("-v"), qs("error"), qs("-select_streams"), qs("v:0"),
                                                qs("-show_entries"), qs("stream=width,height:format=duration"),
                                                qs("-of"), qs("default=noprint_wrappers=1"), path});
    MovieFacts facts;
    for (const QString &line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString value = line.section(QLatin1Char('='), 1).trimmed();
        if (line.startsWith(qs("width=")))
            facts.size.setWidth(value.toInt());
        else if (line.startsWith(qs("height=")))
            facts.size.setHeight(value.toInt());
        else if (line.startsWith(qs("duration=")))
            facts.seconds = value.toDouble();
    }
    return facts;
}

// The program that has the focus while the keys are pressed: it keeps the keys it gets.
class FocusedProgram : public QWidget
{
public:
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (!event->isAutoRepeat())
            keys << event->key();
    }
};

void pressKey(unsigned long keysym)
{
    ASSERT_TRUE(QRXDeviceSimulator::simulateKeysym(keysym, true));
    ASSERT_TRUE(QRXDeviceSimulator::simulateKeysym(keysym, false));
}

struct SoundsHeard
{
    SoundsHeard() { NSScreenRecorder::setSoundPlayer([this](const QString &name) { names << name; }); }
    QStringList names;
    // Given back before what the player writes to is gone.
    RegisteredHooks::Scope hooks;
};

constexpr std::uint32_t kF12 = 0x45;
constexpr std::uint32_t kF11 = 0x44;
constexpr std::uint32_t kF10 = 0x43;

class HotKeysTest : public ::testing::Test
{
protected:
    // What a test sets of the program's hooks goes with it.
    const RegisteredHooks::Scope hooks;
    void SetUp() override
    {
        if (!hasDisplay())
            GTEST_SKIP() << "needs an X display (the test runs under xvfb-run)";
        // Each test counts its own captures.
        QDir(SystemPaths::desktopFolder()).removeRecursively();
        QDir().mkpath(SystemPaths::desktopFolder());
        delegate = std::make_unique<AppDelegate>(QStringList{qs("/usr/bin/marrowgate")}, useNewCatalogueClient());
        // As the start-up does unless key capture is off.
        QRXDeviceObserver::sharedObserver().observeDevicesOfTypes({HIDUsageKeyboard, HIDUsageKeypad}, delegate->hotKeys());
        focused.setWindowTitle(qs("A game"));
        focused.resize(320, 200);
        focused.show();
        focused.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&focused));
    }
    void TearDown() override
    {
        if (delegate)
            QRXDeviceObserver::sharedObserver().stopObservingForDelegate(delegate->hotKeys());
    }

    // Waits until that many pictures are complete; the last one made.
    QImage waitForScreenshot(qsizetype count)
    {
        QImage picture;
        processEventsUntil(
            [&] {
                const QStringList files = capturesWithExtension(qs("png"));
                if (files.size() < count)
                    return false;
                QDateTime newest;
                for (const QString &file : files) {
                    const QString path = SystemPaths::desktopFolder() + QLatin1Char('/') + file;
                    const QImage image(path);
                    if (image.isNull())
                        return false;
                    if (!newest.isValid() || QFileInfo(path).lastModified() >= newest) {
                        newest = QFileInfo(path).lastModified();
                        picture = image;
                    }
                }
                return true;
            },
            20000);
        return picture;
    }

    AlertRecorder alerts;
    SoundsHeard sounds;
    FocusedProgram focused;
    std::unique_ptr<AppDelegate> delegate;
};

} // namespace

TEST(ScreenCapturePaths, CapturesInTheSameSecondAreNumberedFromTwo)
{
    const QDateTime moment(QDate(2026, 3, 4), QTime(5, 6, 7));
    const QString base = SystemPaths::desktopFolder() + qs("/Marrowgate Screen Capture 2026-03-04 at 05.06.07");
    QDir().mkpath(SystemPaths::desktopFolder());
    QStringList paths;
    for (int index = 0; index < 3; ++index) {
        paths << ScreenCaptureHotKeys::filePathForScreenCaptureWithExtension(qs("png"), moment);
        QFile file(paths.last());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(paths, (QStringList{base + qs(".png"), base + qs(" 2.png"), base + qs(" 3.png")}));
    // Another extension is free of its own; only a file takes a name.
    EXPECT_EQ(ScreenCaptureHotKeys::filePathForScreenCaptureWithExtension(qs("mov"), moment), base + qs(".mov"));
    QDir().mkpath(base + qs(".mov"));
    EXPECT_EQ(ScreenCaptureHotKeys::filePathForScreenCaptureWithExtension(qs("mov"), moment), base + qs(".mov"));
}

TEST(ScreenCapturePaths, AFailedCaptureTakesAwayTheFileThatHeldItsName)
{
    // A display no server answers on: ffmpeg starts and fails.
    const QByteArray display = qgetenv("DISPLAY");
    qputenv("DISPLAY", ":97");
    const QString held = TestEnvironment::makeScratchFolder(qs("capture")) + qs("/Capture.png");
    QFile file(held);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // A name that the shell would read as code stays a name.
    const QString odd = QFileInfo(held).absolutePath() + qs("/$(touch pwned) `x`.png");
    ASSERT_TRUE(QFile(odd).open(QIODevice::WriteOnly));
    const bool started = ScreenCapture::startScreenshotAtPath(held) && ScreenCapture::startScreenshotAtPath(odd);
    qputenv("DISPLAY", display);
    ASSERT_TRUE(started);
    ASSERT_EVENTUALLY(!QFileInfo::exists(held) && !QFileInfo::exists(odd), 20000);
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(held).absolutePath() + qs("/pwned")));
    EXPECT_FALSE(QFileInfo::exists(QDir::currentPath() + qs("/pwned")));
}

TEST(ScreenCaptureKeys, AKeyIsHeardUnderTheUsageThePreferencesRecordForIt)
{
    struct Case
    {
        unsigned long keysym;
        int qtKey;
        Qt::KeyboardModifiers modifiers;
    };
    const QList<Case> cases = {
        {XK_a, Qt::Key_A, Qt::NoModifier},         {XK_z, Qt::Key_Z, Qt::NoModifier},
        {XK_1, Qt::Key_1, Qt::NoModifier},         {XK_0, Qt::Key_0, Qt::NoModifier},
        {XK_F1, Qt::Key_F1, Qt::NoModifier},       {XK_F12, Qt::Key_F12, Qt::NoModifier},
        {XK_F13, Qt::Key_F13, Qt::NoModifier},     {XK_Print, Qt::Key_Print, Qt::NoModifier},
        {XK_space, Qt::Key_Space, Qt::NoModifier}, {XK_Return, Qt::Key_Return, Qt::NoModifier},
        {XK_Escape, Qt::Key_Escape, Qt::NoModifier}, {XK_grave, Qt::Key_QuoteLeft, Qt::NoModifier},
        {XK_Control_R, Qt::Key_Control, Qt::NoModifier}, {XK_Shift_L, Qt::Key_Shift, Qt::NoModifier},
        {XK_KP_1, Qt::Key_1, Qt::KeypadModifier},  {XK_KP_End, Qt::Key_1, Qt::KeypadModifier},
        {XK_KP_Enter, Qt::Key_Enter, Qt::KeypadModifier}, {XK_Pause, Qt::Key_Pause, Qt::NoModifier},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.keysym);
        const std::uint32_t usage = X11KeyRecorder::hidUsageForKeysym(test.keysym);
        EXPECT_NE(usage, X11KeyRecorder::noUsage);
        EXPECT_EQ(usage, QRXKeyCaptureField::keyUsageForQtKey(test.qtKey, test.modifiers));
    }
    EXPECT_EQ(X11KeyRecorder::hidUsageForKeysym(XK_F12), kF12);
    EXPECT_EQ(X11KeyRecorder::hidUsageForKeysym(0), X11KeyRecorder::noUsage);
    EXPECT_EQ(X11KeyRecorder::hidUsageForKeysym(XK_eacute), X11KeyRecorder::noUsage);
}

TEST_F(HotKeysTest, TheScreenshotKeySavesAPictureOfTheScreenAndTheFocusedProgramStillGetsIt)
{
    UserDefaults::setObject(kF12, UserDefaultsKeys::screenshotHotKey);
    UserDefaults::setObject(kF11, UserDefaultsKeys::recordScreenHotKey);
    ASSERT_NO_FATAL_FAILURE(pressKey(XK_F12));
    const QImage picture = waitForScreenshot(1);
    ASSERT_FALSE(picture.isNull()) << capturesWithExtension(qs("png")).join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(picture.size(), screenPixels());
    EXPECT_EQ(picture.size(), QSize(1280, 900));
    // The key was not taken from the program that has the focus.
    EXPECT_TRUE(processEventsUntil([&] { return focused.keys.contains(Qt::Key_F12); }));
    EXPECT_FALSE(delegate->window()->toolsController()->screenRecorder()->isRecording());
    EXPECT_TRUE(capturesWithExtension(qs("mov")).isEmpty());
}

TEST_F(HotKeysTest, OnlyAKeyGoingDownOfASetHotKeyActsAndAPictureWinsOverARecording)
{
    NSScreenRecorder *recorder = delegate->window()->toolsController()->screenRecorder();
    struct Case
    {
        const char *name;
        QVariant screenshotKey; // invalid: absent
        QVariant recordKey;
        std::uint32_t usage;
        qint64 value;
        bool picture;
    };
    const QList<Case> cases = {
        {"a key going up", kF12, kF11, kF12, 0, false},
        {"both keys the same", kF12, kF12, kF12, 1, true},
        {"keys set to none", -1, -1, 0xFFFFFFFFu, 1, false},
        {"keys absent, key usage 0", QVariant(), QVariant(), 0, 1, false},
        {"another key", kF12, kF11, kF10, 1, false},
    };
    qsizetype pictures = 0;
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        UserDefaults::removeObjectForKey(UserDefaultsKeys::screenshotHotKey);
        UserDefaults::removeObjectForKey(UserDefaultsKeys::recordScreenHotKey);
        if (test.screenshotKey.isValid())
            UserDefaults::setObject(test.screenshotKey, UserDefaultsKeys::screenshotHotKey);
        if (test.recordKey.isValid())
            UserDefaults::setObject(test.recordKey, UserDefaultsKeys::recordScreenHotKey);
        delegate->hotKeys()->observedEventWithName(qs("KEY_F12"), 0, int(test.usage), test.value, nullptr);
        // A picture taken for sure after it, so that one the case took would be there first.
        UserDefaults::setObject(kF10, UserDefaultsKeys::screenshotHotKey);
        delegate->hotKeys()->observedEventWithName(qs("KEY_F10"), 0, int(kF10), 1, nullptr);
        pictures += test.picture ? 2 : 1;
        ASSERT_FALSE(waitForScreenshot(pictures).isNull());
        QCoreApplication::processEvents();
        EXPECT_EQ(capturesWithExtension(qs("png")).size(), pictures);
        EXPECT_FALSE(recorder->isRecording());
        EXPECT_TRUE(sounds.names.isEmpty());
    }
    EXPECT_TRUE(capturesWithExtension(qs("mov")).isEmpty());
}

TEST_F(HotKeysTest, TheRecordKeyStartsAMovieAndThePressAfterEndsIt)
{
    UserDefaults::setObject(kF12, UserDefaultsKeys::screenshotHotKey);
    UserDefaults::setObject(kF11, UserDefaultsKeys::recordScreenHotKey);
    NSScreenRecorder *recorder = delegate->window()->toolsController()->screenRecorder();
    QSignalSpy finished(recorder, &NSScreenRecorder::recordingFinished);
    ASSERT_NO_FATAL_FAILURE(pressKey(XK_F11));
    ASSERT_TRUE(processEventsUntil([&] { return recorder->isRecording() && !capturesWithExtension(qs("mov")).isEmpty(); }));
    ASSERT_EQ(capturesWithExtension(qs("mov")).size(), 1);
    const QString movie = SystemPaths::desktopFolder() + QLatin1Char('/') + capturesWithExtension(qs("mov")).first();
    QTest::qWait(2000); // the recording's length
    ASSERT_NO_FATAL_FAILURE(pressKey(XK_F11));
    ASSERT_TRUE(processEventsUntil([&] { return !finished.isEmpty(); }, 20000));
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(finished.first().at(0).toString(), movie);
    EXPECT_TRUE(finished.first().at(1).toString().isEmpty()) << finished.first().at(1).toString().toStdString();
    // The second press made no second movie.
    EXPECT_EQ(capturesWithExtension(qs("mov")).size(), 1);
    const MovieFacts facts = probeMovie(movie);
    EXPECT_EQ(facts.size, screenPixels());
    EXPECT_GT(facts.seconds, 0.0);
    EXPECT_EQ(sounds.names, (QStringList{qs("Ping"), qs("Frog")}));
    // A hot-key recording asks and tells nothing.
    EXPECT_TRUE(alerts.requests.isEmpty()) << alerts.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(focused.keys.contains(Qt::Key_F11));
}

TEST_F(HotKeysTest, NothingIsHeardOnceKeyboardsAreNoLongerObserved)
{
    UserDefaults::setObject(kF12, UserDefaultsKeys::screenshotHotKey);
    QRXDeviceObserver::sharedObserver().stopObservingForDelegate(delegate->hotKeys());
    ASSERT_NO_FATAL_FAILURE(pressKey(XK_F12));
    // The focused program hears the key, and by then the recorder would have too.
    ASSERT_TRUE(processEventsUntil([&] { return focused.keys.contains(Qt::Key_F12); }));
    // Observing again hears keys again: this press's picture is the only one.
    QRXDeviceObserver::sharedObserver().observeDevicesOfTypes({HIDUsageKeyboard, HIDUsageKeypad}, delegate->hotKeys());
    ASSERT_NO_FATAL_FAILURE(pressKey(XK_F12));
    EXPECT_FALSE(waitForScreenshot(1).isNull());
    EXPECT_EQ(capturesWithExtension(qs("png")).size(), 1);
}

TEST_F(HotKeysTest, AKeyHeldDownActsOnce)
{
    UserDefaults::setObject(kF12, UserDefaultsKeys::screenshotHotKey);
    UserDefaults::setObject(kF10, UserDefaultsKeys::recordScreenHotKey);
    // The server repeats a held key as presses without their releases.
    for (int press = 0; press < 3; ++press)
        ASSERT_TRUE(QRXDeviceSimulator::simulateKeysym(XK_F12, true));
    ASSERT_TRUE(QRXDeviceSimulator::simulateKeysym(XK_F12, false));
    ASSERT_FALSE(waitForScreenshot(1).isNull());
    // A picture surely taken after them is the second one only.
    UserDefaults::setObject(kF11, UserDefaultsKeys::screenshotHotKey);
    ASSERT_NO_FATAL_FAILURE(pressKey(XK_F11));
    ASSERT_FALSE(waitForScreenshot(2).isNull());
    EXPECT_EQ(capturesWithExtension(qs("png")).size(), 2);
}

TEST_F(HotKeysTest, ARecordingThatCantStartLeavesTheRecorderIdle)
{
    NSScreenRecorder *recorder = delegate->window()->toolsController()->screenRecorder();
    const QByteArray display = qgetenv("DISPLAY");
    // No display to grab: nothing starts.
    qunsetenv("DISPLAY");
    recorder->recordScreenWithDefaultOptionsAtPath(ScreenCaptureHotKeys::filePathForScreenCaptureWithExtension(qs("mov")));
    qputenv("DISPLAY", display);
    EXPECT_FALSE(recorder->isRecording());
    // So the next press starts a recording instead of ending none.
    recorder->recordScreenWithDefaultOptionsAtPath(ScreenCaptureHotKeys::filePathForScreenCaptureWithExtension(qs("mov")));
    EXPECT_TRUE(recorder->isRecording());
    QSignalSpy finished(recorder, &NSScreenRecorder::recordingFinished);
    recorder->recordScreenWithDefaultOptionsAtPath(ScreenCaptureHotKeys::filePathForScreenCaptureWithExtension(qs("mov")));
    EXPECT_TRUE(processEventsUntil([&] { return !finished.isEmpty(); }, 20000));
    EXPECT_EQ(sounds.names, (QStringList{qs("Ping"), qs("Ping"), qs("Frog")}));
}
