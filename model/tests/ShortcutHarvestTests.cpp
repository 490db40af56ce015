// Shortcuts that appear on the user's Desktop become candidate run paths, and
// the user picks the new main program among them.
#include "model/DesktopShortcutHarvest.h"
#include "model/NSPortManager.h"
#include "platform/AtomicFile.h"
#include "platform/SystemPaths.h"

#include "tests/support/AlertRecorder.h"
#include "tests/support/ShellLinkWriter.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestStrings.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

QByteArray shortcutTo(const char *target)
{
    ShellLinkWriter writer;
    writer.localBasePath = qs(target);
    return writer.bytes();
}

class ShortcutHarvestTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        desktop = SystemPaths::homeFolder() + qs("/Desktop");
        QDir(desktop).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(desktop));
        ASSERT_EQ(SystemPaths::desktopFolder(), desktop);
        wrapper = TestEnvironment::makeScratchFolder(qs("harvest")) + qs("/Port.app");
        QDir().mkpath(wrapper + qs("/Contents/Resources/drive_c"));
        QDir().mkpath(wrapper + qs("/Contents/Resources/dosdevices"));
        QFile::link(qs("../drive_c"), wrapper + qs("/Contents/Resources/dosdevices/c:"));
        port = NSPortManager::managerForWrapperAtPath(wrapper);
    }
    void TearDown() override { QDir(desktop).removeRecursively(); }

    void put(const char *name, const QByteArray &bytes) { ASSERT_TRUE(AtomicFile::writeData(desktop + QLatin1Char('/') + qs(name), bytes)); }
    QStringList onDesktop() const { return QDir(desktop).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name); }

    QString desktop;
    QString wrapper;
    std::unique_ptr<NSPortManager> port;
};

} // namespace

TEST_F(ShortcutHarvestTest, OnlyShortcutsMadeDuringTheWorkAreHarvestedAndRemoved)
{
    put("Old.lnk", shortcutTo("C:\\Old\\old.exe"));
    put("notes before.txt", "mine");
    const auto paths = DesktopShortcutHarvest::removeUselessDesktopFilesCreatedOnBlock(
        [&] {
            put("Game.lnk", shortcutTo("C:\\Games\\Game\\game.exe"));
            put("Game (2).lnk", shortcutTo("C:\\Games\\Game\\game.exe"));
            put("Game.desktop", "[Desktop Entry]\nExec=env WINEPREFIX=\"/p\" wine C:\\\\\\\\Games\\\\\\\\Game\\\\\\\\game.exe\n");
            put("Editor.lnk", shortcutTo("C:\\Games\\Game\\editor.exe"));
            put("Readme.lnk", shortcutTo("C:\\Games\\Game\\readme.txt"));
            put("Broken.lnk", QByteArray("L\0\0\0\x01\x14\x02", 7));
            put("notes.txt", "a text file made meanwhile");
            ASSERT_TRUE(QDir().mkpath(desktop + qs("/Folder.lnk")));
        },
        wrapper);
    ASSERT_TRUE(paths);
    // One for the game, however many shortcuts lead to it; nothing for the
    // shortcuts whose program wasn't found.
    EXPECT_EQ(*paths, (QStringList{qs("\"C:\\Games\\Game\\editor.exe\" "), qs("\"C:\\Games\\Game\\game.exe\" ")}));
    EXPECT_EQ(onDesktop(), (QStringList{qs("Folder.lnk"), qs("Old.lnk"), qs("notes before.txt"), qs("notes.txt")}));
}

namespace {

// A word of a menu entry's command as Wine's menu builder escapes it.
QString escapedAsWineDoes(const QString &text)
{
    QString escaped;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\')) {
            escaped += qs("\\\\\\\\");
            continue;
        }
        if (qs(" \t\n\"'><~|&;$*?#()`").contains(c))
            escaped += qs("\\\\");
        escaped += c;
    }
    return escaped;
}

} // namespace

TEST_F(ShortcutHarvestTest, AShortcutAndItsMenuEntryWithTheSameProgramAndArgumentsAreOneRunPath)
{
    // As an installer under Wine leaves them: the shortcut with a description,
    // its working folder, arguments and icon, and Wine's menu entry for it.
    QStringList expected;
    const QStringList arguments = ShellLinkWriter::argumentsOfTellingLengths();
    const auto paths = DesktopShortcutHarvest::removeUselessDesktopFilesCreatedOnBlock(
        [&] {
            for (qsizetype i = 0; i < arguments.size(); ++i) {
                const QString folder = qs("C:\\Spiele\\Größe %1").arg(i);
                ShellLinkWriter link;
                link.targetIDList = true;
                link.countsTerminatingNul = true;
                link.localBasePath = folder + qs("\\game.exe");
                link.name = qs("Größe %1").arg(i);
                link.workingDirectory = folder;
                link.arguments = arguments.at(i);
                link.iconLocation = link.localBasePath;
                const QString name = qs("Game %1").arg(i);
                put(qPrintable(name + qs(".lnk")), link.bytes());
                put(qPrintable(name + qs(".desktop")),
                    "[Desktop Entry]\nName=" + name.toUtf8() + "\nExec=env WINEPREFIX=\"/p\" wine-stable "
                        + escapedAsWineDoes(link.localBasePath).toUtf8() + ' ' + escapedAsWineDoes(link.arguments).toUtf8()
                        + "\nType=Application\n");
                expected.append(qs("\"%1\" %2").arg(link.localBasePath, link.arguments));
            }
        },
        wrapper);
    ASSERT_TRUE(paths);
    EXPECT_EQ(*paths, expected);
    EXPECT_TRUE(onDesktop().isEmpty());
}

TEST_F(ShortcutHarvestTest, WithoutAPortTheNewShortcutsAreOnlyRemoved)
{
    const QStringList before = DesktopShortcutHarvest::desktopFolderBeforeExtraction();
    put("Game.lnk", shortcutTo("C:\\Games\\game.exe"));
    put("Game.appref-ms", "https://example.org/app.application#app.application");
    put("Game.url", "[InternetShortcut]\r\nURL=steam://rungameid/10\r\n");
    EXPECT_FALSE(DesktopShortcutHarvest::removeUselessFilesFromDesktopFolderReturningTheirPathsExcept(before, QString()));
    EXPECT_EQ(onDesktop(), QStringList{qs("Game.url")});

    // A Desktop that can't be listed gives nothing and removes nothing.
    QDir(desktop).removeRecursively();
    const auto none = DesktopShortcutHarvest::removeUselessFilesFromDesktopFolderReturningTheirPathsExcept({}, wrapper);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->isEmpty());
}

TEST(RunPathChoice, NoCandidatesOrOneAskNoMoreThanYesOrNo)
{
    AlertRecorder alerts;
    EXPECT_TRUE(DesktopShortcutHarvest::chooseNewMainExePathFromList({}).isNull());
    EXPECT_TRUE(alerts.requests.isEmpty());

    const QString only = qs("\"C:\\Games\\game.exe\" -w");
    alerts.rule = [](const QRXAlertRequest &) { return QRXAlertAnswer{ModalResponseSecondButton}; };
    EXPECT_TRUE(DesktopShortcutHarvest::chooseNewMainExePathFromList({only}).isNull());
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests[0].kind, QRXAlertRequest::Boolean);
    EXPECT_EQ(alerts.requests[0].alertType, int(AlertTypeWarning));
    EXPECT_EQ(alerts.requests[0].message, qs("The installed application produced a shortcut with the following path:\n\n"
                                             "\"C:\\Games\\game.exe\" -w\n\nDo you want to use it as your \"Run path\"?"));

    alerts.rule = {};
    EXPECT_EQ(DesktopShortcutHarvest::chooseNewMainExePathFromList({only}), only);
    EXPECT_EQ(alerts.requests.size(), 2);
}
