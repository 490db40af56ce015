// The user's Windows installer run inside a new wrapper with the real
// launcher, this system's Wine and an X server of the test's own: the test
// installer found in Downloads, its window kept in front of another program's,
// its shortcut harvested, and an application closed by the size of its window.
#include "installation/InstallerWindowKeeper.h"
#include "installation/WrapperCreation.h"
#include "model/NSPathUtilities.h"
#include "model/NSPortManager.h"
#include "model/NSWorkspaceWineskin.h"
#include "platform/PropertyList.h"
#include "platform/SystemPaths.h"
#include "platform/X11WineWindows.h"

#include "tests/support/AlertRecorder.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestStrings.h"
#include "tests/support/WineFixture.h"
#include "tests/support/NewCatalogueClient.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRect>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <unistd.h>

// Xlib's macros (None, Bool, Status...) would rename what gtest declares.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

constexpr int kWineTimeoutMs = 300000;
const QString kWinPrograms = QStringLiteral(MG_WINPROGRAMS_DIR);

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A blocking call of the controller on a thread of its own, as a wizard step
// runs it, while the test watches the screen from the main thread.
template <typename Result>
class Background
{
public:
    explicit Background(std::function<Result()> work)
        : m_thread([this, work] {
            m_result = work();
            m_done = true;
        })
    {
    }
    ~Background()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    bool done() const { return m_done.load(); }
    Result result()
    {
        processEventsUntil([this] { return done(); }, kWineTimeoutMs);
        m_thread.join();
        return m_result;
    }

private:
    Result m_result{};
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

class InstallerRunWineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString reason;
        if (!WineFixture::available(&reason))
            GTEST_SKIP() << qPrintable(reason);
        display = XOpenDisplay(nullptr);
        if (!display)
            GTEST_SKIP() << "no X display";
        const QString folder = TestEnvironment::makeScratchFolder(qs("installer-run-wine"));
        wrapper = WineFixture::makeWrapperWithPrefix(folder, qs("Installer Test"));
        ASSERT_FALSE(wrapper.isEmpty());
        ASSERT_TRUE(QFile::copy(qs(MG_WINESKIN_LAUNCHER), wrapper + qs("/Contents/MacOS/WineskinLauncher")));
        ASSERT_TRUE(PropertyList::writeToFile(wrapper + qs("/Contents/Info.plist"),
                                              QVariantMap{{qs("CFBundleVersion"), qs("Wineskin 2.9.1")},
                                                          {qs("CFBundleIconFile"), qs("Wineskin")}}));
        driveC = wrapper + qs("/Contents/Resources/drive_c/");
        ASSERT_TRUE(QFile::copy(kWinPrograms + qs("/testinstaller.exe"), driveC + qs("testinstaller.exe")));
        port = NSPortManager::managerForPortAtPath(wrapper);
        ASSERT_TRUE(port);
    }
    void TearDown() override
    {
        // Stopping the wrapper waits for its Wine server's tool: off the main
        // thread, as the program stops a wrapper.
        if (!wrapper.isEmpty())
            offTheMainThread([this] { return NSWorkspaceWineskin::terminateAllWineskinProcessesForWrapper(wrapper); },
                             kWineTimeoutMs);
        if (display)
            XCloseDisplay(display);
    }

    // A window of this program, as another program's window stands on the
    // screen beside the installer's.
    Window makeOwnWindow(QRect frame)
    {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        const Window window = XCreateWindow(display, DefaultRootWindow(display), frame.x(), frame.y(),
                                            unsigned(frame.width()), unsigned(frame.height()), 0, CopyFromParent,
                                            InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
        const unsigned long pid = static_cast<unsigned long>(::getpid());
        XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(&pid), 1);
        XMapRaised(display, window);
        XSync(display, False);
        return window;
    }
    bool isShown(Window window)
    {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
    }
    // The wrapper's process that shows a window of that size; 0 while none does.
    qint64 processWithWindow(X11WineWindows &windows, QSize size)
    {
        for (const qint64 pid : InstallerWindowKeeper::processesInsideBundle(wrapper)) {
            if (!windows.windowOfProcessWithSize(pid, size).isEmpty())
                return pid;
        }
        return 0;
    }

    Display *display = nullptr;
    QString wrapper;
    QString driveC;
    std::shared_ptr<NSPortManager> port;
    AlertRecorder alerts;
    WrapperCreation creator{useNewCatalogueClient()};
};

}

TEST_F(InstallerRunWineTest, TheInstallerFoundInDownloadsRunsInFrontAndItsShortcutBecomesTheMainExe)
{
    const QString downloads = SystemPaths::downloadsFolder();
    ASSERT_TRUE(QDir().mkpath(downloads));
    ASSERT_TRUE(QFile::copy(kWinPrograms + qs("/testinstaller.exe"), downloads + qs("/setup_test_game_1.0.exe")));
    NSWineskinPortData portData;
    portData.setExes({QVariantMap{{qs("name"), qs("Test Game")}, {qs("path"), qs("C:/nothing.exe")}, {qs("main"), true}}});
    ASSERT_TRUE(portData.mainExeHasInvalidPath());
    // The one shortcut the installer made is taken as the main EXE.
    alerts.answerWith([](const QRXAlertRequest &) { return QRXAlertAnswer(ModalResponseFirstButton); });

    // Another program's window, of the installer's own size, stays where it is.
    const Window own = makeOwnWindow({600, 300, 320, 200});
    X11WineWindows windows;
    ASSERT_TRUE(windows.isAvailable());
    Background<std::optional<QStringList>> run([&] {
        return creator.installerRun().runInstallerNamed(qs("installers/setup_test_game*.exe"), qs("Other"), *port, portData).value();
    });

    qint64 installer = 0;
    ASSERT_TRUE(processEventsUntil([&] { return (installer = processWithWindow(windows, {320, 200})) != 0 || run.done(); },
                                   kWineTimeoutMs));
    ASSERT_NE(installer, 0) << "the installer showed its window";
    // The other program comes to the front; within the keeper's next rounds
    // the installer's window is in front again.
    XRaiseWindow(display, own);
    XSync(display, False);
    const quint64 installerWindow
        = windows.windowOfProcessWithSize(installer, {320, 200}).value(X11WineWindows::WindowNumberKey).toULongLong();
    EXPECT_TRUE(processEventsUntil(
        [&] {
            const QList<quint64> order = windows.stackingOrder();
            return !order.isEmpty() && order.last() == installerWindow;
        },
        4000))
        << "the keeper raised the installer's window over the other one";
    EXPECT_TRUE(isShown(own)) << "the other program's window is neither closed nor hidden";

    const std::optional<QStringList> runPaths = run.result();
    ASSERT_TRUE(runPaths.has_value());
    ASSERT_EQ(runPaths->size(), 1) << runPaths->join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(NSPathUtilities::getFileNameOfWindowsPath(runPaths->first()), qs("C:/Program Files/Test Game/game.exe"));
    EXPECT_TRUE(QFileInfo(driveC + qs("Program Files/Test Game/game.exe")).isFile());
    EXPECT_EQ(creator.session().originalInstallerName(), qs("setup_test_game*.exe"));
    // The description had no main EXE: the harvested one is its main EXE now.
    ASSERT_EQ(alerts.requests.size(), 1) << alerts.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(alerts.messages().first().contains(qs("Do you want to use it as your \"Run path\"?")));
    EXPECT_EQ(portData.mainExe().value(qs("path")).toString(), runPaths->first());
    EXPECT_TRUE(isShown(own));
}

TEST_F(InstallerRunWineTest, AnApplicationIsClosedByTheSizeOfItsWindowAndNoOtherProgramIs)
{
    // Another program's window of exactly the size that closes an application.
    const Window own = makeOwnWindow({600, 300, 333, 177});
    QElapsedTimer clock;
    clock.start();
    // Through the port's batch file: the flags are the installer's name,
    // window size and the 60 s it would stay.
    Background<QStringList> run([&] {
        return creator.installerRun().runAlwaysFrontInstaller(driveC + qs("testinstaller.exe"), qs("\"Closed Game\" 333 177 60000"),
                                               QVariantMap{{qs("width"), 333}, {qs("height"), 177}}, *port,
                                               qs("Other"), false).value();
    });
    const QStringList runPaths = run.result();
    EXPECT_LT(clock.elapsed(), 45000) << "the installer was closed long before its window would have gone";
    EXPECT_TRUE(isShown(own));
    // It had made its shortcut before it showed the window.
    ASSERT_EQ(runPaths.size(), 1) << runPaths.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(NSPathUtilities::getFileNameOfWindowsPath(runPaths.first()), qs("C:/Program Files/Closed Game/game.exe"));
}

TEST_F(InstallerRunWineTest, AGogInstallersSetupWindowsAreClickedEverySecond)
{
    struct Case
    {
        QSize size;
        const char *click;
    };
    const QList<Case> cases = {{{208, 111}, "clicked 107 90"}, {{214, 111}, "clicked 109 90"}};
    for (const Case &test : cases) {
        SCOPED_TRACE(test.click);
        const QString clicks = driveC + qs("testinstaller-clicks.txt");
        QFile::remove(clicks);
        const QString flags = qs("\"GOG Game\" %1 %2 3500").arg(test.size.width()).arg(test.size.height());
        Background<QStringList> run([&] {
            return creator.installerRun().runAlwaysFrontInstaller(driveC + qs("testinstaller.exe"), flags, std::nullopt, *port,
                                                   qs("gog"), false).value();
        });
        run.result();
        const QStringList lines = readText(clicks).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        EXPECT_GE(lines.size(), 2) << "every second while the window is there";
        for (const QString &line : lines)
            EXPECT_EQ(line, qs(test.click));
    }
}

TEST_F(InstallerRunWineTest, TheHarvestedGameBecomesTheMainExeAndRunsThroughTheLauncher)
{
    // The description records its main EXE where this installer doesn't put it.
    ASSERT_TRUE(PropertyList::writeToFile(wrapper + qs("/Contents/Info.plist"),
                                          QVariantMap{{qs("CFBundleVersion"), qs("Wineskin 2.9.1")},
                                                      {qs("CFBundleIconFile"), qs("Wineskin")},
                                                      {qs("Program Name and Path"), qs("/Program Files/Elsewhere/game.exe")},
                                                      {qs("Program Flags"), qs("")}}));
    port = NSPortManager::managerForPortAtPath(wrapper);
    ASSERT_TRUE(port);
    const QString downloads = SystemPaths::downloadsFolder();
    ASSERT_TRUE(QDir().mkpath(downloads));
    ASSERT_TRUE(QFile::copy(kWinPrograms + qs("/testinstaller.exe"), downloads + qs("/setup_test_game.exe")));
    NSWineskinPortData portData;
    portData.setExes({QVariantMap{{qs("name"), qs("Test Game")},
                                  {qs("path"), qs("C:/Program Files/Elsewhere/game.exe")},
                                  {qs("main"), true}}});
    // The one shortcut the installer made is the run path the user takes.
    alerts.answerWith([](const QRXAlertRequest &) { return QRXAlertAnswer(ModalResponseFirstButton); });

    Background<std::optional<QStringList>> run(
        [&] { return creator.installerRun().runInstallerNamed(qs("setup_test_game.exe"), qs("Other"), *port, portData).value(); });
    const std::optional<QStringList> runPaths = run.result();
    ASSERT_TRUE(runPaths.has_value());
    ASSERT_EQ(runPaths->size(), 1) << runPaths->join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(alerts.requests.isEmpty()) << "the description's main EXE has a path: nothing to pick yet";

    const QString game = driveC + qs("Program Files/Test Game/game.exe");
    Background<QString> confirmation(
        [&] { return creator.mainExeConfirmation().confirmMainExePathForPort(*port, qs("Other"), portData, *runPaths); });
    EXPECT_EQ(QFileInfo(confirmation.result()).canonicalFilePath(), QFileInfo(game).canonicalFilePath());
    ASSERT_EQ(alerts.requests.size(), 1) << alerts.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(PropertyList::readDictionaryFromFile(wrapper + qs("/Contents/Info.plist"))
                  ->value(qs("Program Name and Path")),
              QVariant(qs("/Program Files/Test Game/game.exe")));

    // The launcher runs the wrapper's main EXE: the installed game leaves its
    // marker. A launcher started while the wrapper still runs would only
    // bring it to the front.
    const QString marker = driveC + qs("testinstaller-game-ran.txt");
    ASSERT_FALSE(QFileInfo::exists(marker));
    ASSERT_TRUE(processEventsUntil([&] { return !NSWorkspaceWineskin::isApplicationRunning(wrapper); }, 60000));
    Background<QString> launch([&] { return NSPortManager::managerForPortAtPath(wrapper)->launcherRun().runWithArguments({}, false).value(); });
    const QString output = launch.result();
    EXPECT_TRUE(processEventsUntil([&] { return QFileInfo::exists(marker); }, 60000))
        << "the game ran: " << output.toStdString()
        << readText(wrapper + qs("/Contents/Resources/Logs/LastRunWine.log")).toStdString();
    EXPECT_TRUE(readText(marker).contains(qs("game.exe"), Qt::CaseInsensitive)) << readText(marker).toStdString();
}
