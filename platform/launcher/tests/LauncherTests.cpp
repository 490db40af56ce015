#include "platform/PropertyList.h"
#include "platform/WineLocator.h"
#include "platform/launcher/GraphicsDriverSetting.h"

#include "tests/support/LauncherRuns.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestStrings.h"
#include "tests/support/WineFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <ostream>

// Failures show texts as texts.
inline void PrintTo(const QString &text, std::ostream *stream)
{
    *stream << '"' << text.toStdString() << '"';
}

// The launcher is run as the real program it is, copied into each test
// wrapper as Contents/MacOS/WineskinLauncher, with the real Wine and the tiny
// Windows programs built with mingw-w64.

using namespace LauncherRuns;

namespace {

QString winProgram(const char *name)
{
    return qs(MG_WINPROGRAMS_DIR "/") + qs(name);
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString readText(const QString &path)
{
    return QString::fromUtf8(readBytes(path));
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

bool writeScript(const QString &path, const QByteArray &text)
{
    return writeBytes(path, text)
           && QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                              | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
}

// The values a run of writefile.exe recorded, by name ("arg" holds each argument).
QMultiMap<QString, QString> recorded(const QString &path)
{
    QMultiMap<QString, QString> values;
    for (const QString &line : readText(path).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0)
            values.insert(line.left(equals), line.mid(equals + 1));
    }
    return values;
}

QStringList recordedArguments(const QString &path)
{
    QStringList arguments;
    for (const QString &line : readText(path).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1String("arg=")))
            arguments << line.mid(4);
    }
    return arguments;
}

QString driveC(const QString &wrapper)
{
    return wrapper + qs("/Contents/Resources/drive_c");
}

// The engine name for this system's Wine, as its "wine --version" gives it.
QString systemEngineName(bool is64Bit)
{
    QProcess wine;
    wine.start(WineLocator::systemWine(), {qs("--version")});
    wine.waitForFinished(-1);
    const QString version
        = QRegularExpression(qs("^wine-([0-9.]+)")).match(QString::fromUtf8(wine.readAll())).captured(1);
    return qs("WS11Wine") + (is64Bit ? qs("64Bit") : QString()) + version;
}

// A wrapper with a copy of the run's prefix, the launcher, an Info.plist and
// writefile.exe at C:\Program Files\Game\writefile.exe.
class LauncherWithPrefix : public testing::Test
{
protected:
    void SetUp() override
    {
        QString reason;
        if (!WineFixture::available(&reason))
            GTEST_SKIP() << reason.toStdString();
        if (!QFileInfo(winProgram("writefile.exe")).isFile())
            GTEST_SKIP() << "the Windows test programs weren't built (no mingw-w64)";
        folder = TestEnvironment::makeScratchFolder(qs("launcher"));
        wrapper = WineFixture::makeWrapperWithPrefix(folder, qs("Game"));
        ASSERT_FALSE(wrapper.isEmpty());
        ASSERT_TRUE(installLauncher(wrapper));
        ASSERT_TRUE(QDir().mkpath(driveC(wrapper) + qs("/Program Files/Game")));
        ASSERT_TRUE(QFile::copy(winProgram("writefile.exe"), game()));
    }

    QString game() const { return driveC(wrapper) + qs("/Program Files/Game/writefile.exe"); }

    QString folder;
    QString wrapper;
};

}

TEST(WineskinLauncherInput, BadInputGivesAClearMessageAndAFailingStatus)
{
    struct Case { const char *name; bool plist; bool prefix; QVariantMap values; QStringList arguments; const char *message; };
    const QString missing = TestEnvironment::makeScratchFolder(qs("nothing")) + qs("/missing.exe");
    const Case cases[] = {
        {"no Info.plist", false, true, {}, {}, "Info.plist"},
        {"no prefix", true, false, {{qs("Program Name and Path"), qs("/game.exe")}}, {}, "no Wine prefix"},
        {"unknown flag", true, true, {}, {qs("WSS-bogus")}, "WSS-bogus"},
        {"installer without a path", true, true, {}, {qs("WSS-installer")}, "WSS-installer"},
        {"winetricks without verbs", true, true, {}, {qs("WSS-winetricks")}, "WSS-winetricks"},
        {"tool with extra arguments", true, true, {}, {qs("WSS-cmd"), qs("/c")}, "WSS-cmd"},
        {"missing program", true, true, {}, {missing}, "missing.exe"},
        {"no main program", true, true, {}, {}, "no main program"},
        {"placeholder main program", true, true, {{qs("Program Name and Path"), qs("/nothing.exe")}}, {}, "no main program"},
        {"missing main program", true, true, {{qs("Program Name and Path"), qs("/Games/none.exe")}}, {}, "C:/Games/none.exe"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString wrapper = TestEnvironment::makeScratchFolder(qs("bad-input")) + qs("/Game.app");
        ASSERT_TRUE(installLauncher(wrapper));
        if (c.plist) {
            ASSERT_TRUE(writePlist(wrapper, c.values));
        }
        if (c.prefix) { // enough of a prefix for the launcher to get to the request itself
            ASSERT_TRUE(writeBytes(wrapper + qs("/Contents/Resources/system.reg"), "WINE REGISTRY Version 2\n"));
        }

        const LauncherRun run = runLauncher(wrapper, c.arguments);
        EXPECT_FALSE(run.crashed);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_TRUE(run.errors.contains(qs(c.message))) << run.errors.toStdString();
        if (c.prefix) {
            const QString logName = c.arguments.value(0) == qs("WSS-winetricks") ? qs("Winetricks.log") : qs("LastRunWine.log");
            const QString log = readText(wrapper + qs("/Contents/Resources/Logs/") + logName);
            EXPECT_TRUE(log.contains(qs("Error:")) && log.contains(qs(c.message))) << log.toStdString();
        } else {
            // The launcher makes no Contents/Resources that would pass for a prefix.
            EXPECT_FALSE(QFileInfo::exists(wrapper + qs("/Contents/Resources")));
        }
    }
}

TEST(WineskinLauncherPrefix, CreatesARealPrefixAndRunsAProgramThatWritesOnDriveC)
{
    QString reason;
    if (!WineFixture::available(&reason))
        GTEST_SKIP() << reason.toStdString();
    if (!QFileInfo(winProgram("writefile.exe")).isFile())
        GTEST_SKIP() << "the Windows test programs weren't built (no mingw-w64)";

    const QString wrapper = TestEnvironment::makeScratchFolder(qs("create")) + qs("/New Port.app");
    ASSERT_TRUE(installLauncher(wrapper));
    ASSERT_TRUE(writePlist(wrapper, {{qs("Debug Mode"), 1}}));
    // The registry defaults that the wrapper's settings keep for new prefixes.
    ASSERT_TRUE(writeBytes(wrapper + qs("/Wineskin.app/Contents/Resources/remakedefaults.reg"),
                           "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Marrowgate]\r\n\"Made\"=\"by default\"\r\n"));

    const LauncherRun created = runLauncher(wrapper, {qs("WSS-wineprefixcreate")});
    EXPECT_FALSE(created.crashed);
    ASSERT_EQ(created.exitCode, 0) << created.errors.toStdString();
    const QString prefix = wrapper + qs("/Contents/Resources");
    EXPECT_TRUE(QFileInfo(prefix + qs("/system.reg")).isFile());
    EXPECT_TRUE(QFileInfo(prefix + qs("/user.reg")).isFile());
    EXPECT_TRUE(QFileInfo(driveC(wrapper) + qs("/windows/system32/regsvr32.exe")).isFile());
    EXPECT_TRUE(QFileInfo(prefix + qs("/dosdevices/c:")).isSymLink());
    // Callers take the log when the output is this short.
    EXPECT_LE(created.output.size(), 9) << created.output.toStdString();
    const QString log = lastRunLog(wrapper);
    EXPECT_TRUE(log.contains(qs("WSS-wineprefixcreate")));
    EXPECT_TRUE(log.contains(qs("wineboot --init")));
    EXPECT_TRUE(log.contains(qs("loaddll"))) << "Debug Mode 1 gives Wine's log";
    EXPECT_TRUE(log.contains(qs("Prefix ready")));
    EXPECT_TRUE(readText(prefix + qs("/user.reg")).contains(qs("\"Made\"=\"by default\"")));

    // This system's Wine answers "wine-8.0 (Debian ...)", which engine
    // detection can't read: the engine bundle names the engine instead.
    const QString version = readText(wrapper + qs("/Contents/Frameworks/wswine.bundle/version")).trimmed();
    const QRegularExpression engineName(QRegularExpression::anchoredPattern(
        qs("[A-Z]{2}[0-9]+Wine(CX|CXG|Staging|Proton)?(Gnutls|Vulkan)?(64Bit)?[0-9\\.]+[^\\n]*")));
    EXPECT_TRUE(engineName.match(version).hasMatch()) << version.toStdString();
    EXPECT_EQ(version, systemEngineName(WineLocator::systemWine().endsWith(qs("64"))));

    // The new prefix runs a Windows program that writes on drive C.
    ASSERT_TRUE(QDir().mkpath(driveC(wrapper) + qs("/Program Files/New Port")));
    ASSERT_TRUE(QFile::copy(winProgram("writefile.exe"), driveC(wrapper) + qs("/Program Files/New Port/writefile.exe")));
    ASSERT_TRUE(writePlist(wrapper, {{qs("Program Name and Path"), qs("/Program Files/New Port/writefile.exe")},
                                     {qs("Program Flags"), qs("C:\\Results\\made.txt first")}}));
    const LauncherRun ran = runLauncher(wrapper, {});
    EXPECT_EQ(ran.exitCode, 0) << ran.errors.toStdString();
    EXPECT_EQ(recordedArguments(driveC(wrapper) + qs("/Results/made.txt")), QStringList{qs("first")});
}

TEST_F(LauncherWithPrefix, RunsTheMainProgramWithItsFlagsAndExitsWithItsStatus)
{
    ASSERT_TRUE(writePlist(wrapper, {{qs("Program Name and Path"), qs("/Program Files/Game/writefile.exe")},
                                     {qs("Program Flags"), qs("C:\\out\\main.txt \"two words\" plain --stderr=complaint --exit=3")}}));

    const LauncherRun run = runLauncher(wrapper, {});
    EXPECT_FALSE(run.crashed);
    EXPECT_EQ(run.exitCode, 3) << run.errors.toStdString();
    const QString written = driveC(wrapper) + qs("/out/main.txt");
    EXPECT_EQ(recordedArguments(written),
              (QStringList{qs("two words"), qs("plain"), qs("--stderr=complaint"), qs("--exit=3")}));
    EXPECT_EQ(recorded(written).value(qs("cwd")), qs("C:\\Program Files\\Game"));
    // The program's output is the launcher's output, and the log's.
    EXPECT_TRUE(run.output.contains(qs("writefile: wrote C:\\out\\main.txt"))) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(qs("complaint")));
    const QString log = lastRunLog(wrapper);
    EXPECT_TRUE(log.contains(qs("writefile: wrote C:\\out\\main.txt"))) << log.toStdString();
    EXPECT_TRUE(log.contains(qs("Ended with status 3")));
    EXPECT_TRUE(log.contains(qs("WINEDEBUG=-all")));
    EXPECT_FALSE(log.contains(qs("loaddll")));
}

// What the run's Wine made in the temporary folder goes once its server has
// ended; another prefix's server folder there stays.
TEST_F(LauncherWithPrefix, ARunLeavesNoServerFolderOfItsPrefixBehind)
{
    const QString temporary = TestEnvironment::makeScratchFolder(qs("launcher-tmp"));
    const QString foreign = temporary + qs("/wine-Zq81Lm/server-1-2");
    ASSERT_TRUE(QDir().mkpath(foreign));
    ASSERT_TRUE(writeBytes(foreign + qs("/lock"), ""));
    ASSERT_TRUE(writePlist(wrapper, {{qs("Program Name and Path"), qs("/Program Files/Game/writefile.exe")},
                                     {qs("Program Flags"), qs("C:\\out\\tmp.txt")}}));
    const LauncherRun run = [&] {
        ScopedVariable runsTemporaryFolder("TMPDIR", temporary.toLocal8Bit());
        return runLauncher(wrapper, {});
    }();
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_TRUE(QFileInfo::exists(driveC(wrapper) + qs("/out/tmp.txt")));
    EXPECT_EQ(QDir(temporary).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{qs("wine-Zq81Lm")});
    EXPECT_TRUE(QFileInfo::exists(foreign + qs("/lock")));
}

// A program that puts itself in the Start Menu (as installers do) leaves the
// desktop's own menus, folders, icons and file types as they were: what Wine
// would write there points at a prefix that may go.
TEST_F(LauncherWithPrefix, WhatAProgramPutsInTheStartMenuStaysOutOfTheDesktopsMenus)
{
    ASSERT_TRUE(writePlist(wrapper, {}));
    const QString maker = driveC(wrapper) + qs("/makeshortcut.exe");
    ASSERT_TRUE(QFile::copy(winProgram("makeshortcut.exe"), maker));
    const QString home = TestEnvironment::makeScratchFolder(qs("menu-home"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(qs("HOME"), home);
    environment.insert(qs("XDG_DATA_HOME"), home + qs("/.local/share"));
    environment.insert(qs("XDG_CONFIG_HOME"), home + qs("/.config"));

    const LauncherRun run = runLauncher(wrapper, {maker, qs("programs:Menu Test\\Game"), qs("C:\\Program Files\\Game\\writefile.exe"),
                                                  {}, {}, qs("Play the game"), qs("C:\\Program Files\\Game\\writefile.exe")},
                                        {}, environment);
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_TRUE(run.output.contains(qs("makeshortcut: saved"))) << run.output.toStdString();
    QStringList startMenuLinks;
    for (const QString &user : QDir(driveC(wrapper) + qs("/users")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString link = driveC(wrapper) + qs("/users/") + user
                             + qs("/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Menu Test/Game.lnk");
        if (QFileInfo(link).isFile())
            startMenuLinks << link;
    }
    EXPECT_EQ(startMenuLinks.size(), 1)
        << "the prefix keeps its own Start Menu";
    for (const char *menus : {"/.local/share/applications", "/.local/share/desktop-directories", "/.config/menus",
                              "/.local/share/icons", "/.local/share/mime"}) {
        const QString folder = home + qs(menus);
        EXPECT_FALSE(QFileInfo::exists(folder)) << folder.toStdString();
    }
}

TEST_F(LauncherWithPrefix, RunsHostPathProgramsAndBatchFiles)
{
    ASSERT_TRUE(writePlist(wrapper, {}));
    const QString outside = folder + qs("/Downloads/Some Tool");
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(QFile::copy(winProgram("writefile.exe"), outside + qs("/writefile.exe")));
    // How this system hands over a program with flags (UTF-8, whatever the
    // program's folder is called), and how it starts a program that isn't on
    // drive C.
    ASSERT_TRUE(writeBytes(driveC(wrapper) + qs("/marrowgateTemp0.bat"),
                           "start \"\" \"C:\\Program Files\\Game\\writefile.exe\" C:\\out\\start.txt -w \"x y\" 50%% a^&b\r\n"));
    const QString accented = driveC(wrapper) + qs("/Jeu été/ゲーム");
    ASSERT_TRUE(QDir().mkpath(accented));
    ASSERT_TRUE(QFile::copy(winProgram("writefile.exe"), accented + qs("/writefile.exe")));
    ASSERT_TRUE(writeBytes(driveC(wrapper) + qs("/marrowgateTemp1.bat"),
                           "start \"\" \"C:\\Jeu été\\ゲーム\\writefile.exe\" C:\\out\\accents.txt \"déjà vu\"\r\n"));
    ASSERT_TRUE(writeBytes(driveC(wrapper) + qs("/execGame.bat"),
                           "\"C:\\Program Files\\Game\\writefile.exe\" C:\\out\\exec.txt -opengl"));

    struct Case { const char *name; QStringList arguments; QString written; QStringList recordedArguments; QString cwd; };
    const Case cases[] = {
        {"a program outside the prefix, with arguments", {outside + qs("/writefile.exe"), qs("C:\\out\\host.txt"), qs("a b")},
         driveC(wrapper) + qs("/out/host.txt"), {qs("a b")}, QString()},
        {"a program on drive C, without arguments", {game()},
         driveC(wrapper) + qs("/Program Files/Game/writefile.txt"), {}, qs("C:\\Program Files\\Game")},
        {"a batch file starting a program with flags", {driveC(wrapper) + qs("/marrowgateTemp0.bat")},
         driveC(wrapper) + qs("/out/start.txt"), {qs("-w"), qs("x y"), qs("50%"), qs("a&b")}, qs("C:\\Program Files\\Game")},
        {"a batch file starting a program in a folder named beyond ASCII", {driveC(wrapper) + qs("/marrowgateTemp1.bat")},
         driveC(wrapper) + qs("/out/accents.txt"), {qs("déjà vu")}, qs("C:\\Jeu été\\ゲーム")},
        {"a batch file running a program", {driveC(wrapper) + qs("/execGame.bat")},
         driveC(wrapper) + qs("/out/exec.txt"), {qs("-opengl")}, qs("C:\\")},
        {"an installer", {qs("WSS-installer"), outside + qs("/writefile.exe")},
         outside + qs("/writefile.txt"), {}, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const LauncherRun run = runLauncher(wrapper, c.arguments);
        EXPECT_FALSE(run.crashed);
        EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString() << lastRunLog(wrapper).toStdString();
        ASSERT_TRUE(QFileInfo(c.written).isFile()) << lastRunLog(wrapper).toStdString();
        EXPECT_EQ(recordedArguments(c.written), c.recordedArguments);
        const QString cwd = recorded(c.written).value(qs("cwd"));
        if (!c.cwd.isEmpty()) {
            EXPECT_EQ(cwd, c.cwd);
        } else { // outside the prefix, the program sees its folder on drive Z
            EXPECT_TRUE(cwd.startsWith(qs("Z:\\")) && cwd.endsWith(qs("\\Downloads\\Some Tool"))) << cwd.toStdString();
        }
        EXPECT_TRUE(run.output.contains(qs("writefile: wrote"))) << run.output.toStdString();
    }

    // A program handed over that isn't there is a run that couldn't start, and says so.
    ASSERT_TRUE(writeBytes(driveC(wrapper) + qs("/marrowgateTemp2.bat"), "start \"\" \"C:\\Gone\\game.exe\" -w\r\n"));
    const LauncherRun missing = runLauncher(wrapper, {driveC(wrapper) + qs("/marrowgateTemp2.bat")});
    EXPECT_FALSE(missing.crashed);
    EXPECT_NE(missing.exitCode, 0);
    EXPECT_TRUE(missing.errors.contains(qs("\"C:\\Gone\\game.exe\""))) << missing.errors.toStdString();
    EXPECT_TRUE(lastRunLog(wrapper).contains(qs("Error:"))) << lastRunLog(wrapper).toStdString();
}

TEST_F(LauncherWithPrefix, ForcesX11ForTheRunAndKeepsTheWrapperSetting)
{
    const QString userReg = wrapper + qs("/Contents/Resources/user.reg");
    const QByteArray mac = "\"Graphics\"=\"mac\"";
    ASSERT_TRUE(writeBytes(userReg, GraphicsDriverSetting::withEntryLine(readBytes(userReg), mac)));
    ASSERT_TRUE(writePlist(wrapper, {{qs("Program Name and Path"), qs("/Program Files/Game/writefile.exe")},
                                     {qs("Program Flags"), qs("C:\\out\\driver.txt")}}));

    const LauncherRun run = runLauncher(wrapper, {});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_EQ(recorded(driveC(wrapper) + qs("/out/driver.txt")).value(qs("graphics")), qs("x11"));
    EXPECT_EQ(GraphicsDriverSetting::entryLine(readBytes(userReg)), mac);
}

TEST_F(LauncherWithPrefix, RunsInAVirtualDesktopUnlessAnInstallerIsToGetNormalWindows)
{
    ASSERT_TRUE(writePlist(wrapper, {{qs("Program Name and Path"), qs("/Program Files/Game/writefile.exe")},
                                     {qs("Program Flags"), qs("C:\\out\\desktop.txt")},
                                     {qs("Resolution"), qs("800x600x24sleep0")},
                                     {qs("Use RandR"), 0},
                                     {qs("force Installer to normal windows"), true}}));

    const LauncherRun inDesktop = runLauncher(wrapper, {});
    EXPECT_EQ(inDesktop.exitCode, 0) << inDesktop.errors.toStdString();
    EXPECT_TRUE(lastRunLog(wrapper).contains(qs("Windows: virtual desktop 800x600"))) << lastRunLog(wrapper).toStdString();
    EXPECT_TRUE(lastRunLog(wrapper).contains(qs("explorer /desktop=Game,800x600")));
    EXPECT_TRUE(QFileInfo(driveC(wrapper) + qs("/out/desktop.txt")).isFile());

    const LauncherRun installer = runLauncher(wrapper, {qs("WSS-installer"), game()});
    EXPECT_EQ(installer.exitCode, 0) << installer.errors.toStdString();
    EXPECT_TRUE(lastRunLog(wrapper).contains(qs("Windows: normal"))) << lastRunLog(wrapper).toStdString();
    EXPECT_TRUE(QFileInfo(driveC(wrapper) + qs("/Program Files/Game/writefile.txt")).isFile());
}

TEST_F(LauncherWithPrefix, DebugWritesWinesLogWhileTheProgramRuns)
{
    ASSERT_TRUE(writePlist(wrapper, {{qs("Program Name and Path"), qs("/Program Files/Game/writefile.exe")},
                                     {qs("Program Flags"), qs("C:\\out\\debug.txt")}}));

    const LauncherRun run = runLauncher(wrapper, {qs("debug")});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const QString log = lastRunLog(wrapper);
    EXPECT_TRUE(QFileInfo(driveC(wrapper) + qs("/out/debug.txt")).isFile());
    EXPECT_TRUE(log.contains(qs("loaddll"))) << log.toStdString();
    EXPECT_TRUE(log.contains(qs("writefile.exe")));
    EXPECT_TRUE(log.contains(qs("writefile: wrote C:\\out\\debug.txt")));
}

TEST_F(LauncherWithPrefix, WinetricksRunsTheWrappersScriptAndAppendsToItsLog)
{
    ASSERT_TRUE(writePlist(wrapper, {}));
    const QString script = wrapper + qs("/Contents/Resources/winetricks");
    // The verbs it declares are the only words the launcher hands it.
    const QByteArray declarations = "w_metadata() { :; }\n"
                                    "w_metadata corefonts fonts \\\n    title=\"Core fonts\"\n"
                                    "w_metadata vcrun2019 dlls \\\n    title=\"Visual C++ 2019\"\n"
                                    "w_metadata fail settings \\\n    title=\"Fails\"\n";
    ASSERT_TRUE(writeScript(script, "#!/bin/sh\n" + declarations +
                                    "echo \"winetricks arguments: $*\"\n"
                                    "echo \"prefix: $WINEPREFIX\"\n"
                                    "\"$WINE\" cmd /c echo hello from wine\n"
                                    "case \" $* \" in *\" fail \"*) exit 5 ;; esac\n"));
    const QString log = wrapper + qs("/Contents/Resources/Logs/Winetricks.log");

    const LauncherRun installed = runLauncher(wrapper, {qs("WSS-winetricks"), qs("corefonts"), qs("vcrun2019")});
    EXPECT_EQ(installed.exitCode, 0) << installed.errors.toStdString();
    const QString first = readText(log);
    EXPECT_TRUE(first.contains(qs("winetricks arguments: -q corefonts vcrun2019"))) << first.toStdString();
    EXPECT_TRUE(first.contains(qs("prefix: ") + wrapper + qs("/Contents/Resources")));
    EXPECT_TRUE(first.contains(qs("hello from wine")));
    EXPECT_TRUE(first.contains(qs("winetricks ended with status 0")));

    const LauncherRun failed = runLauncher(wrapper, {qs("WSS-winetricks"), qs("fail")});
    EXPECT_EQ(failed.exitCode, 5);
    const QString second = readText(log);
    EXPECT_TRUE(second.startsWith(first)) << "earlier runs stay in the log";
    EXPECT_TRUE(second.contains(qs("winetricks arguments: -q fail")));
    EXPECT_TRUE(second.contains(qs("winetricks ended with status 5")));

    // A copy whose unattended switch is turned off runs with its dialogs.
    ASSERT_TRUE(writeScript(script, "#!/bin/sh\n" + declarations +
                                    "# --no-isolate) WINETRICKS_OPT_SHAREDPREFIX=1 ;;\n"
                                    "echo \"winetricks arguments: $*\"\n"));
    const LauncherRun attended = runLauncher(wrapper, {qs("WSS-winetricks"), qs("corefonts")});
    EXPECT_EQ(attended.exitCode, 0) << attended.errors.toStdString();
    const QString withDialogs = readText(log).mid(second.size());
    EXPECT_TRUE(withDialogs.contains(qs("winetricks arguments: corefonts\n"))) << withDialogs.toStdString();
    const QString beforeMissing = readText(log);

    ASSERT_TRUE(QFile::remove(script));
    const LauncherRun missing = runLauncher(wrapper, {qs("WSS-winetricks"), qs("corefonts")});
    EXPECT_NE(missing.exitCode, 0);
    EXPECT_FALSE(missing.errors.isEmpty());
    const QString third = readText(log);
    EXPECT_TRUE(third.startsWith(beforeMissing));
    EXPECT_TRUE(third.mid(beforeMissing.size()).contains(qs("no winetricks script"))) << third.toStdString();
}

TEST_F(LauncherWithPrefix, OnlyTheVerbsTheRealScriptDeclaresReachIt)
{
    const QByteArray debian = readBytes(qs("/usr/bin/winetricks"));
    if (debian.isEmpty())
        GTEST_SKIP() << "Debian's winetricks package isn't installed (scripts/install-deps installs it)";
    ASSERT_TRUE(writePlist(wrapper, {}));
    ASSERT_TRUE(writeScript(wrapper + qs("/Contents/Resources/winetricks"), debian));
    // The user's own prefix, where winetricks keeps the prefixes it makes.
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    ASSERT_FALSE(dataHome.isEmpty());
    const QString steam = dataHome + qs("/wineprefixes/steam");
    ASSERT_TRUE(QDir().mkpath(dataHome + qs("/wineprefixes")));
    ASSERT_TRUE(WineFixture::copyPrefixTo(steam));
    const QString log = wrapper + qs("/Contents/Resources/Logs/Winetricks.log");

    struct Case { QStringList arguments; const char *refused; };
    const Case cases[] = {
        {{qs("prefix=steam"), qs("annihilate")}, "prefix=steam, annihilate"},
        {{qs("prefix=.."), qs("win7")}, "prefix=.."},
        {{qs("winxp"), qs("annihilate")}, "annihilate"},
        {{qs("shell")}, "shell"},
        {{qs("folder")}, "folder"},
        {{qs("list-all")}, "list-all"},
        {{qs("--self-update")}, "--self-update"},
        {{qs("-q"), qs("winxp")}, "-q"},
        {{qs("settings")}, "settings"},
        {{qs("WINXP")}, "WINXP"},
        {{qs("vd=1920x1080")}, "vd=1920x1080"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        QFile::remove(log);
        const LauncherRun run = runLauncher(wrapper, QStringList{qs("WSS-winetricks")} + c.arguments);
        EXPECT_EQ(run.exitCode, 1);
        const QString message =
            qs("These words aren't verbs of the wrapper's winetricks script, so nothing was run: ") + qs(c.refused);
        EXPECT_TRUE(run.errors.contains(message)) << run.errors.toStdString();
        const QString written = readText(log);
        EXPECT_TRUE(written.contains(message)) << written.toStdString();
        EXPECT_FALSE(written.contains(qs("winetricks ended"))) << written.toStdString();
        EXPECT_TRUE(QFileInfo(steam + qs("/system.reg")).isFile()) << "the user's prefix is still there";
        EXPECT_FALSE(QFileInfo::exists(dataHome + qs("/system.reg")));
    }
}

TEST_F(LauncherWithPrefix, OpensWinesToolsAndBootsThePrefix)
{
    ASSERT_TRUE(writePlist(wrapper, {}));
    struct Case { const char *flag; const char *run; };
    const Case cases[] = {
        {"WSS-taskmgr", "Run: wine taskmgr"},
        {"WSS-cmd", "Run: wine wineconsole cmd"},
        {"WSS-regedit", "Run: wine regedit"},
        {"WSS-winecfg", "Run: wine winecfg"},
        {"WSS-InstallICE", "Run: wine wineboot --update"},
        {"WSS-wineboot", "Run: wine wineboot\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flag);
        // Without a display the tools can't open their windows; they still
        // start in the prefix and end.
        const LauncherRun run = runLauncher(wrapper, {qs(c.flag)});
        EXPECT_FALSE(run.crashed);
        EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
        const QString log = lastRunLog(wrapper);
        EXPECT_TRUE(log.contains(qs(c.flag)));
        EXPECT_TRUE(log.contains(qs(c.run))) << log.toStdString();
        EXPECT_TRUE(log.contains(qs("Ended with status 0")));
    }
    EXPECT_TRUE(QFileInfo(wrapper + qs("/Contents/Resources/system.reg")).isFile());
}

TEST_F(LauncherWithPrefix, UsesTheWrappersOwnEngineOnlyWhenItRunsHere)
{
    ASSERT_TRUE(writePlist(wrapper, {{qs("Program Name and Path"), qs("/Program Files/Game/writefile.exe")},
                                     {qs("Program Flags"), qs("C:\\out\\engine.txt")}}));
    const QString bundle = wrapper + qs("/Contents/Frameworks/wswine.bundle");
    const QString calls = folder + qs("/engine-calls.txt");
    const QByteArray systemWine = WineLocator::systemWine().toUtf8();
    const QByteArray systemWineserver = WineLocator::systemWineserver().toUtf8();
    // An engine built for this system: it answers like Wine and runs programs.
    const QByteArray engine = "#!/bin/sh\necho \"$*\" >> '" + calls.toUtf8() + "'\nexec '" + systemWine + "' \"$@\"\n";
    const QByteArray plainAnswer = "#!/bin/sh\nif [ \"$1\" = --version ]; then echo wine-8.0; exit 0; fi\n"
                                   "echo \"$*\" >> '" + calls.toUtf8() + "'\nexec '" + systemWine + "' \"$@\"\n";
    // The start of a Mac program, which this system can't run.
    const QByteArray macProgram = QByteArray::fromHex("cffaedfe07000001030000000200000010000000");

    const bool system64Bit = WineLocator::systemWine().endsWith(qs("64"));

    struct Case { const char *name; QByteArray wine; QByteArray versionFile; bool usesBundle; QString versionAfter; };
    const Case cases[] = {
        {"runnable, answering like Debian", engine, {}, true, systemEngineName(false)},
        {"runnable, answering a version", plainAnswer, {}, true, QString()},
        {"not runnable here", macProgram, {}, false, systemEngineName(system64Bit)},
        {"not runnable, with its own name", macProgram, "WS11WineCX64Bit19.0.1\n", false, qs("WS11WineCX64Bit19.0.1")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(bundle).removeRecursively();
        QFile::remove(calls);
        ASSERT_TRUE(writeScript(bundle + qs("/bin/wine"), c.wine));
        ASSERT_TRUE(writeScript(bundle + qs("/bin/wineserver"),
                                c.usesBundle ? "#!/bin/sh\nexec '" + systemWineserver + "' \"$@\"\n" : c.wine));
        if (!c.versionFile.isEmpty()) {
            ASSERT_TRUE(writeBytes(bundle + qs("/version"), c.versionFile));
        }
        QFile::remove(driveC(wrapper) + qs("/out/engine.txt"));

        const LauncherRun run = runLauncher(wrapper, {});
        EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
        EXPECT_TRUE(QFileInfo(driveC(wrapper) + qs("/out/engine.txt")).isFile());
        const QString log = lastRunLog(wrapper);
        const QString engineLine = qs("Engine: ") + (c.usesBundle ? bundle + qs("/bin/wine") : WineLocator::systemWine());
        EXPECT_TRUE(log.contains(engineLine)) << log.toStdString();
        EXPECT_EQ(readText(calls).contains(qs("writefile.exe")), c.usesBundle);
        // What engine detection will read: a version file only where the
        // engine's own answer doesn't do.
        EXPECT_EQ(readText(bundle + qs("/version")).trimmed(), c.versionAfter);
    }
}

TEST_F(LauncherWithPrefix, WaitsForTheProgramToEnd)
{
    ASSERT_TRUE(writePlist(wrapper, {}));
    const QString waiter = driveC(wrapper) + qs("/Program Files/Game/waiter.exe");
    ASSERT_TRUE(QFile::copy(winProgram("waiter.exe"), waiter));
    const QString started = driveC(wrapper) + qs("/started.txt");
    const QString go = driveC(wrapper) + qs("/go.txt");

    QProcess launcher;
    launcher.setProgram(wrapper + qs("/Contents/MacOS/WineskinLauncher"));
    launcher.setArguments({waiter, qs("C:\\go.txt"), qs("600"), qs("C:\\started.txt")});
    launcher.setProcessChannelMode(QProcess::MergedChannels);
    launcher.start();
    ASSERT_TRUE(launcher.waitForStarted(-1));
    // Generous bounds that only keep a broken run from hanging the test.
    ASSERT_TRUE(processEventsUntil([&] { return QFileInfo::exists(started); }, 120000));
    EXPECT_EQ(launcher.state(), QProcess::Running);
    ASSERT_TRUE(writeBytes(go, "go\n"));
    ASSERT_TRUE(launcher.waitForFinished(120000));
    EXPECT_EQ(launcher.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(launcher.readAll()).contains(qs("waiter: found C:\\go.txt")));

    // Without its file, the waiter gives up when its time is up.
    const LauncherRun timedOut = runLauncher(wrapper, {waiter, qs("C:\\never.txt"), qs("1")});
    EXPECT_EQ(timedOut.exitCode, 1);
    EXPECT_TRUE(timedOut.output.contains(qs("waiter: timed out")));
}
