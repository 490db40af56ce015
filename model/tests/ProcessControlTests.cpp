#include "model/NSWorkspaceWineskin.h"
#include "platform/AtomicFile.h"
#include "platform/RunningProcesses.h"

#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A long-running child that ends with the test whatever happens.
class Child
{
public:
    Child(const QString &program, const QStringList &arguments, const QString &winePrefix = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!winePrefix.isEmpty())
            environment.insert(QStringLiteral("WINEPREFIX"), winePrefix);
        m_process.setProcessEnvironment(environment);
        m_process.start(program, arguments);
        EXPECT_TRUE(m_process.waitForStarted());
    }
    ~Child()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    qint64 pid() const { return m_process.processId(); }
    // Whether the process still runs, reaping it when it ended.
    bool running()
    {
        return !m_process.waitForFinished(50) && m_process.state() == QProcess::Running;
    }

private:
    QProcess m_process;
};

// A bundle whose Contents/MacOS holds a copy of `sleep`, standing for a launcher.
QString makeBundleWithSleeper(const QString &folder, const QString &name)
{
    const QString bundle = folder + QLatin1Char('/') + name;
    QDir().mkpath(bundle + QStringLiteral("/Contents/MacOS"));
    QDir().mkpath(bundle + QStringLiteral("/Contents/Resources"));
    EXPECT_TRUE(QFile::copy(QStandardPaths::findExecutable(QStringLiteral("sleep")), bundle + QStringLiteral("/Contents/MacOS/WineskinLauncher")));
    return bundle;
}

}

TEST(ProcessControl, WineProcessLines)
{
    struct Case { const char *line; bool wine; qint64 pid; };
    const Case cases[] = {
        {"  123 /Applications/Game.app/Contents/Frameworks/wswine.bundle/bin/wineserver", true, 123},
        {"77 /usr/local/bin/wine", true, 77},
        {"78 /usr/bin/wine64", true, 78},
        {"5 /usr/lib/wine/wine64-preloader C:\\windows\\system32\\explorer.exe", true, 5},
        {"6 /x/Game.app/Contents/MacOS/WineskinLauncher WSS-wineboot", true, 6},
        {"9 C:\\WINDOWS\\SYSTEM32\\services.exe", true, 9},
        {"10 /usr/bin/vim notes-about-wine.txt", false, 10},
        {"11 /usr/bin/winecfg-helper --x", false, 11},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(NSWorkspaceWineskin::isWineProcessLine(QString::fromLatin1(c.line)), c.wine) << c.line;
        EXPECT_EQ(NSWorkspaceWineskin::processNumberOfLine(QString::fromLatin1(c.line)), c.pid) << c.line;
    }
    EXPECT_EQ(NSWorkspaceWineskin::lockFolderForWrapper(QStringLiteral("/Applications/Game.app")),
              QStringLiteral("/tmp/xWSxApplicationsxWSxGame.app"));
}

TEST(ProcessControl, BundleOfAProcess)
{
    RunningProcess launcher;
    launcher.executable = QStringLiteral("/home/u/Applications/Game.app/Contents/MacOS/WineskinLauncher");
    EXPECT_EQ(NSWorkspaceWineskin::bundleOfProcess(launcher), QStringLiteral("/home/u/Applications/Game.app"));

    RunningProcess windowsProgram;
    windowsProgram.executable = QStringLiteral("/usr/lib/wine/wine64-preloader");
    windowsProgram.arguments = {QStringLiteral("C:\\Program Files\\Game\\game.exe")};
    windowsProgram.winePrefix = QStringLiteral("/home/u/Applications/Game.app/Contents/Resources/");
    EXPECT_EQ(NSWorkspaceWineskin::bundleOfProcess(windowsProgram), QStringLiteral("/home/u/Applications/Game.app"));

    RunningProcess lookalike;
    lookalike.executable = QStringLiteral("/home/u/Game.app Copy.app/Contents/MacOS/x");
    EXPECT_EQ(NSWorkspaceWineskin::bundleOfProcess(lookalike), QStringLiteral("/home/u/Game.app Copy.app"));

    EXPECT_TRUE(NSWorkspaceWineskin::bundleOfProcess(RunningProcess{}).isNull());
}

TEST(ProcessControl, StoppingOneWrapperLeavesTheOthersRunning)
{
    const QString folder = TestEnvironment::makeScratchFolder(QStringLiteral("processes"));
    const QString game = makeBundleWithSleeper(folder, QStringLiteral("Game.app"));
    const QString lookalike = makeBundleWithSleeper(folder, QStringLiteral("Game.app Copy.app"));
    const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));

    Child launcher(game + QStringLiteral("/Contents/MacOS/WineskinLauncher"), {QStringLiteral("300")});
    Child inPrefix(sleep, {QStringLiteral("300")}, game + QStringLiteral("/Contents/Resources/"));
    Child other(lookalike + QStringLiteral("/Contents/MacOS/WineskinLauncher"), {QStringLiteral("300")});

    EXPECT_TRUE(NSWorkspaceWineskin::isApplicationRunning(game));
    EXPECT_TRUE(NSWorkspaceWineskin::isApplicationRunning(lookalike));
    EXPECT_FALSE(NSWorkspaceWineskin::isApplicationRunning(folder + QStringLiteral("/Game")));
    EXPECT_FALSE(NSWorkspaceWineskin::isApplicationRunning(folder + QStringLiteral("/Other.app")));

    const QString lock = NSWorkspaceWineskin::lockFolderForWrapper(game);
    QDir().mkpath(lock);
    ASSERT_TRUE(AtomicFile::writeData(lock + QStringLiteral("/lockfile"), "1"));

    ASSERT_TRUE(NSWorkspaceWineskin::terminateAllWineskinProcessesForWrapper(game));
    EXPECT_TRUE(processEventsUntil([&] { return !launcher.running() && !inPrefix.running(); }));
    EXPECT_TRUE(other.running());
    EXPECT_FALSE(NSWorkspaceWineskin::isApplicationRunning(game));
    EXPECT_TRUE(NSWorkspaceWineskin::isApplicationRunning(lookalike));
    EXPECT_FALSE(QDir(lock).exists());

    EXPECT_FALSE(NSWorkspaceWineskin::terminateAllWineskinProcessesForWrapper(folder + QStringLiteral("/Missing.app")));
    EXPECT_FALSE(NSWorkspaceWineskin::terminateAllWineskinProcessesForWrapper(QString()));
}

TEST(ProcessControl, AWrapperReachedThroughALinkedFolderIsSeenRunningAndStopped)
{
    const QString folder = TestEnvironment::makeScratchFolder(QStringLiteral("linked"));
    const QString real = folder + QStringLiteral("/Real Games");
    ASSERT_TRUE(QDir().mkpath(real));
    const QString linked = folder + QStringLiteral("/Games");
    ASSERT_TRUE(QFile::link(real, linked));
    const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));

    // Each way a process names its wrapper (its program, its prefix), started
    // through one path and asked about through the other.
    struct Case { const char *name; bool startedThroughLink; bool byPrefix; };
    const Case cases[] = {
        {"launcher started by the real path", false, false},
        {"launcher started through the link", true, false},
        {"prefix named by the real path", false, true},
        {"prefix named through the link", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("Game %1.app").arg(&c - cases);
        makeBundleWithSleeper(real, name);
        const QString started = (c.startedThroughLink ? linked : real) + QLatin1Char('/') + name;
        const QString asked = (c.startedThroughLink ? real : linked) + QLatin1Char('/') + name;

        std::unique_ptr<Child> child = c.byPrefix
            ? std::make_unique<Child>(sleep, QStringList{QStringLiteral("300")}, started + QStringLiteral("/Contents/Resources/"))
            : std::make_unique<Child>(started + QStringLiteral("/Contents/MacOS/WineskinLauncher"), QStringList{QStringLiteral("300")});
        EXPECT_TRUE(NSWorkspaceWineskin::isApplicationRunning(asked));
        EXPECT_TRUE(NSWorkspaceWineskin::isApplicationRunning(started));
        ASSERT_TRUE(NSWorkspaceWineskin::terminateAllWineskinProcessesForWrapper(asked));
        EXPECT_TRUE(processEventsUntil([&] { return !child->running(); }));
        EXPECT_FALSE(NSWorkspaceWineskin::isApplicationRunning(started));
    }
}

TEST(ProcessControl, StoppingAWrapperUsesItsOwnEnginesServerWhenThatRunsHere)
{
    const QString folder = TestEnvironment::makeScratchFolder(QStringLiteral("ownserver"));
    const QString wrapper = makeBundleWithSleeper(folder, QStringLiteral("Game.app"));
    const QString bin = wrapper + QStringLiteral("/Contents/Frameworks/wswine.bundle/bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    const QString record = folder + QStringLiteral("/wineserver-calls.txt");
    // An engine that answers like Wine, and a server that notes how it was asked.
    const auto script = [](const QString &path, const QByteArray &text) {
        return AtomicFile::writeData(path, "#!/bin/sh\n" + text)
            && QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    };
    ASSERT_TRUE(script(bin + QStringLiteral("/wine"), "echo wine-8.0\n"));
    ASSERT_TRUE(script(bin + QStringLiteral("/wineserver"), "echo \"$* $WINEPREFIX\" >> '" + record.toUtf8() + "'\n"));

    ASSERT_TRUE(NSWorkspaceWineskin::terminateAllWineskinProcessesForWrapper(wrapper));
    QFile calls(record);
    ASSERT_TRUE(calls.open(QIODevice::ReadOnly)) << "the wrapper's own wineserver wasn't asked";
    EXPECT_EQ(QString::fromUtf8(calls.readAll()).trimmed(), QStringLiteral("-k ") + wrapper + QStringLiteral("/Contents/Resources/"));
}

TEST(ProcessControl, KillingByWordsTakesOnlyTheNamedWineProcesses)
{
    const QString script = QStringLiteral("sleep 300; true");
    Child mono(QStringLiteral("sh"), {QStringLiteral("-c"), script, QStringLiteral("install_mono-wine64-preloader")});
    Child gecko(QStringLiteral("sh"), {QStringLiteral("-c"), script, QStringLiteral("install_gecko-wine64-preloader")});
    Child notWine(QStringLiteral("sh"), {QStringLiteral("-c"), script, QStringLiteral("install_mono-helper")});

    EXPECT_TRUE(NSWorkspaceWineskin::terminateWineskinProcessesWith({QStringLiteral("INSTALL_MONO")}));
    EXPECT_TRUE(processEventsUntil([&] { return !mono.running(); }));
    EXPECT_TRUE(gecko.running());
    EXPECT_TRUE(notWine.running());

    EXPECT_TRUE(NSWorkspaceWineskin::terminateWineskinProcessesWith({}));
    EXPECT_TRUE(gecko.running());
}
