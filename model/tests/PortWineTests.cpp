// The port handle against the real launcher and the real Wine.
#include "model/DesktopShortcutHarvest.h"
#include "model/NSPathUtilities.h"
#include "model/NSPortManager.h"
#include "model/NSWorkspaceWineskin.h"
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"
#include "platform/SystemPaths.h"

#include "tests/support/ShellLinkWriter.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WineFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

const QString kWinPrograms = QStringLiteral(MG_WINPROGRAMS_DIR);

QString makePort(const QString &folder, const QString &name, const QVariantMap &extraPlist = {})
{
    const QString wrapper = WineFixture::makeWrapperWithPrefix(folder, name);
    if (wrapper.isEmpty())
        return {};
    QFile::copy(QStringLiteral(MG_WINESKIN_LAUNCHER), wrapper + QStringLiteral("/Contents/MacOS/WineskinLauncher"));
    QVariantMap plist{{QStringLiteral("CFBundleVersion"), QStringLiteral("Wineskin 2.9.1")},
                      {QStringLiteral("CFBundleIconFile"), QStringLiteral("Wineskin")}};
    for (auto it = extraPlist.cbegin(); it != extraPlist.cend(); ++it)
        plist.insert(it.key(), it.value());
    EXPECT_TRUE(PropertyList::writeToFile(wrapper + QStringLiteral("/Contents/Info.plist"), plist));
    for (const char *program : {"writefile.exe", "waiter.exe", "makeshortcut.exe"})
        QFile::copy(kWinPrograms + QLatin1Char('/') + QString::fromLatin1(program),
                    wrapper + QStringLiteral("/Contents/Resources/drive_c/") + QString::fromLatin1(program));
    return wrapper;
}

QStringList lines(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList();
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// The Desktop folder of the prefix's own user (not "Public").
QString userDesktopInPrefix(const QString &wrapper)
{
    const QString users = wrapper + QStringLiteral("/Contents/Resources/drive_c/users");
    for (const QString &user : entriesOf(users)) {
        if (user != QStringLiteral("Public"))
            return users + QLatin1Char('/') + user + QStringLiteral("/Desktop");
    }
    return {};
}

class PortWineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString reason;
        if (!WineFixture::available(&reason))
            GTEST_SKIP() << qPrintable(reason);
        folder = TestEnvironment::makeScratchFolder(QStringLiteral("portwine"));
    }
    QString folder;
};

}

TEST_F(PortWineTest, AProgramWithFlagsRunsThroughANumberedBatchFileThatGoesAway)
{
    const QString wrapper = makePort(folder, QStringLiteral("Flags"));
    ASSERT_FALSE(wrapper.isEmpty());
    const QString driveC = wrapper + QStringLiteral("/Contents/Resources/drive_c/");
    ASSERT_TRUE(AtomicFile::writeData(driveC + QStringLiteral("marrowgateTemp0.bat"), "rem\r\n"));
    ASSERT_TRUE(AtomicFile::writeData(driveC + QStringLiteral("marrowgateTemp1.bat"), "rem\r\n"));

    auto handle = NSPortManager::managerForPortAtPath(wrapper);
    [[maybe_unused]] const Outcome<QString> withFlags
        = handle->launcherRun().runEXE(driveC + QStringLiteral("writefile.exe"), QStringLiteral("C:\\flags.txt -w \"two words\" 50%"), false);

    const QStringList written = lines(driveC + QStringLiteral("flags.txt"));
    EXPECT_TRUE(written.contains(QStringLiteral("arg=-w"))) << qPrintable(written.join(QLatin1Char('|')));
    EXPECT_TRUE(written.contains(QStringLiteral("arg=two words")));
    EXPECT_TRUE(written.contains(QStringLiteral("arg=50%")));
    EXPECT_FALSE(QFile::exists(driveC + QStringLiteral("marrowgateTemp2.bat")));
    EXPECT_TRUE(QFile::exists(driveC + QStringLiteral("marrowgateTemp0.bat")));
    EXPECT_TRUE(QFile::exists(driveC + QStringLiteral("marrowgateTemp1.bat")));

    // Without flags the program runs by its own path.
    [[maybe_unused]] const Outcome<QString> withoutFlags = handle->launcherRun().runEXE(QStringLiteral("C:/writefile.exe"), std::nullopt, false);
    EXPECT_FALSE(lines(driveC + QStringLiteral("writefile.txt")).isEmpty());
}

TEST_F(PortWineTest, AProgramRunsInItsOwnFolderWithOrWithoutFlagsWhateverTheFolderIsCalled)
{
    const QString wrapper = makePort(folder, QStringLiteral("Folders"));
    ASSERT_FALSE(wrapper.isEmpty());
    const QString driveC = wrapper + QStringLiteral("/Contents/Resources/drive_c/");
    auto handle = NSPortManager::managerForPortAtPath(wrapper);

    struct Case { QString folder; bool givenAsHostPath; };
    const Case cases[] = {
        {QStringLiteral("Program Files/Game"), true},
        {QStringLiteral("Jeu été"), true},
        {QStringLiteral("ゲーム/Jeu été"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        ASSERT_TRUE(QDir().mkpath(driveC + c.folder));
        ASSERT_TRUE(QFile::copy(kWinPrograms + QStringLiteral("/writefile.exe"), driveC + c.folder + QStringLiteral("/writefile.exe")));
        const QString windowsFolder = QStringLiteral("C:\\") + QString(c.folder).replace(QLatin1Char('/'), QLatin1Char('\\'));
        const QString program = c.givenAsHostPath ? driveC + c.folder + QStringLiteral("/writefile.exe")
                                                  : QStringLiteral("C:/") + c.folder + QStringLiteral("/writefile.exe");

        [[maybe_unused]] const Outcome<QString> flagged
            = handle->launcherRun().runEXE(program, QStringLiteral("C:\\out\\flags.txt -w \"déjà vu\""), false);
        const QStringList withFlags = lines(driveC + QStringLiteral("out/flags.txt"));
        EXPECT_TRUE(withFlags.contains(QStringLiteral("cwd=") + windowsFolder)) << qPrintable(withFlags.join(QLatin1Char('|')));
        EXPECT_TRUE(withFlags.contains(QStringLiteral("arg=-w")));
        EXPECT_TRUE(withFlags.contains(QStringLiteral("arg=déjà vu")));
        EXPECT_FALSE(QFile::exists(driveC + QStringLiteral("marrowgateTemp0.bat")));

        // Without flags it writes its file into its working folder.
        [[maybe_unused]] const Outcome<QString> unflagged = handle->launcherRun().runEXE(program, std::nullopt, false);
        const QStringList withoutFlags = lines(driveC + c.folder + QStringLiteral("/writefile.txt"));
        EXPECT_TRUE(withoutFlags.contains(QStringLiteral("cwd=") + windowsFolder)) << qPrintable(withoutFlags.join(QLatin1Char('|')));
        QFile::remove(driveC + QStringLiteral("out/flags.txt"));
    }

    // A program that isn't there: the run says it couldn't start.
    const QString output = handle->launcherRun().runEXE(QStringLiteral("C:/Jeu été/absent.exe"), QStringLiteral("-w"), false).value();
    EXPECT_TRUE(output.contains(QStringLiteral("C:\\Jeu été\\absent.exe"))) << qPrintable(output);
}

TEST_F(PortWineTest, AForcedLogRunAnswersTheLogAndDropsDebugMode)
{
    const QString wrapper = makePort(folder, QStringLiteral("Log"), {{QStringLiteral("Debug Mode"), 0}});
    ASSERT_FALSE(wrapper.isEmpty());
    auto handle = NSPortManager::managerForPortAtPath(wrapper);
    const QString answer = handle->launcherRun().runWithArguments({QStringLiteral("WSS-wineboot")}, true).value();
    const QString log = wrapper + QStringLiteral("/Contents/Resources/Logs/LastRunWine.log");
    ASSERT_TRUE(QFile::exists(log));
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(answer, QString::fromLatin1(file.readAll()));
    EXPECT_FALSE(PropertyList::readDictionaryFromFile(wrapper + QStringLiteral("/Contents/Info.plist"))->contains(QStringLiteral("Debug Mode")));
}

TEST_F(PortWineTest, RegistriesProgramFilesAndCompletedPaths)
{
    const QString wrapper = makePort(folder, QStringLiteral("Registry"));
    ASSERT_FALSE(wrapper.isEmpty());
    auto handle = NSPortManager::managerForPortAtPath(wrapper);
    ASSERT_TRUE(handle->prefix().userRegistry());
    ASSERT_TRUE(handle->prefix().systemRegistry());
    EXPECT_EQ(handle->prefix().programFilesPathFor64bitsApplication(true), QStringLiteral("C:/Program Files"));
    EXPECT_EQ(handle->prefix().programFilesPathFor64bitsApplication(false), QStringLiteral("C:/Program Files (x86)"));

    const QString game = wrapper + QStringLiteral("/Contents/Resources/drive_c/Program Files (x86)/Game/game.exe");
    QDir().mkpath(QFileInfo(game).absolutePath());
    ASSERT_TRUE(AtomicFile::writeData(game, "MZ"));
    EXPECT_EQ(handle->prefix().completeWindowsPath(QStringLiteral("%ProgramFiles%/Game/game.exe")), QStringLiteral("C:/Program Files (x86)/Game/game.exe"));
    EXPECT_EQ(handle->prefix().completeWindowsPath(QStringLiteral("C:\\Program*\\Game\\*.exe")), QStringLiteral("C:/Program Files (x86)/Game/game.exe"));
    EXPECT_TRUE(handle->prefix().completeWindowsPath(QStringLiteral("C:/Nowhere/x.exe")).isNull());

    QImage icon(64, 64, QImage::Format_ARGB32);
    icon.fill(Qt::blue);
    EXPECT_TRUE(handle->icon().setIconWithImage(icon));
    EXPECT_TRUE(QFile::exists(wrapper + QStringLiteral("/Contents/Resources/Wineskin.icns")));
}

TEST_F(PortWineTest, StoppingOneWrapperLeavesTheOtherRunning)
{
    const QString first = makePort(folder, QStringLiteral("First"));
    const QString second = makePort(folder, QStringLiteral("First Two"));
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());

    auto start = [](const QString &wrapper, QProcess &process) {
        const QString driveC = wrapper + QStringLiteral("/Contents/Resources/drive_c/");
        process.start(wrapper + QStringLiteral("/Contents/MacOS/WineskinLauncher"),
                      {driveC + QStringLiteral("waiter.exe"), QStringLiteral("C:\\stop.txt"), QStringLiteral("120"), QStringLiteral("C:\\started.txt")});
        return driveC;
    };
    QProcess firstRun;
    QProcess secondRun;
    const QString firstC = start(first, firstRun);
    const QString secondC = start(second, secondRun);
    ASSERT_TRUE(processEventsUntil([&] { return QFile::exists(firstC + QStringLiteral("started.txt")) && QFile::exists(secondC + QStringLiteral("started.txt")); }, 120000));

    EXPECT_TRUE(NSWorkspaceWineskin::isApplicationRunning(first));
    EXPECT_TRUE(NSWorkspaceWineskin::isApplicationRunning(second));
    ASSERT_TRUE(NSWorkspaceWineskin::terminateAllWineskinProcessesForWrapper(first));
    EXPECT_TRUE(firstRun.waitForFinished(30000));
    EXPECT_TRUE(processEventsUntil([&] { return !NSWorkspaceWineskin::isApplicationRunning(first); }, 30000));
    EXPECT_EQ(secondRun.state(), QProcess::Running);
    EXPECT_TRUE(NSWorkspaceWineskin::isApplicationRunning(second));

    // The second ends by itself once told to.
    ASSERT_TRUE(AtomicFile::writeData(secondC + QStringLiteral("stop.txt"), "stop"));
    EXPECT_TRUE(secondRun.waitForFinished(60000));
    EXPECT_EQ(secondRun.exitCode(), 0);
}

TEST_F(PortWineTest, AnInstallersDesktopShortcutBecomesTheRunPathAndLeavesTheDesktop)
{
    const QString wrapper = makePort(folder, QStringLiteral("Installer"));
    ASSERT_FALSE(wrapper.isEmpty());
    const QString driveC = wrapper + QStringLiteral("/Contents/Resources/drive_c/");
    const QString desktop = SystemPaths::desktopFolder();
    // Wine put the prefix's Desktop where the user's is; there the shortcuts land.
    ASSERT_EQ(QFileInfo(userDesktopInPrefix(wrapper)).symLinkTarget(), desktop);
    ASSERT_TRUE(AtomicFile::writeData(desktop + QStringLiteral("/Mine.desktop"), "[Desktop Entry]\nExec=true\n"));
    const QStringList before = entriesOf(desktop);

    // The stand-in installer copies itself to Program Files and puts a
    // shortcut to it on the Desktop, the way an installer does.
    auto handle = NSPortManager::managerForPortAtPath(wrapper);
    const QStringList runPaths = handle->launcherRun().runEXEInstaller(driveC + QStringLiteral("makeshortcut.exe"), std::nullopt, true).value();
    EXPECT_EQ(runPaths, QStringList{QStringLiteral("\"C:\\Program Files\\Shortcut Test\\game.exe\" -windowed")});
    EXPECT_TRUE(QFile::exists(driveC + QStringLiteral("Program Files/Shortcut Test/game.exe")));
    EXPECT_EQ(entriesOf(desktop), before) << "the shortcut and its menu entry are gone, the user's own file stays";
    EXPECT_EQ(PropertyList::readDictionaryFromFile(wrapper + QStringLiteral("/Contents/Info.plist"))
                  ->value(QStringLiteral("force Installer to normal windows")),
              QVariant(1));
    // A number, as the wrapper's own settings application reads it.
    EXPECT_EQ(PropertyList::readDictionaryFromFile(wrapper + QStringLiteral("/Contents/Info.plist"))
                  ->value(QStringLiteral("force Installer to normal windows")).typeId(),
              QMetaType::Int);
    QFile::remove(desktop + QStringLiteral("/Mine.desktop"));
}

TEST_F(PortWineTest, ShortcutsTheShellSavesKeepTheirArgumentsAndMeetTheirMenuEntriesAsOneRunPath)
{
    const QString wrapper = makePort(folder, QStringLiteral("Links"));
    ASSERT_FALSE(wrapper.isEmpty());
    const QString prefix = wrapper + QStringLiteral("/Contents/Resources");
    const QString driveC = prefix + QStringLiteral("/drive_c/");
    const QStringList arguments = ShellLinkWriter::argumentsOfTellingLengths();

    // Saved through IShellLinkW on the Desktop as an installer saves them,
    // each with its description, working folder and icon; Wine writes a menu
    // entry beside each that runs the same program with the same arguments.
    QStringList expected;
    auto handle = NSPortManager::managerForPortAtPath(wrapper);
    const auto paths = DesktopShortcutHarvest::removeUselessDesktopFilesCreatedOnBlock(
        [&] {
            for (qsizetype i = 0; i < arguments.size(); ++i) {
                const QString gameFolder = QStringLiteral("Spiele/Größe %1").arg(i);
                QDir().mkpath(driveC + gameFolder);
                ASSERT_TRUE(QFile::copy(driveC + QStringLiteral("makeshortcut.exe"), driveC + gameFolder + QStringLiteral("/spiel.exe")));
                const QString windowsFolder = QStringLiteral("C:\\") + QString(gameFolder).replace(QLatin1Char('/'), QLatin1Char('\\'));
                const QString program = windowsFolder + QStringLiteral("\\spiel.exe");
                QString output;
                EXPECT_TRUE(WineFixture::runInPrefix(prefix,
                                                     {QStringLiteral("C:\\makeshortcut.exe"), QStringLiteral("desktop:Größe %1").arg(i),
                                                      program, arguments.at(i), windowsFolder, QStringLiteral("Spiel %1").arg(i), program},
                                                     &output))
                    << qPrintable(output);
                expected.append(QStringLiteral("\"%1\" %2").arg(program, arguments.at(i)));
                EXPECT_TRUE(QFile::exists(SystemPaths::desktopFolder() + QStringLiteral("/Größe %1.desktop").arg(i)));
                EXPECT_TRUE(QFile::exists(SystemPaths::desktopFolder() + QStringLiteral("/Größe %1.lnk").arg(i)));
            }
        },
        wrapper);
    ASSERT_TRUE(paths);
    EXPECT_EQ(paths->join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
}

TEST_F(PortWineTest, ASharedDesktopShortcutIsFoundInThePrefixWhereItStays)
{
    const QString wrapper = makePort(folder, QStringLiteral("Shared"));
    ASSERT_FALSE(wrapper.isEmpty());
    const QString driveC = wrapper + QStringLiteral("/Contents/Resources/drive_c/");
    const QString game = driveC + QStringLiteral("Program Files/Shortcut Test/game.exe");
    QDir().mkpath(QFileInfo(game).absolutePath());
    ASSERT_TRUE(QFile::copy(driveC + QStringLiteral("makeshortcut.exe"), game));
    const QStringList before = entriesOf(SystemPaths::desktopFolder());

    // The shared Desktop stays inside the prefix, and a port's Wine writes no
    // menu entry for it on the user's Desktop: its shortcut is read there.
    auto handle = NSPortManager::managerForPortAtPath(wrapper);
    const QStringList runPaths = handle->launcherRun().runEXEInstaller(
        QStringLiteral("C:/makeshortcut.exe"),
        QStringLiteral("commondesktop:Shared \"C:\\Program Files\\Shortcut Test\\game.exe\" -fast \"C:\\Program Files\\Shortcut Test\""),
        false).value();
    EXPECT_EQ(runPaths, QStringList{QStringLiteral("\"C:\\Program Files\\Shortcut Test\\game.exe\" -fast")});
    EXPECT_EQ(entriesOf(SystemPaths::desktopFolder()), before);
    EXPECT_TRUE(QFile::exists(driveC + QStringLiteral("users/Public/Desktop/Shared.lnk"))) << "the prefix's own shortcut stays";
}
