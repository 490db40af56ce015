// Running ports from the port page with bundles whose programs are scripts of
// the test's: what runs for each kind of bundle, the settings put right
// before a run, the offers made first, what surrounds the run, the debug run,
// and mods and patches merged into a port.
#include "library/PortRunner.h"

#include "editing/NSWineLogView.h"
#include "library/NSAppData.h"
#include "library/NSDescriptionView.h"
#include "library/RunningPorts.h"
#include "model/NSPathUtilities.h"
#include "model/NSWorkspaceWineskin.h"
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"
#include "platform/QRXComputerInformation.h"
#include "platform/QRXFilePanel.h"
#include "platform/SystemPaths.h"
#include "widgets/NSColoredButton.h"

#include "installation/WrapperCreation.h"
#include "installation/tests/WizardScreenshots.h"
#include "server/NSMarrowgateClient.h"
#include "platform/UserDefaults.h"
#include "tests/support/NewCatalogueClient.h"
#include "tests/support/AlertRecorder.h"
#include "tests/support/Eventually.h"
#include "tests/support/FixtureHttpServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestStrings.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMutex>
#include <QProcess>
#include <QUrl>

#include <gtest/gtest.h>

// The desktop's opening of files, caught.
class FileOpener : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened.append(url); }
};

namespace {

QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(AtomicFile::writeData(path, data)) << path.toStdString();
}

void writeScript(const QString &path, const QByteArray &body)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    writeFile(path, "#!/bin/sh\n" + body);
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::Permissions(0x7755)));
}

// A script that appends its name and arguments to the run log.
QByteArray noting(const QString &log, const char *name)
{
    return "echo \"" + QByteArray(name) + " $*\" >> '" + log.toUtf8() + "'\n";
}

// Files every run notes itself in, in the order things happened, the test's
// own notes (the joystick mapping) among them.
class RunLog
{
public:
    RunLog() : m_path(TestEnvironment::makeScratchFolder(qs("runlog")) + qs("/run.log")) {}
    QString path() const { return m_path; }
    void note(const QString &line)
    {
        QMutexLocker locker(&m_mutex);
        QFile file(m_path);
        if (file.open(QIODevice::Append))
            file.write(line.toUtf8() + "\n");
    }
    QStringList lines() const { return readAll(m_path).split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

private:
    QString m_path;
    QMutex m_mutex;
};

class PortRunnerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = TestEnvironment::makeScratchFolder(qs("ports"));
        // The video memory can't be known here: the question is cancelled.
        alerts.answerWith([this](const QRXAlertRequest &request) {
            if (request.kind == QRXAlertRequest::Input)
                return QRXAlertAnswer(ModalResponseSecondButton, {}, true);
            return answer ? answer(request) : QRXAlertAnswer();
        });
        page.portRunner().setJoysticksMapping([this](const QString &file) { log.note(qs("start ") + file); },
                                              [this] { log.note(qs("stop")); });
        page.portRunner().setFnToggleTool(folder + qs("/fntoggle"));
        writeScript(folder + qs("/fntoggle"), noting(log.path(), "fntoggle"));
    }
    QStringList messages() const
    {
        QStringList texts;
        for (const QRXAlertRequest &request : alerts.requests) {
            if (request.kind != QRXAlertRequest::Input)
                texts << request.message;
        }
        return texts;
    }
    // A launcher that notes its start and runs, as a program of the wrapper
    // by its prefix, until the test puts "release" beside the wrapper.
    void writeHeldLauncher(const QString &wrapper)
    {
        writeScript(wrapper + qs("/Contents/MacOS/WineskinLauncher"),
                    "[ -z \"$WINEPREFIX\" ] && WINEPREFIX=\"$(dirname \"$0\")/../Resources\" exec \"$0\"\n"
                        + noting(log.path(), "launcher")
                        + "here=\"$(dirname \"$0\")/../..\"\nwhile [ ! -e \"$here/release\" ]; do sleep 0.05; done\n");
    }
    // The page, on screen, showing the port at `wrapper`.
    void showPortOnPage(const QString &wrapper)
    {
        const std::shared_ptr<NSAppData> entry = NSAppData::initLocalAppWithPath(wrapper);
        ASSERT_TRUE(entry && entry->isValid());
        bool shown = false;
        page.setAppData(entry, [&] { shown = true; });
        ASSERT_TRUE(processEventsUntil([&] { return shown; }));
        page.resize(900, 500);
        page.show();
    }
    // A Wineskin wrapper whose launcher notes its run; a C: drive on request.
    QString makeWrapper(const QString &name, const QVariantMap &plist = {}, bool withDriveC = false)
    {
        const QString wrapper = folder + QLatin1Char('/') + name + qs(".app");
        writeScript(wrapper + qs("/Contents/MacOS/WineskinLauncher"), noting(log.path(), "launcher"));
        QVariantMap info{{qs("CFBundleVersion"), qs("Wineskin 2.9.1.1")}};
        info.insert(plist);
        EXPECT_TRUE(PropertyList::writeToFile(wrapper + qs("/Contents/Info.plist"), info));
        if (withDriveC) {
            QDir().mkpath(wrapper + qs("/Contents/Resources/drive_c"));
            QDir().mkpath(wrapper + qs("/Contents/Resources/dosdevices"));
            EXPECT_TRUE(QFile::link(qs("../drive_c"), wrapper + qs("/Contents/Resources/dosdevices/c:")));
        }
        return wrapper;
    }
    QVariantMap plistOf(const QString &bundle) const
    {
        return PropertyList::readDictionaryFromFile(bundle + qs("/Contents/Info.plist")).valueOr(QVariantMap());
    }

    AlertRecorder alerts;
    AlertRecorder::Rule answer;
    RunLog log;
    QString folder;
    NSDescriptionView page{useNewCatalogueClient()};
};

} // namespace

TEST_F(PortRunnerTest, EachKindOfBundleRunsItsOwnProgram)
{
    // A Wineskin wrapper: its launcher.
    const QString wrapper = makeWrapper(qs("Wrapper"));
    EXPECT_TRUE(page.portRunner().runAppAtPath(wrapper));
    ASSERT_EVENTUALLY_EQ(log.lines(), QStringList{qs("launcher ")}, 5000);

    // A custom-EXE bundle: its CustomEXE, and nothing when that is missing.
    const QString customExe = folder + qs("/Custom.app");
    QDir().mkpath(customExe + qs("/Contents"));
    ASSERT_TRUE(PropertyList::writeToFile(customExe + qs("/Contents/Info.plist.cexe"), QVariantMap{{qs("CFBundleName"), qs("C")}}));
    EXPECT_FALSE(page.portRunner().runAppAtPath(customExe));
    writeScript(customExe + qs("/Contents/MacOS/CustomEXE"), noting(log.path(), "customexe"));
    EXPECT_TRUE(page.portRunner().runAppAtPath(customExe));
    ASSERT_EVENTUALLY_EQ(log.lines().value(1), qs("customexe "), 5000);

    // A bundle with an executable of its own, and one whose name leads out of it.
    const QString native = folder + qs("/Native.app");
    writeScript(native + qs("/Contents/MacOS/native"), noting(log.path(), "native"));
    ASSERT_TRUE(PropertyList::writeToFile(native + qs("/Contents/Info.plist"), QVariantMap{{qs("CFBundleExecutable"), qs("native")}}));
    EXPECT_TRUE(page.portRunner().runAppAtPath(native));
    ASSERT_EVENTUALLY_EQ(log.lines().value(2), qs("native "), 5000);
    ASSERT_TRUE(PropertyList::writeToFile(native + qs("/Contents/Info.plist"),
                                          QVariantMap{{qs("CFBundleExecutable"), qs("../../../fntoggle")}}));
    EXPECT_FALSE(page.portRunner().runAppAtPath(native));

    // A Boxer bundle is opened by its own program.
    FileOpener opener;
    QDesktopServices::setUrlHandler(qs("file"), &opener, "open");
    const QString boxer = folder + qs("/Game.boxer");
    QDir().mkpath(boxer);
    EXPECT_TRUE(page.portRunner().runAppAtPath(boxer));
    QDesktopServices::unsetUrlHandler(qs("file"));
    EXPECT_EQ(opener.opened, QList<QUrl>{QUrl::fromLocalFile(boxer)});
    // A run after them, and its end: anything they had started would have started before it.
    ASSERT_TRUE(PropertyList::writeToFile(native + qs("/Contents/Info.plist"), QVariantMap{{qs("CFBundleExecutable"), qs("native")}}));
    EXPECT_TRUE(page.portRunner().runAppAtPath(native));
    ASSERT_EVENTUALLY(log.lines().size() >= 4 && !RunningPorts::shared().isRunning(native), 5000);
    EXPECT_EQ(log.lines(), (QStringList{qs("launcher "), qs("customexe "), qs("native "), qs("native ")}))
        << "nothing else ran: " << log.lines().join(qs("|")).toStdString();
    EXPECT_TRUE(messages().isEmpty()) << messages().join(qs("|")).toStdString();
}

TEST_F(PortRunnerTest, MissingProgramsAreToldAndNothingRuns)
{
    const QString wrapper = makeWrapper(qs("Gone"), {{qs("Program Name and Path"), qs("/Game/game.exe")}}, true);
    EXPECT_FALSE(page.portRunner().runAppAtPath(wrapper, wrapper + qs("/Contents/MacOS/missing")));
    EXPECT_FALSE(page.portRunner().runAppAtPath(folder + qs("/Moved.app"), folder + qs("/Moved.app/Contents/MacOS/x")));
    EXPECT_FALSE(page.portRunner().runAppAtPath(wrapper, wrapper + qs("/Contents/MacOS/WineskinLauncher")));
    EXPECT_EQ(messages(), (QStringList{qs("The App is corrupted! The executable is missing!"), qs("The App was moved!"),
                                       qs("The main EXE of the port is missing!")}));
    QDir().mkpath(wrapper + qs("/Contents/Resources/drive_c/Game"));
    writeFile(wrapper + qs("/Contents/Resources/drive_c/Game/game.exe"), "MZ");
    EXPECT_TRUE(page.portRunner().runAppAtPath(wrapper, wrapper + qs("/Contents/MacOS/WineskinLauncher")));
    ASSERT_EVENTUALLY_EQ(log.lines(), QStringList{qs("launcher ")}, 5000);
}

TEST_F(PortRunnerTest, TheFnKeysAndTheJoystickMappingSurroundTheRun)
{
    const QString native = folder + qs("/Keys.app");
    writeScript(native + qs("/Contents/MacOS/keys"), noting(log.path(), "run"));
    ASSERT_TRUE(PropertyList::writeToFile(native + qs("/Contents/Info.plist"),
                                          QVariantMap{{qs("CFBundleExecutable"), qs("keys")}, {qs("IsFnToggleEnabled"), 1}}));
    const QString mapping = native + qs("/Contents/Resources/MGJoysticksMapping.plist");
    QDir().mkpath(QFileInfo(mapping).absolutePath());
    ASSERT_TRUE(PropertyList::writeToFile(mapping, QVariantMap{}));

    ASSERT_TRUE(page.portRunner().runAppAtPath(native));
    const QStringList order{qs("start ") + mapping, qs("fntoggle on"), qs("run "), qs("fntoggle off"), qs("stop")};
    ASSERT_EVENTUALLY_EQ(log.lines(), order, 5000);

    // Keys that already act as function keys are left alone; no mapping file, no mapping.
    const QString root = TestEnvironment::makeScratchFolder(qs("sysroot"));
    writeFile(root + qs("/sys/module/hid_apple/parameters/fnmode"), "2\n");
    const QRXComputerInformation::ScopedSystemRoot scopedSystemRoot(root);
    ASSERT_TRUE(QFile::remove(mapping));
    ASSERT_TRUE(page.portRunner().runAppAtPath(native));
    ASSERT_EVENTUALLY_EQ(log.lines(), order + QStringList{qs("run ")}, 5000);
    // The run ends after what would come after the program.
    ASSERT_EVENTUALLY(!RunningPorts::shared().isRunning(native), 5000);
    EXPECT_EQ(log.lines(), order + QStringList{qs("run ")});
}

TEST_F(PortRunnerTest, TheScreenSettingIsStoredInItsNormalForm)
{
    const struct
    {
        const char *stored;
        const char *normal;
    } cases[] = {{"1024x768x24sleep0", "1024x768x24sleep0"},
                 {"novdx24sleep0", "novdx24sleep0"},
                 {"0800x0600x15sleep2", "novdx15sleep2"},
                 {"bogusx8sleep1", "novdx8sleep1"}};
    for (const auto &item : cases)
        EXPECT_EQ(PortRunner::normalResolutionString(qs(item.stored)), qs(item.normal)) << item.stored;

    const QString wrapper = makeWrapper(qs("Screen"), {{qs("Resolution"), qs("bogusx8sleep1")}});
    ASSERT_TRUE(page.portRunner().runAppAtPath(wrapper));
    EXPECT_EQ(plistOf(wrapper).value(qs("Resolution")).toString(), qs("novdx8sleep1"));
    ASSERT_EVENTUALLY_EQ(log.lines(), QStringList{qs("launcher ")}, 5000);
}

TEST_F(PortRunnerTest, OldWrappersStopLookingForGpuInformationFromHighSierraOn)
{
    const struct
    {
        const char *version;
        const char *macOs;
        bool disabled;
    } cases[] = {{"Wineskin-2.6.2", "10.13", true},   {"Wineskin-2.5", "10.14.1", true}, {"Wineskin-2.6.3", "10.13", false},
                 {"Wineskin-2.6.2", "10.12.6", false}, {nullptr, "10.13", false}};
    for (const auto &item : cases) {
        const QRXComputerInformation::ScopedMacOsVersion scopedMacOsVersion(qs(item.macOs));
        EXPECT_EQ(PortRunner::shouldDisableGpuInfo(item.version ? qs(item.version) : QString()), item.disabled)
            << (item.version ? item.version : "none") << " " << item.macOs;
    }
    const QRXComputerInformation::ScopedMacOsVersion onAMac(qs("10.13.6"));
    const QString wrapper = makeWrapper(qs("Gpu"), {{qs("CFBundleVersion"), qs("Wineskin 2.6.2")}, {qs("Try To Use GPU Info"), 1}});
    ASSERT_TRUE(page.portRunner().runAppAtPath(wrapper));
    EXPECT_EQ(plistOf(wrapper).value(qs("Try To Use GPU Info")), QVariant(0));
    ASSERT_EVENTUALLY_EQ(log.lines(), QStringList{qs("launcher ")}, 5000);
}

TEST_F(PortRunnerTest, ASteamPortOnAnOldWindowsIsOfferedWindows7)
{
    const auto makeSteamPort = [&](const QString &name, const char *version, bool steam) {
        const QString wrapper = makeWrapper(name, {}, true);
        if (steam) {
            QDir().mkpath(wrapper + qs("/Contents/Resources/drive_c/Program Files/Steam"));
            EXPECT_TRUE(AtomicFile::writeData(wrapper + qs("/Contents/Resources/drive_c/Program Files/Steam/Steam.exe"), "MZ"));
        }
        EXPECT_TRUE(AtomicFile::writeData(wrapper + qs("/Contents/Resources/system.reg"),
                                          "WINE REGISTRY Version 2\n\n[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion]\n"
                                          "\"CurrentVersion\"=\"" + QByteArray(version) + "\"\n\n"));
        // The wrapper's script declares the verb that sets Windows 7.
        const QString script = NSPathUtilities::winetricksBinaryForPortAtPath(wrapper);
        QDir().mkpath(QFileInfo(script).absolutePath());
        EXPECT_TRUE(AtomicFile::writeData(script, "#!/bin/sh\nw_metadata win7 settings \\\n    title=\"Windows 7\"\n"));
        return wrapper;
    };
    const auto steamQuestions = [&] {
        int count = 0;
        for (const QRXAlertRequest &request : alerts.requests)
            count += request.title == qs("Incompatible Windows version") ? 1 : 0;
        return count;
    };

    // Windows 7, or no Steam: nothing is asked.
    for (const auto &[name, version, steam] : {std::tuple{"Seven", "6.1", true}, std::tuple{"NoSteam", "5.1", false}}) {
        log.note(qs("--"));
        ASSERT_TRUE(page.portRunner().runAppAtPath(makeSteamPort(qs(name), version, steam)));
        ASSERT_EVENTUALLY_EQ(log.lines().last(), qs("launcher "), 5000);
    }
    EXPECT_EQ(steamQuestions(), 0);

    // Windows XP with Steam: No runs it as it is, Yes sets Windows 7 first.
    const QString xp = makeSteamPort(qs("XP"), "5.1", true);
    answer = [](const QRXAlertRequest &) { return QRXAlertAnswer(ModalResponseSecondButton); };
    log.note(qs("--"));
    ASSERT_TRUE(page.portRunner().runAppAtPath(xp));
    ASSERT_EVENTUALLY_EQ(log.lines().last(), qs("launcher "), 5000);
    ASSERT_EQ(steamQuestions(), 1);
    const QRXAlertRequest &question = alerts.requests.last();
    EXPECT_EQ(question.message, qs("The Windows version in your port is incompatible with the latest version of Steam. Do "
                                   "you want to update the port Windows to keep Steam working?"));
    EXPECT_TRUE(question.highlighting);

    // A launcher whose winetricks fail.
    writeScript(xp + qs("/Contents/MacOS/WineskinLauncher"),
                noting(log.path(), "launcher") + "[ \"$1\" = WSS-winetricks ] && exit 1\nexit 0\n");
    answer = {};
    log.note(qs("--"));
    ASSERT_TRUE(page.portRunner().runAppAtPath(xp));
    ASSERT_EVENTUALLY_EQ(log.lines().mid(log.lines().lastIndexOf(qs("--")) + 1),
                         (QStringList{qs("launcher WSS-winetricks win7"), qs("launcher ")}), 5000);
    // The failed change is told before the run.
    EXPECT_TRUE(messages().contains(qs("The Windows version of your port couldn't be changed to Windows 7, so Steam may "
                                       "not work in it. The port will run as it is.")));
}

TEST_F(PortRunnerTest, AnOutdatedWrapperIsOfferedTheUpdateAndAFailureIsToldBeforeTheRun)
{
    // The installed master wrapper is the newest known version here.
    const QString master = MasterWrapperUpdate::masterWrapperFolder() + qs("/Wineskin-2.9.1.1.app");
    writeScript(master + qs("/Contents/MacOS/WineskinLauncher"), noting(log.path(), "master-launcher"));
    ASSERT_TRUE(PropertyList::writeToFile(master + qs("/Contents/Info.plist"),
                                          QVariantMap{{qs("CFBundleVersion"), qs("Wineskin 2.9.1.1")}, {qs("New Key"), 7}}));

    // The same version: no question.
    ASSERT_TRUE(page.portRunner().runAppAtPath(makeWrapper(qs("Current"))));
    ASSERT_EVENTUALLY_EQ(log.lines(), QStringList{qs("launcher ")}, 5000);
    EXPECT_TRUE(messages().isEmpty());

    // Declined: the port runs unchanged.
    const QString old = makeWrapper(qs("Old"), {{qs("CFBundleVersion"), qs("Wineskin 2.8")}, {qs("Own"), qs("kept")}});
    answer = [](const QRXAlertRequest &) { return QRXAlertAnswer(ModalResponseSecondButton); };
    ASSERT_TRUE(page.portRunner().runAppAtPath(old));
    ASSERT_EVENTUALLY_EQ(log.lines().size(), 2, 5000);
    EXPECT_EQ(log.lines().last(), qs("launcher "));
    ASSERT_EQ(messages().size(), 1);
    EXPECT_EQ(messages().first(), qs("Your wrapper is at the version Wineskin-2.8 while the most recent one is "
                                     "Wineskin-2.9.1.1. It might only work in your computer if you are using the most "
                                     "recent version. Do you want to update it?"));
    EXPECT_TRUE(alerts.requests.last().highlighting);
    EXPECT_EQ(plistOf(old).value(qs("CFBundleVersion")).toString(), qs("Wineskin 2.8"));

    // Accepted: the master's pieces and the new version, the wrapper's own values
    // kept; the update reinstalls the engine and boots the prefix through the
    // new launcher.
    writeScript(master + qs("/Wineskin.app/Contents/MacOS/Wineskin"), "exit 0\n");
    writeScript(master + qs("/Contents/Frameworks/bin/Wineskin"), "exit 0\n");
    writeScript(old + qs("/Contents/Frameworks/wswine.bundle/bin/wine"), "exit 0\n");
    answer = {};
    ASSERT_TRUE(page.portRunner().runAppAtPath(old));
    ASSERT_EVENTUALLY_EQ(log.lines().size(), 5, 5000);
    EXPECT_EQ(log.lines().mid(2), (QStringList{qs("master-launcher WSS-InstallICE"), qs("master-launcher WSS-wineboot"),
                                               qs("master-launcher ")}))
        << "the updated wrapper runs its new launcher";
    const QVariantMap updated = plistOf(old);
    EXPECT_EQ(updated.value(qs("CFBundleVersion")).toString(), qs("Wineskin 2.9.1.1"));
    EXPECT_EQ(updated.value(qs("Own")).toString(), qs("kept"));
    EXPECT_EQ(updated.value(qs("New Key")).toInt(), 7);

    // A master wrapper that can't give its binaries: told, then the port runs as it is.
    ASSERT_TRUE(QDir(master + qs("/Contents/MacOS")).removeRecursively());
    const QString other = makeWrapper(qs("Other"), {{qs("CFBundleVersion"), qs("Wineskin 2.7")}});
    alerts.clear();
    ASSERT_TRUE(page.portRunner().runAppAtPath(other));
    ASSERT_EVENTUALLY_EQ(log.lines().size(), 6, 5000);
    EXPECT_EQ(log.lines().last(), qs("launcher "));
    EXPECT_EQ(messages().value(1), qs("Your wrapper couldn't be updated to the version Wineskin-2.9.1.1. It will run at "
                                      "the version it has."));
    EXPECT_TRUE(QFileInfo(other + qs("/Contents/MacOS/WineskinLauncher")).isFile()) << "its own launcher is still there";
}

TEST_F(PortRunnerTest, TheNewestWrapperVersionIsAskedOfTheListingWhileThePageGoesOn)
{
    FixtureHttpServer server;
    ASSERT_TRUE(server.start());
    UserDefaults::setObject(server.urlFor(qs("/mirror/")), qs("listingMirrorURL"));
    UserDefaults::setObject(server.urlFor(qs("/site/")), qs("wrapperToolSiteURL"));
    useNewCatalogueClient();
    FixtureHttpServer::Reply held = FixtureHttpServer::Reply::text("Wineskin-2.9.1.1\n");
    held.gate = std::make_shared<FixtureHttpServer::Gate>();
    server.setReply("/mirror/Wrapper/NewestVersion.txt", held);
    answer = [](const QRXAlertRequest &) { return QRXAlertAnswer(ModalResponseSecondButton); };

    const QString old = makeWrapper(qs("Slow"), {{qs("CFBundleVersion"), qs("Wineskin 2.8")}});
    ASSERT_TRUE(page.portRunner().runAppAtPath(old));
    EXPECT_EQ(held.gate->passed(), 0) << "the main thread never waits for the listing";
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.gate->held() == 1; }, 10000));
    EXPECT_TRUE(log.lines().isEmpty()) << "the port waits for the listing's answer";
    held.gate->open();
    ASSERT_EVENTUALLY_EQ(log.lines(), QStringList{qs("launcher ")}, 10000);
    EXPECT_EQ(messages(), QStringList{qs("Your wrapper is at the version Wineskin-2.8 while the most recent one is "
                                         "Wineskin-2.9.1.1. It might only work in your computer if you are using the "
                                         "most recent version. Do you want to update it?")});
}

TEST_F(PortRunnerTest, TheDebugRunShowsItsLogFilteredUntilItEnds)
{
    const QString wrapper = makeWrapper(qs("Debug"));
    writeScript(wrapper + qs("/Contents/MacOS/WineskinLauncher"),
                "here=$(cd \"$(dirname \"$0\")/../..\" && pwd)\nmkdir -p \"$here/Contents/Resources/Logs\"\n"
                "printf '0024:fixme:d3d:x 0x10\\nXIO: noise\\n00af:err:module:KERNEL32.DLL\\n' > "
                "\"$here/Contents/Resources/Logs/LastRunWine.log\"\n"
                "while [ ! -e \"$here/release\" ]; do sleep 0.05; done\necho \"$@\" > \"$here/arguments\"\n"
                "echo 'err:the last line' >> \"$here/Contents/Resources/Logs/LastRunWine.log\"\n");
    page.portRunner().runDebugModeOfWrapper(wrapper);
    ASSERT_EVENTUALLY(page.debugWindow()->isVisible(), 5000);
    ASSERT_EVENTUALLY_EQ(page.debugTextView()->toPlainText(), qs("fixme:d3d:x 0x10\nerr:module:KERNEL32.DLL\n"), 5000);
    EXPECT_TRUE(page.debugTextView()->isRefreshing());
    saveWizardScreenshot(*page.debugWindow(), qs("debug-log-window"));
    writeFile(wrapper + qs("/release"), "");
    ASSERT_EVENTUALLY(!page.debugTextView()->isRefreshing(), 5000);
    EXPECT_EQ(readAll(wrapper + qs("/arguments")), qs("debug\n"));
    EXPECT_EQ(page.debugTextView()->toPlainText(), qs("fixme:d3d:x 0x10\nerr:module:KERNEL32.DLL\nerr:the last line\n"))
        << "the final log is shown";
    EXPECT_TRUE(page.debugWindow()->isVisible()) << "the window stays with the final log";
    page.debugWindow()->hide();

    page.portRunner().runDebugModeOfWrapper(folder + qs("/Nothing.app"));
    ASSERT_EVENTUALLY_EQ(messages(), QStringList{qs("Not a valid Wineskin wrapper!")}, 5000);
}

TEST_F(PortRunnerTest, ForceCloseAsksFirstAndEndsOnlyThatWrapper)
{
    const auto runningWrapper = [&](const QString &name, QProcess &process) {
        const QString wrapper = makeWrapper(name);
        writeScript(wrapper + qs("/Contents/MacOS/WineskinLauncher"),
                    "[ -z \"$WINEPREFIX\" ] && WINEPREFIX=\"$(dirname \"$0\")/../Resources\" exec \"$0\"\nsleep 60\n");
        process.start(wrapper + qs("/Contents/MacOS/WineskinLauncher"));
        EXPECT_TRUE(process.waitForStarted());
        EXPECT_TRUE(QTest::qWaitFor([&] { return NSWorkspaceWineskin::isApplicationRunning(wrapper); }, 5000));
        return wrapper;
    };
    QProcess first, second;
    const QString closed = runningWrapper(qs("Closed"), first);
    runningWrapper(qs("Kept"), second);

    answer = [](const QRXAlertRequest &) { return QRXAlertAnswer(ModalResponseSecondButton); };
    page.portRunner().forceCloseGame(closed);
    ASSERT_EQ(messages(), QStringList{qs("This will kill every process related with that app. Do you really want to do it?")});
    EXPECT_FALSE(alerts.requests.last().highlighting) << "No is the default";
    // A third wrapper closed after it: had No closed the first too, it would have ended by then.
    QProcess third;
    const QString marker = runningWrapper(qs("Marker"), third);
    answer = {};
    page.portRunner().forceCloseGame(marker);
    EXPECT_TRUE(third.waitForFinished(10000));
    EXPECT_TRUE(NSWorkspaceWineskin::isApplicationRunning(closed));
    EXPECT_FALSE(first.waitForFinished(0));

    page.portRunner().forceCloseGame(closed);
    EXPECT_TRUE(first.waitForFinished(10000));
    EXPECT_EQ(second.state(), QProcess::Running) << "the other wrapper keeps running";
    second.kill();
    second.waitForFinished();
}

// While the port's program runs, the page's button and the port's menu offer
// to stop it, on every page that shows the port, and stop it when used; once
// the program ends, by itself or stopped, they offer to play it again.
TEST_F(PortRunnerTest, WhileThePortRunsItsButtonAndItsMenuStopIt)
{
    const QString wrapper = makeWrapper(qs("Runner"));
    // The program runs until it is released or stopped; its processes are
    // the wrapper's by their prefix, as Wine's are.
    writeScript(wrapper + qs("/Contents/MacOS/WineskinLauncher"),
                "[ -z \"$WINEPREFIX\" ] && WINEPREFIX=\"$(dirname \"$0\")/../Resources\" exec \"$0\"\n"
                "here=\"$(dirname \"$0\")/../..\"\nwhile [ ! -e \"$here/release\" ]; do sleep 0.05; done\n");
    const std::shared_ptr<NSAppData> entry = NSAppData::initLocalAppWithPath(wrapper);
    ASSERT_TRUE(entry && entry->isValid());
    NSDescriptionView other{useNewCatalogueClient()};
    for (NSDescriptionView *shown : {&page, &other}) {
        bool ended = false;
        shown->setAppData(entry, [&] { ended = true; });
        ASSERT_TRUE(processEventsUntil([&] { return ended; }));
    }
    page.resize(900, 500);
    page.show();
    const auto titles = [&] { return QStringList{page.appActionButton()->title(), other.appActionButton()->title()}; };
    const auto menuItem = [&] {
        std::unique_ptr<QMenu> menu(page.menuForGame(entry, false));
        return menu && !menu->actions().isEmpty() ? menu->actions().first()->text() : QString();
    };
    const QStringList playing{qs("PLAY"), qs("PLAY")};
    const QStringList stopping{qs("STOP"), qs("STOP")};
    ASSERT_EQ(titles(), playing);
    ASSERT_EQ(menuItem(), qs("Play"));

    // Stopping asks first, as Force Close does.
    const QString question = qs("This will kill every process related with that app. Do you really want to do it?");
    const auto clickMenuItem = [&](const QString &title) {
        std::unique_ptr<QMenu> menu(page.menuForGame(entry, false));
        ASSERT_TRUE(menu && !menu->actions().isEmpty());
        QAction *item = menu->actions().first();
        ASSERT_EQ(item->text(), title);
        menu->popup(page.mapToGlobal(QPoint(10, 10)));
        ASSERT_TRUE(processEventsUntil([&] { return menu->isVisible(); }));
        QTest::mouseClick(menu.get(), Qt::LeftButton, {}, menu->actionGeometry(item).center());
    };
    const struct
    {
        const char *name;
        bool fromMenu;
        std::function<void()> stop;
        QStringList asked;
    } endings[] = {
        {"the program ends by itself", false, [&] { writeFile(wrapper + qs("/release"), ""); }, {}},
        {"the button stops it", false, [&] { QTest::mouseClick(page.appActionButton(), Qt::LeftButton); }, {question}},
        {"the menu item stops it", true, [&] { clickMenuItem(qs("Stop")); }, {question}},
    };
    for (const auto &ending : endings) {
        SCOPED_TRACE(ending.name);
        QFile::remove(wrapper + qs("/release"));
        alerts.requests.clear();
        if (ending.fromMenu)
            clickMenuItem(qs("Play"));
        else
            QTest::mouseClick(page.appActionButton(), Qt::LeftButton);
        ASSERT_TRUE(processEventsUntil([&] { return titles() == stopping; })) << titles().join(qs("|")).toStdString();
        // The page shows STOP once the launcher is started; the program is
        // the wrapper's only once it runs with the prefix, a moment later.
        EXPECT_TRUE(processEventsUntil([&] { return NSWorkspaceWineskin::isApplicationRunning(wrapper); }));
        EXPECT_EQ(menuItem(), qs("Stop"));
        saveWizardScreenshot(page, qs("port-page-running"));
        // A modifier key changes nothing of it.
        QTest::keyPress(&page, Qt::Key_Shift);
        EXPECT_EQ(page.appActionButton()->title(), qs("STOP"));
        QTest::keyRelease(&page, Qt::Key_Shift);

        ending.stop();
        EXPECT_TRUE(processEventsUntil([&] { return !NSWorkspaceWineskin::isApplicationRunning(wrapper); }));
        EXPECT_TRUE(processEventsUntil([&] { return titles() == playing; })) << titles().join(qs("|")).toStdString();
        EXPECT_EQ(menuItem(), qs("Play"));
        saveWizardScreenshot(page, qs("port-page-ended"));
        EXPECT_EQ(messages(), ending.asked);
    }
}

// A port is played once however often Play is asked for: from the press of
// the button, the page offers Stop, so a second press asks to stop it, and a
// Play from elsewhere (a tile's arrow, a bundle opened from outside) starts
// nothing more while it runs.
TEST_F(PortRunnerTest, ASecondPlayWhileThePortRunsStartsNoSecondCopy)
{
    const QString wrapper = makeWrapper(qs("Once"));
    writeHeldLauncher(wrapper);
    ASSERT_NO_FATAL_FAILURE(showPortOnPage(wrapper));
    const QString question = qs("This will kill every process related with that app. Do you really want to do it?");
    // The question to stop is answered No: the port must go on, once.
    answer = [](const QRXAlertRequest &) { return QRXAlertAnswer(ModalResponseSecondButton); };

    const struct
    {
        const char *name;
        std::function<void()> again;
        QStringList asked;
    } seconds[] = {
        {"the button pressed again at once", [&] { QTest::mouseClick(page.appActionButton(), Qt::LeftButton); },
         {question}},
        {"a Play from outside the page", [&] { EXPECT_TRUE(page.portRunner().runAppAtPath(wrapper)); }, {}},
    };
    for (const auto &second : seconds) {
        SCOPED_TRACE(second.name);
        QFile::remove(wrapper + qs("/release"));
        QFile::remove(log.path());
        alerts.requests.clear();
        QTest::mouseClick(page.appActionButton(), Qt::LeftButton);
        EXPECT_EQ(page.appActionButton()->title(), qs("STOP")) << "Stop is offered from the press on";
        second.again();
        ASSERT_TRUE(processEventsUntil([&] { return NSWorkspaceWineskin::isApplicationRunning(wrapper); }));
        // Were a second copy started, its launcher would have noted itself
        // by the time the first one's program is released and ends.
        writeFile(wrapper + qs("/release"), "");
        ASSERT_TRUE(processEventsUntil([&] { return !RunningPorts::shared().isRunning(wrapper); }));
        EXPECT_EQ(log.lines(), QStringList{qs("launcher ")});
        EXPECT_EQ(messages(), second.asked);
        EXPECT_TRUE(processEventsUntil([&] { return page.appActionButton()->title() == qs("PLAY"); }));
    }
}

// Stop pressed while a Play still asks its questions (here whether Steam's
// port should move to Windows 7) means the port's program never starts.
TEST_F(PortRunnerTest, StopWhileThePlayStillAsksItsQuestionsStartsNothing)
{
    const QString wrapper = makeWrapper(qs("Asking"), {}, true);
    QDir().mkpath(wrapper + qs("/Contents/Resources/drive_c/Program Files/Steam"));
    ASSERT_TRUE(AtomicFile::writeData(wrapper + qs("/Contents/Resources/drive_c/Program Files/Steam/Steam.exe"), "MZ"));
    ASSERT_TRUE(AtomicFile::writeData(wrapper + qs("/Contents/Resources/system.reg"),
                                      "WINE REGISTRY Version 2\n\n[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion]\n"
                                      "\"CurrentVersion\"=\"5.1\"\n\n"));
    writeHeldLauncher(wrapper);
    ASSERT_NO_FATAL_FAILURE(showPortOnPage(wrapper));

    // The question is declined after Stop was pressed, and stopping agreed to.
    const QString steam = qs("Incompatible Windows version");
    bool stopWhileAsked = true;
    answer = [&](const QRXAlertRequest &request) {
        if (request.title == steam && stopWhileAsked) {
            EXPECT_EQ(page.appActionButton()->title(), qs("STOP"));
            QTest::mouseClick(page.appActionButton(), Qt::LeftButton);
            EXPECT_EQ(page.appActionButton()->title(), qs("PLAY")) << "stopped before it started";
        }
        return QRXAlertAnswer(request.title == steam ? ModalResponseSecondButton : ModalResponseFirstButton);
    };
    QTest::mouseClick(page.appActionButton(), Qt::LeftButton);
    const QStringList asked{qs("The Windows version in your port is incompatible with the latest version of Steam. Do "
                               "you want to update the port Windows to keep Steam working?"),
                            qs("This will kill every process related with that app. Do you really want to do it?")};
    ASSERT_TRUE(processEventsUntil([&] { return messages().size() >= 2; }));
    EXPECT_EQ(messages(), asked);

    // Played again and left to run: had the stopped Play started its
    // program, it would have noted itself by the end of this run.
    stopWhileAsked = false;
    ASSERT_TRUE(processEventsUntil([&] { return page.appActionButton()->title() == qs("PLAY"); }));
    QTest::mouseClick(page.appActionButton(), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return NSWorkspaceWineskin::isApplicationRunning(wrapper); }));
    writeFile(wrapper + qs("/release"), "");
    ASSERT_TRUE(processEventsUntil([&] { return !RunningPorts::shared().isRunning(wrapper); }));
    EXPECT_EQ(log.lines(), QStringList{qs("launcher ")});
}

TEST_F(PortRunnerTest, CopyingMergesAsksOncePerExistingFileAndSkipsHiddenFilesAndOutsideLinks)
{
    const QString source = TestEnvironment::makeScratchFolder(qs("mod"));
    const QString outside = TestEnvironment::makeScratchFolder(qs("secrets")) + qs("/secret.txt");
    writeFile(outside, "secret");
    writeFile(source + qs("/Data/new.pak"), "new");
    writeFile(source + qs("/Data/replaced.pak"), "mod version");
    writeFile(source + qs("/Data/kept.pak"), "mod version");
    writeFile(source + qs("/Data/.hidden"), "hidden");
    writeFile(source + qs("/.DS_Store"), "hidden");
    ASSERT_TRUE(QFile::link(outside, source + qs("/Data/leak.txt")));
    ASSERT_TRUE(QFile::link(source + qs("/Data/new.pak"), source + qs("/Data/alias.pak")));
    writeFile(source + qs("/readme.txt"), "readme");

    const QString game = TestEnvironment::makeScratchFolder(qs("game"));
    writeFile(game + qs("/Data/replaced.pak"), "original");
    writeFile(game + qs("/Data/kept.pak"), "original");
    answer = [](const QRXAlertRequest &request) {
        return QRXAlertAnswer(request.message.contains(qs("replaced.pak")) ? ModalResponseFirstButton : ModalResponseSecondButton);
    };
    EXPECT_TRUE(PortRunner::copyFiles({source + qs("/Data"), source + qs("/readme.txt"), source + qs("/.DS_Store")}, game));

    EXPECT_EQ(messages(), (QStringList{
                              qs("There is already a file called kept.pak in the %1/Data folder. Do you want to replace it?").arg(game),
                              qs("There is already a file called replaced.pak in the %1/Data folder. Do you want to replace it?").arg(game)}));
    for (const QRXAlertRequest &request : alerts.requests)
        EXPECT_FALSE(request.highlighting);
    EXPECT_EQ(readAll(game + qs("/Data/replaced.pak")), qs("mod version"));
    EXPECT_EQ(readAll(game + qs("/Data/kept.pak")), qs("original"));
    EXPECT_EQ(readAll(game + qs("/Data/new.pak")), qs("new"));
    EXPECT_EQ(readAll(game + qs("/Data/alias.pak")), qs("new"));
    EXPECT_FALSE(QFileInfo(game + qs("/Data/alias.pak")).isSymLink()) << "copied as the file it leads to";
    EXPECT_EQ(readAll(game + qs("/readme.txt")), qs("readme"));
    for (const char *absent : {"/Data/.hidden", "/.DS_Store", "/Data/leak.txt"})
        EXPECT_FALSE(QFileInfo::exists(game + qs(absent))) << absent;

    // A folder that can't be made is a failure, not silence.
    writeFile(game + qs("/blocked"), "a file");
    EXPECT_FALSE(PortRunner::copyFiles({source + qs("/readme.txt")}, game + qs("/blocked/inside")));
}

TEST_F(PortRunnerTest, AnArchiveIsUnpackedAsideAndMergedOrRefusedWhenItWouldEscape)
{
    const QString staging = TestEnvironment::makeScratchFolder(qs("archive-staging"));
    writeFile(staging + qs("/Patch/Data/patch.pak"), "patched");
    const QString good = staging + qs("/patch.tar");
    ASSERT_EQ(QProcess::execute(qs("tar"), {qs("-cf"), good, qs("-C"), staging, qs("Patch")}), 0);
    const QString game = TestEnvironment::makeScratchFolder(qs("patched-game"));
    EXPECT_TRUE(PortRunner::installArchive(good, game));
    EXPECT_EQ(readAll(game + qs("/Patch/Data/patch.pak")), qs("patched"));

    // An entry that climbs out of the destination refuses the whole archive.
    const QString evil = staging + qs("/evil.tar");
    writeFile(staging + qs("/inner/escape.txt"), "escaped");
    ASSERT_EQ(QProcess::execute(qs("tar"), {qs("-cf"), evil, qs("-C"), staging + qs("/inner"), qs("--transform"),
                                            qs("s,^,../../,"), qs("escape.txt")}),
              0);
    const QString target = TestEnvironment::makeScratchFolder(qs("target/deep/er"));
    EXPECT_FALSE(PortRunner::installArchive(evil, target));
    EXPECT_EQ(messages(), QStringList{qs("\"evil.tar\" couldn't be unpacked: it is damaged, or it holds files that would "
                                         "land outside the destination folder.")});
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(target + qs("/../../escape.txt")).absoluteFilePath()));
    EXPECT_TRUE(QDir(target).isEmpty());
}

TEST_F(PortRunnerTest, AModExeRunsInThePortAndOtherChoicesAreCopiedToTheChosenFolder)
{
    const QString wrapper = makeWrapper(qs("Modded"), {}, true);
    const QString mods = TestEnvironment::makeScratchFolder(qs("mods"));
    writeFile(mods + qs("/PATCH.EXE"), "MZ");
    writeFile(mods + qs("/second.exe"), "MZ");
    QList<QRXFilePanelRequest> panels;
    QList<QStringList> choices{{mods + qs("/PATCH.EXE")}};
    const QRXFilePanel::ScopedResponder scopedPanelResponder([&](const QRXFilePanelRequest &request) {
        panels.append(request);
        return choices.isEmpty() ? QStringList() : choices.takeFirst();
    });
    page.portRunner().installModPatchAtWrapper(wrapper);
    ASSERT_EVENTUALLY_EQ(log.lines(), QStringList{qs("launcher ") + mods + qs("/PATCH.EXE")}, 5000);
    ASSERT_EQ(panels.size(), 1);
    EXPECT_EQ(panels[0].title, qs("Select the Mod/Patch file(s) and/or folder(s)"));
    EXPECT_TRUE(panels[0].allowsMultipleSelection);
    EXPECT_TRUE(panels[0].canChooseDirectories);

    const QString driveC = wrapper + qs("/Contents/Resources/drive_c");
    choices = {{mods + qs("/PATCH.EXE"), mods + qs("/second.exe")}, {driveC}};
    page.portRunner().installModPatchAtWrapper(wrapper);
    ASSERT_EVENTUALLY(QFileInfo::exists(driveC + qs("/second.exe")), 5000);
    EXPECT_TRUE(QFileInfo::exists(driveC + qs("/PATCH.EXE")));
    ASSERT_EQ(panels.size(), 3);
    EXPECT_EQ(panels[2].title, qs("Select the destination"));
    EXPECT_EQ(QDir::cleanPath(panels[2].directory), driveC);
    EXPECT_EQ(log.lines().size(), 1) << "two programs are copied, not run";
}

#include "PortRunnerTests.moc"
