// The search for the user's Windows installer, the questions around it and
// what reaches the wrapper's launcher, here a recording script in place of the
// real one, so that no Wine runs. The run itself with Wine is in the Wine tests.
#include "installation/InstallerRun.h"
#include "installation/InstallerWindowKeeper.h"
#include "installation/NSValidInstallerDelegate.h"
#include "installation/WrapperCreation.h"
#include "model/NSPathUtilities.h"
#include "model/NSPortManager.h"
#include "platform/PropertyList.h"
#include "platform/QRXFilePanel.h"
#include "platform/RemovableVolumes.h"
#include "platform/SystemPaths.h"
#include "platform/X11WineWindows.h"

#include "platform/UserDefaults.h"
#include "platform/launcher/BatchLine.h"
#include "server/NSGoogleAnalytics.h"

#include "tests/support/AlertRecorder.h"
#include "tests/support/FixtureHttpServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestStrings.h"
#include "tests/support/NewCatalogueClient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

namespace {

bool writeFile(const QString &path, const QByteArray &contents,
               QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(contents);
    file.close();
    return file.setPermissions(permissions);
}

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

const QString kMismatch = qs(
    "The selected installer does NOT matches with the expected installer name. If that's the installer of the wrong "
    "app, or an installer of an older version of the app, the port may not work properly. Do you still want to proceed "
    "with the installation using that installer?");
const QString kGoOnWithout = qs(
    "That port requires an installer in order to work. If you don't provide an installer, that port probably won't "
    "work. If you don't have an installer yet, check the port sources list. Are you sure that you want to continue "
    "without selecting the installer?");

// The panel's and the alerts' answers in the order the user gives them.
struct ScriptedUser
{
    std::deque<QString> panelAnswers;   // a path, or empty for Cancel
    std::deque<bool> yesNoAnswers;      // for boolean questions; No once they run out
    QList<QRXFilePanelRequest> panels;
    AlertRecorder alerts;

    QRXFilePanel::ScopedResponder panelResponder{[this](const QRXFilePanelRequest &request) {
        panels.append(request);
        if (panelAnswers.empty())
            return QStringList();
        const QString path = panelAnswers.front();
        panelAnswers.pop_front();
        return path.isEmpty() ? QStringList() : QStringList{path};
    }};

    ScriptedUser()
    {
        alerts.answerWith([this](const QRXAlertRequest &request) {
            if (request.kind != QRXAlertRequest::Boolean)
                return QRXAlertAnswer{};
            bool yes = false;
            if (!yesNoAnswers.empty()) {
                yes = yesNoAnswers.front();
                yesNoAnswers.pop_front();
            }
            return QRXAlertAnswer(yes ? ModalResponseFirstButton : ModalResponseSecondButton);
        });
    }
};

class InstallerRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = TestEnvironment::makeScratchFolder(qs("installer-run"));
        downloads = SystemPaths::downloadsFolder();
        QDir(downloads).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(downloads));
        wrapper = folder + qs("/Port.app");
        record = folder + qs("/launcher-calls.txt");
        const QString resources = wrapper + qs("/Contents/Resources");
        ASSERT_TRUE(QDir().mkpath(resources + qs("/drive_c")));
        ASSERT_TRUE(QDir().mkpath(resources + qs("/dosdevices")));
        ASSERT_TRUE(QFile::link(qs("../drive_c"), resources + qs("/dosdevices/c:")));
        ASSERT_TRUE(QFile::link(qs("/"), resources + qs("/dosdevices/z:")));
        // The launcher tells what it was given, and the batch file's text.
        const QByteArray script = "#!/bin/sh\nfor a in \"$@\"; do printf 'arg=%s\\n' \"$a\" >> '" + record.toUtf8()
                                  + "'; case \"$a\" in *.bat) printf 'bat=' >> '" + record.toUtf8() + "'; cat \"$a\" >> '"
                                  + record.toUtf8() + "'; printf '\\n' >> '" + record.toUtf8() + "';; esac; done\n";
        ASSERT_TRUE(writeFile(wrapper + qs("/Contents/MacOS/WineskinLauncher"), script,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        ASSERT_TRUE(PropertyList::writeToFile(wrapper + qs("/Contents/Info.plist"),
                                              QVariantMap{{qs("CFBundleVersion"), qs("Wineskin 2.9.1")}}));
        port = NSPortManager::managerForPortAtPath(wrapper);
        ASSERT_TRUE(port);
    }
    void TearDown() override { RemovableVolumes::setMountTableSource({}, {}); }

    QString installer(const QString &path)
    {
        EXPECT_TRUE(writeFile(path, "MZ"));
        return path;
    }
    // The programs the launcher was asked to run.
    QStringList launched() const
    {
        QStringList programs;
        for (const QString &line : readText(record).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (line.startsWith(qs("arg=")) && line != qs("arg=WSS-installer"))
                programs << line.mid(4);
        }
        return programs;
    }
    std::optional<QStringList> run(const QString &name, const QString &source,
                                   const std::optional<NSWineskinPortData> &portData = std::nullopt)
    {
        return offTheMainThread(
            [&] { return creator.installerRun().runInstallerNamed(name, source, *port, portData); });
    }

    QString folder;
    QString downloads;
    QString wrapper;
    QString record;
    std::shared_ptr<NSPortManager> port;
    WrapperCreation creator{useNewCatalogueClient()};
};

}

TEST(NSValidInstallerDelegateTest, ThePanelOffersFoldersAndInstallersMatchingTheName)
{
    const QString folder = TestEnvironment::makeScratchFolder(qs("delegate"));
    ASSERT_TRUE(QDir().mkpath(folder + qs("/Sub.exe")));
    for (const char *name : {"Setup_Game_1.2.EXE", "setup_game.msi", "setup_game.bat", "readme.txt", "other.exe"})
        ASSERT_TRUE(writeFile(folder + QLatin1Char('/') + qs(name), "MZ"));
    struct Case
    {
        const char *pattern;
        const char *item;
        bool enabled;
    };
    const QList<Case> cases = {
        {"", "readme.txt", true},            // no name: anything
        {"", "other.exe", true},
        {"setup_game*.exe", "Sub.exe", true}, // a folder is opened, whatever its name
        {"setup_game*.exe", "Setup_Game_1.2.EXE", true},
        {"SETUP_GAME*", "setup_game.msi", true},
        {"setup_game*", "setup_game.bat", true},
        {"setup_game*.exe", "setup_game.msi", false},
        {"setup_game*.exe", "other.exe", false},
        {"*", "readme.txt", false},          // never a file that installs nothing
        {"*", "other.exe", true},
    };
    for (const Case &test : cases) {
        const NSValidInstallerDelegate delegate = NSValidInstallerDelegate::allocAndInitWithName(qs(test.pattern));
        EXPECT_EQ(delegate.originalInstallerName(), qs(test.pattern));
        const QString path = folder + QLatin1Char('/') + qs(test.item);
        EXPECT_EQ(delegate.panelShouldEnableURL(path), test.enabled) << test.pattern << " " << test.item;
        EXPECT_EQ(delegate.panelValidateURL(path), test.enabled) << test.pattern << " " << test.item;
    }
}

TEST_F(InstallerRunTest, AnInstallerInDownloadsRunsWithoutAQuestion)
{
    ScriptedUser user;
    installer(downloads + qs("/other_game.exe"));
    const QString setup = installer(downloads + qs("/setup_test_game_1.0.exe"));
    // A folder of that name is no installer.
    ASSERT_TRUE(QDir().mkpath(downloads + qs("/setup_test_game_folder.exe")));

    const auto runPaths = run(qs("installers/SETUP_TEST_GAME*.exe"), qs("Other"));
    ASSERT_TRUE(runPaths.has_value()) << "an installer that ran is no going on without one";
    EXPECT_TRUE(runPaths->isEmpty());
    EXPECT_EQ(creator.session().originalInstallerName(), qs("SETUP_TEST_GAME*.exe"));
    EXPECT_EQ(launched(), QStringList{setup});
    EXPECT_TRUE(user.panels.isEmpty());
    EXPECT_TRUE(user.alerts.requests.isEmpty()) << user.alerts.messages().join(QLatin1Char('|')).toStdString();
}

TEST_F(InstallerRunTest, AnInstallerNameFromTheDescriptionIsOnlyAPatternInsideTheSearchFolder)
{
    // Files a name that is a path could reach: outside Downloads, in a folder
    // inside it, and Downloads itself.
    installer(SystemPaths::homeFolder() + qs("/secret.exe"));
    installer(downloads + qs("/sub/setup.exe"));
    installer(downloads + qs("/setup.exe.part"));
    const QList<const char *> names = {"../secret.exe", "..\\secret.exe", "..", "sub/", "*/setup.exe/",
                                       "sub\\..\\..\\secret.exe", ".hidden*"};
    for (const char *name : names) {
        SCOPED_TRACE(name);
        QFile::remove(record);
        ScriptedUser user;
        user.yesNoAnswers = {true}; // go on without an installer
        const auto runPaths = run(qs(name), qs("Other"));
        EXPECT_FALSE(runPaths.has_value());
        EXPECT_EQ(user.panels.size(), 1) << "nothing was found, so the user was asked";
        EXPECT_EQ(user.alerts.messages(), QStringList{kGoOnWithout});
        EXPECT_TRUE(launched().isEmpty());
    }
    // The last component of a path is the name looked for.
    const QString setup = installer(downloads + qs("/setup.exe"));
    ScriptedUser user;
    const auto runPaths = run(qs("*/sub/setup.exe*"), qs("Other"));
    EXPECT_TRUE(runPaths.has_value());
    EXPECT_EQ(launched(), QStringList{setup});
    EXPECT_TRUE(user.panels.isEmpty());
}

TEST_F(InstallerRunTest, AMatchThatIsNoInstallerNeverRunsWithoutTheUserChoosingIt)
{
    // Whatever else in Downloads a broad pattern matches would be opened
    // through the prefix's file associations: a shortcut runs its target.
    for (const char *name : {"a_setup.lnk", "b_setup.html", "c_setup.exe.part", "d_setup.zip", "e_setup.url"})
        installer(downloads + QLatin1Char('/') + qs(name));
    for (const char *pattern : {"*", "*setup*", "*.lnk"}) {
        SCOPED_TRACE(pattern);
        QFile::remove(record);
        ScriptedUser user;
        user.yesNoAnswers = {true}; // go on without an installer
        EXPECT_FALSE(run(qs(pattern), qs("Other")).has_value());
        EXPECT_EQ(user.panels.size(), 1) << "nothing was found, so the user was asked";
        EXPECT_TRUE(launched().isEmpty());
    }
    const QString setup = installer(downloads + qs("/z_setup.msi"));
    ScriptedUser user;
    EXPECT_TRUE(run(qs("*setup*"), qs("Other")).has_value());
    EXPECT_EQ(launched(), QStringList{setup});
    EXPECT_TRUE(user.panels.isEmpty());
}

TEST_F(InstallerRunTest, AMismatchingInstallerIsQuestionedUntilAcceptedOrReplaced)
{
    const QString wrong = installer(folder + qs("/picked/wrong_game.exe"));
    const QString older = installer(folder + qs("/picked/game_setup_old.exe"));
    const QString right = installer(folder + qs("/picked/SETUP_GAME_2.EXE"));
    struct Case
    {
        const char *name;
        std::deque<QString> panels;
        std::deque<bool> answers;
        QStringList questions;
        std::optional<QString> ran; // nullopt: went on without one
        int panelCount;
    };
    const QList<Case> cases = {
        {"a matching pick needs no question", {right}, {}, {}, right, 1},
        {"No, then a matching pick", {wrong, right}, {false}, {kMismatch}, right, 2},
        {"No, No, then Yes keeps the last pick", {wrong, older, wrong}, {false, false, true},
         {kMismatch, kMismatch, kMismatch}, wrong, 3},
        {"No, then the panel cancelled: go on without", {wrong, QString()}, {false, true}, {kMismatch, kGoOnWithout},
         std::nullopt, 2},
        {"No, cancelled, not without: asked again", {wrong, QString(), right}, {false, false},
         {kMismatch, kGoOnWithout}, right, 3},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        QFile::remove(record);
        ScriptedUser user;
        user.panelAnswers = test.panels;
        user.yesNoAnswers = test.answers;
        const auto runPaths = run(qs("setup_game*.exe"), qs("Other"));
        EXPECT_EQ(user.alerts.messages(), test.questions);
        for (const QRXAlertRequest &request : user.alerts.requests) {
            EXPECT_EQ(request.alertType, int(AlertTypeWarning));
            EXPECT_FALSE(request.highlighting) << "No is the default";
        }
        EXPECT_EQ(user.panels.size(), test.panelCount);
        for (const QRXFilePanelRequest &panel : user.panels) {
            EXPECT_EQ(panel.message, qs("Select the installer"));
            EXPECT_FALSE(panel.allowsMultipleSelection);
            EXPECT_FALSE(panel.canChooseDirectories);
            EXPECT_EQ(panel.allowedFileTypes, (QStringList{qs("exe"), qs("EXE"), qs("bat"), qs("BAT"), qs("msi"), qs("MSI")}));
            // Every installer can be picked: the name is checked after the choice.
            EXPECT_TRUE(QRXFilePanel::pathIsAllowed(panel, wrong));
        }
        EXPECT_EQ(runPaths.has_value(), test.ran.has_value());
        EXPECT_EQ(launched(), test.ran ? QStringList{*test.ran} : QStringList());
    }
}

TEST_F(InstallerRunTest, TheAnalyticsHearOfAnotherInstallerAndOfNone)
{
    FixtureHttpServer server;
    ASSERT_TRUE(server.start());
    server.setReply("/collect", FixtureHttpServer::Reply::text(""));
    UserDefaults::setObject(server.urlFor(qs("/collect")), qs("analyticsCollectURL"));
    UserDefaults::setObject(qs("UA-TEST-1"), qs("analyticsPropertyID"));
    // Hits go out only with a video card to tell.
    const NSGoogleAnalytics analytics([] {
        return std::optional<QRXVideoCard>(QRXVideoCard(QVariantMap{{qs("name"), qs("Test GPU")}, {qs("type"), qs("NVIDIA")}}));
    });
    creator.setAnalytics(analytics);
    NSWineskinPortData portData;
    portData.setExes({QVariantMap{{qs("name"), qs("Test Game")}, {qs("path"), qs("C:/Game/game.exe")}, {qs("main"), true}}});
    const QString wrong = installer(folder + qs("/wrong_game.exe"));

    ScriptedUser user;
    user.panelAnswers = {QString(), wrong};
    user.yesNoAnswers = {false, true}; // not without one; then the other installer is kept
    EXPECT_TRUE(run(qs("setup_game*.exe"), qs("Other"), portData).has_value());
    EXPECT_EQ(user.alerts.messages(), (QStringList{kGoOnWithout, kMismatch}));
    // The installation's own events, among the others a first hit brings.
    const auto installationEvents = [&] {
        QList<QPair<QString, QString>> events;
        for (const auto &request : server.requestsTo("/collect")) {
            const auto fields = FixtureHttpServer::formFields(request.body);
            if (fields.value(qs("ea")).startsWith(qs("Wrapper creation -> ")))
                events.append({fields.value(qs("ea")), fields.value(qs("el"))});
        }
        return events;
    };
    EXPECT_TRUE(processEventsUntil([&] { return installationEvents().size() >= 2; }));
    // Each hit is posted on its own, so they may arrive in either order.
    auto events = installationEvents();
    std::sort(events.begin(), events.end());
    EXPECT_EQ(events, (QList<QPair<QString, QString>>{
                          {qs("Wrapper creation -> No installer"), qs("Test Game")},
                          {qs("Wrapper creation -> Other installer"), qs("\"wrong_game.exe\" for \"Test Game\"")}}));
}

TEST_F(InstallerRunTest, GoingOnWithoutAnInstallerIsAskedUntilTheUserSaysYes)
{
    ScriptedUser user;
    user.yesNoAnswers = {false, false, true};
    const auto runPaths = run(QString(), qs("Steam"));
    EXPECT_FALSE(runPaths.has_value());
    EXPECT_EQ(user.panels.size(), 3);
    EXPECT_EQ(user.alerts.messages(), (QStringList{kGoOnWithout, kGoOnWithout, kGoOnWithout}));
    for (const QRXAlertRequest &request : user.alerts.requests)
        EXPECT_FALSE(request.highlighting) << "No is the default";
    EXPECT_TRUE(launched().isEmpty());
}

TEST_F(InstallerRunTest, WithoutAnExpectedNameAnyPickedInstallerIsTaken)
{
    // Something in Downloads is never looked at without a name.
    installer(downloads + qs("/setup.exe"));
    const QString picked = installer(folder + qs("/anything.msi"));
    for (const QString &name : {QString(), qs("")}) {
        QFile::remove(record);
        ScriptedUser user;
        user.panelAnswers = {picked};
        creator.session().setOriginalInstallerName(qs("left over from an earlier run"));
        const auto runPaths = run(name, qs("Other"));
        EXPECT_TRUE(runPaths.has_value());
        EXPECT_EQ(creator.session().originalInstallerName(), qs(""));
        EXPECT_TRUE(user.alerts.requests.isEmpty()) << user.alerts.messages().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(launched(), QStringList{picked});
    }
}

TEST_F(InstallerRunTest, TheStoreClientsSetupIsRefusedAsAGogInstaller)
{
    const QString galaxy = installer(folder + qs("/GOG_Galaxy_2.0.exe"));
    const QString game = installer(folder + qs("/setup_gog_game.exe"));
    {
        ScriptedUser user;
        user.panelAnswers = {galaxy, game};
        const auto runPaths = run(QString(), qs("GOG"));
        EXPECT_TRUE(runPaths.has_value());
        ASSERT_EQ(user.alerts.requests.size(), 1);
        const QRXAlertRequest &refusal = user.alerts.requests.first();
        EXPECT_EQ(refusal.alertType, int(AlertTypeError));
        // It says what the file is, and where the game's own installer is.
        for (const char *part : {"GOG Galaxy", "not the game", "offline backup game installer", "Downloads folder",
                                 "game library", "blue download button"})
            EXPECT_TRUE(refusal.message.contains(qs(part))) << part << ": " << refusal.message.toStdString();
        EXPECT_EQ(user.panels.size(), 2);
        EXPECT_EQ(launched(), QStringList{game});
    }
    // For any other source it is an installer like any other.
    QFile::remove(record);
    ScriptedUser user;
    user.panelAnswers = {galaxy};
    EXPECT_TRUE(run(QString(), qs("Other")).has_value());
    EXPECT_TRUE(user.alerts.requests.isEmpty());
    EXPECT_EQ(launched(), QStringList{galaxy});
}

TEST_F(InstallerRunTest, ADiscIsSearchedOnTheMountedMediaButNeverOnTheSystemDisk)
{
    // A mount table of the test's own: the root file system, a disc, a memory
    // stick, and the root file system once more below the media folder.
    const QString media = folder + qs("/media/");
    const QString runMedia = folder + qs("/run/media/");
    const QString disc = media + qs("user/GAME DISC");
    const QString stick = runMedia + qs("user/STICK");
    const QString systemAgain = media + qs("user/system");
    const QString linkedSystem = media + qs("user/linked");
    for (const QString &path : {disc, stick, systemAgain})
        ASSERT_TRUE(QDir().mkpath(path));
    ASSERT_TRUE(QFile::link(qs("/"), linkedSystem));
    const QString table = folder + qs("/mounts");
    const QByteArray escapedDisc = QByteArray(disc.toUtf8()).replace(' ', "\\040");
    ASSERT_TRUE(writeFile(table, "/dev/sda1 / ext4 rw 0 0\n"
                                 "proc /proc proc rw 0 0\n"
                                 "/dev/sr0 " + escapedDisc + " iso9660 ro 0 0\n"
                                 "/dev/sda1 " + systemAgain.toUtf8() + " ext4 rw 0 0\n"
                                 "/dev/sdc1 " + linkedSystem.toUtf8() + " ext4 rw 0 0\n"
                                 "/dev/sdb1 " + stick.toUtf8() + " vfat rw 0 0\n"
                                 "/dev/sdd1 " + media.toUtf8() + " vfat rw 0 0\n"));
    RemovableVolumes::setMountTableSource(table, {media, runMedia});
    EXPECT_EQ(RemovableVolumes::mountedVolumes(), (QStringList{disc + QLatin1Char('/'), stick + QLatin1Char('/')}));
    EXPECT_EQ(InstallerRun::searchFoldersForSource(qs("CD")), RemovableVolumes::mountedVolumes());

    // A matching file on the system disk or in Downloads is never taken for a disc's.
    installer(systemAgain + qs("/setup_game.exe"));
    installer(downloads + qs("/setup_game.exe"));
    struct Case
    {
        const char *name;
        QList<QPair<QString, QByteArray>> files; // on the disc
        const char *runs;                          // on the disc, or nothing
    };
    const QList<Case> cases = {
        {"a matching file", {{qs("SETUP_GAME.EXE"), "MZ"}, {qs("AUTORUN.INF"), "[autorun]\r\nopen=other.exe\r\n"},
                             {qs("other.exe"), "MZ"}}, "SETUP_GAME.EXE"},
        {"the program AUTORUN.INF opens", {{qs("AUTORUN.INF"), "[autorun]\r\nopen=INSTALL\\SETUP.EXE\r\n"},
                                           {qs("INSTALL/SETUP.EXE"), "MZ"}}, "INSTALL/SETUP.EXE"},
        {"the upper-case autorun file wins", {{qs("autorun.inf"), "[autorun]\r\nopen=lower.exe\r\n"},
                                              {qs("AUTORUN.INF"), "[autorun]\r\nopen=upper.exe\r\n"},
                                              {qs("lower.exe"), "MZ"}, {qs("upper.exe"), "MZ"}}, "upper.exe"},
        {"an autorun program that isn't there", {{qs("autorun.inf"), "[autorun]\r\nopen=missing.exe\r\n"}}, nullptr},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        QDir(disc).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(disc));
        for (const auto &file : test.files)
            ASSERT_TRUE(writeFile(disc + QLatin1Char('/') + file.first, file.second));
        QFile::remove(record);
        ScriptedUser user;
        user.yesNoAnswers = {true};
        const auto runPaths = run(qs("setup_game.exe"), qs("CD"));
        EXPECT_EQ(runPaths.has_value(), test.runs != nullptr);
        EXPECT_EQ(launched(), test.runs ? QStringList{disc + QLatin1Char('/') + qs(test.runs)} : QStringList());
        EXPECT_EQ(user.panels.size(), test.runs ? 0 : 1);
    }
}

TEST_F(InstallerRunTest, FlagsReachTheBatchFileOnlyThroughItsEscaping)
{
    const QString setup = installer(wrapper + qs("/Contents/Resources/drive_c/setup.exe"));
    const QString windowsPath = qs("C:\\setup.exe");
    struct Case
    {
        const char *flags;
        bool runs;
    };
    const QList<Case> cases = {
        {"/silent /dir=\"C:\\Game\"", true},
        {"-a & del C:\\x.txt | echo 50%", true},
        {"-a\r\ndel C:\\x.txt", false},
        {"-a\ndel C:\\x.txt", false},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.flags);
        QFile::remove(record);
        const QStringList runPaths = offTheMainThread([&] {
            return creator.installerRun().runAlwaysFrontInstaller(setup, qs(test.flags), std::nullopt, *port, qs("Other"), false).value();
        });
        EXPECT_TRUE(runPaths.isEmpty());
        const QString calls = readText(record);
        if (!test.runs) {
            EXPECT_TRUE(calls.isEmpty()) << calls.toStdString();
            continue;
        }
        const auto line = BatchLine::startLine(windowsPath, qs(test.flags));
        ASSERT_TRUE(line.has_value());
        EXPECT_TRUE(calls.contains(qs("bat=") + *line)) << calls.toStdString();
        // The flags never reach the launcher's own arguments.
        EXPECT_FALSE(calls.contains(qs("arg=-a"))) << calls.toStdString();
    }
}

TEST(InstallerWindowKeeperTest, TheTimersUserInfoAndAWindowsLocation)
{
    const QVariantMap bare = InstallerWindowKeeper::userInfo(qs("/ports/Game.app"), std::nullopt, QString());
    EXPECT_EQ(bare.value(qs("port_path")), QVariant(qs("/ports/Game.app")));
    ASSERT_TRUE(bare.contains(qs("app_window_size")));
    ASSERT_TRUE(bare.contains(qs("port_source")));
    EXPECT_TRUE(bare.value(qs("app_window_size")).isNull());
    EXPECT_TRUE(bare.value(qs("port_source")).isNull());
    const QVariantMap size{{qs("width"), 640}, {qs("height"), 480}};
    const QVariantMap full = InstallerWindowKeeper::userInfo(qs("/ports/Game.app"), size, qs("GOG"));
    EXPECT_EQ(full.value(qs("app_window_size")).toMap(), size);
    EXPECT_EQ(full.value(qs("port_source")), QVariant(qs("GOG")));

    const QVariantMap window{{X11WineWindows::WindowBoundsKey,
                              QVariantMap{{qs("X"), 120}, {qs("Y"), 45}, {qs("Width"), 208}, {qs("Height"), 111}}}};
    EXPECT_EQ(InstallerWindowKeeper::locationOfWindow(window), QPoint(120, 45));
    EXPECT_EQ(InstallerWindowKeeper::locationOfWindow(QVariantMap()), QPoint(0, 0));
}

TEST(InstallerWindowKeeperTest, ItFiresEverySecondUntilStoppedAndFindsOnlyTheWrappersProcesses)
{
    // No process of a wrapper that isn't there; this program never, even
    // when its own prefix lies inside the wrapper.
    const QString wrapper = TestEnvironment::makeScratchFolder(qs("keeper")) + qs("/Game.app");
    ASSERT_TRUE(QDir().mkpath(wrapper + qs("/Contents/Resources")));
    EXPECT_TRUE(InstallerWindowKeeper::processesInsideBundle(wrapper).isEmpty());
    EXPECT_TRUE(InstallerWindowKeeper::processesInsideBundle(QString()).isEmpty());

    InstallerWindowKeeper keeper;
    keeper.start(InstallerWindowKeeper::userInfo(wrapper, std::nullopt, qs("GOG")), 100);
    EXPECT_TRUE(processEventsUntil([&] { return keeper.firings() >= 3; }, 5000));
    keeper.stop();
    const int fired = keeper.firings();
    // A keeper started now fires twice: a whole interval has passed, in which
    // a stopped keeper that went on would have fired too.
    InstallerWindowKeeper running;
    running.start(InstallerWindowKeeper::userInfo(wrapper, std::nullopt, qs("GOG")), 100);
    EXPECT_TRUE(processEventsUntil([&] { return running.firings() >= 2; }, 5000));
    running.stop();
    EXPECT_EQ(keeper.firings(), fired) << "a stopped keeper fires no more";
}
