#include "platform/launcher/BatchLine.h"
#include "platform/launcher/GraphicsDriverSetting.h"
#include "platform/launcher/PrefixTemplate.h"
#include "platform/launcher/WineskinLauncher.h"
#include "platform/launcher/WrapperDrives.h"
#include "platform/launcher/WrapperEngine.h"

#include "tests/support/TestEnvironment.h"
#include "tests/support/TestStrings.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <ostream>

// Failures show texts as texts.
inline void PrintTo(const QString &text, std::ostream *stream)
{
    *stream << '"' << text.toStdString() << '"';
}

namespace {

const QByteArray kUserReg = QByteArrayLiteral(
    "WINE REGISTRY Version 2\n"
    ";; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n"
    "\n"
    "#arch=win64\n"
    "\n"
    "[Software\\\\Wine\\\\Drivers] 1700000000\n"
    "#time=1da0000000000000\n"
    "\"Graphics\"=\"mac\"\n"
    "\n"
    "[Software\\\\Wine\\\\Fonts] 1700000000\n"
    "#time=1da0000000000000\n"
    "\"LogPixels\"=dword:00000060\n");

}

TEST(GraphicsDriverSetting, ReplacesTheEntryOfTheDriversSectionOnly)
{
    ASSERT_EQ(GraphicsDriverSetting::entryLine(kUserReg), QByteArray("\"Graphics\"=\"mac\""));
    const QByteArray forced = GraphicsDriverSetting::withEntryLine(kUserReg, GraphicsDriverSetting::x11Line());
    EXPECT_EQ(GraphicsDriverSetting::entryLine(forced), QByteArray("\"Graphics\"=\"x11\""));
    QByteArray expected = kUserReg;
    expected.replace("\"Graphics\"=\"mac\"", "\"Graphics\"=\"x11\"");
    EXPECT_EQ(forced, expected);
    // And back again, byte for byte.
    EXPECT_EQ(GraphicsDriverSetting::withEntryLine(forced, QByteArray("\"Graphics\"=\"mac\"")), kUserReg);
}

TEST(GraphicsDriverSetting, AddsAndRemovesTheEntryWhereTheWrapperHadNone)
{
    QByteArray withoutEntry = kUserReg;
    withoutEntry.replace("\"Graphics\"=\"mac\"\n", "");
    QByteArray withoutSection = kUserReg;
    withoutSection.replace("[Software\\\\Wine\\\\Drivers] 1700000000\n#time=1da0000000000000\n\"Graphics\"=\"mac\"\n\n", "");

    for (const QByteArray &text : {withoutEntry, withoutSection}) {
        EXPECT_FALSE(GraphicsDriverSetting::entryLine(text).has_value());
        const QByteArray forced = GraphicsDriverSetting::withEntryLine(text, GraphicsDriverSetting::x11Line());
        EXPECT_EQ(GraphicsDriverSetting::entryLine(forced), GraphicsDriverSetting::x11Line());
        // The Fonts section keeps its value.
        EXPECT_TRUE(forced.contains("[Software\\\\Wine\\\\Fonts] 1700000000\n#time=1da0000000000000\n\"LogPixels\"="));
        const QByteArray restored = GraphicsDriverSetting::withEntryLine(forced, std::nullopt);
        EXPECT_FALSE(GraphicsDriverSetting::entryLine(restored).has_value());
    }
    // In an existing section the entry goes after the section's time line.
    EXPECT_TRUE(GraphicsDriverSetting::withEntryLine(withoutEntry, GraphicsDriverSetting::x11Line())
                    .contains("[Software\\\\Wine\\\\Drivers] 1700000000\n#time=1da0000000000000\n\"Graphics\"=\"x11\"\n"));
    EXPECT_EQ(GraphicsDriverSetting::withEntryLine(withoutEntry, std::nullopt), withoutEntry);
}

TEST(GraphicsDriverSetting, MatchesTheKeyWhateverItsCase)
{
    const QByteArray text = "[software\\\\wine\\\\drivers] 1\n\"graphics\"=\"mac\"\n";
    EXPECT_EQ(GraphicsDriverSetting::entryLine(text), QByteArray("\"graphics\"=\"mac\""));
    EXPECT_EQ(GraphicsDriverSetting::withEntryLine(text, GraphicsDriverSetting::x11Line()),
              QByteArray("[software\\\\wine\\\\drivers] 1\n\"Graphics\"=\"x11\"\n"));
}

TEST(GraphicsDriverSetting, RestoresTheFileUnlessTheRunChangedTheEntry)
{
    const QString folder = TestEnvironment::makeScratchFolder(qs("graphics"));
    const QString path = folder + qs("/user.reg");
    const auto write = [&](const QByteArray &text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    };
    const auto read = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    write(kUserReg);
    GraphicsDriverSetting setting;
    setting.forceX11(path);
    EXPECT_EQ(GraphicsDriverSetting::entryLine(read()), GraphicsDriverSetting::x11Line());
    EXPECT_TRUE(setting.restore());
    EXPECT_EQ(read(), kUserReg);

    // Something inside the run chose another driver: that choice stays.
    setting.forceX11(path);
    write(GraphicsDriverSetting::withEntryLine(read(), QByteArray("\"Graphics\"=\"null\"")));
    EXPECT_TRUE(setting.restore());
    EXPECT_EQ(GraphicsDriverSetting::entryLine(read()), QByteArray("\"Graphics\"=\"null\""));

    // No user.reg yet: nothing is written.
    GraphicsDriverSetting none;
    none.forceX11(folder + qs("/missing.reg"));
    EXPECT_TRUE(none.restore());
    EXPECT_FALSE(QFile::exists(folder + qs("/missing.reg")));
}

TEST(WrapperEngine, ReadsVersionAnswersAsEngineDetectionDoes)
{
    struct Case { const char *answer; bool parses; const char *name; const char *name64; };
    const Case cases[] = {
        {"wine-8.0", true, "WS11Wine8.0", "WS11Wine64Bit8.0"},
        {"wine-5.0-rc3", true, "WS11Wine5.0-rc3", "WS11Wine64Bit5.0-rc3"},
        {"wine-4.0.1 (Staging)", true, "WS11WineStaging4.0.1", "WS11WineStaging64Bit4.0.1"},
        {"wine-8.0 (Debian 8.0~repack-4)", false, "WS11Wine8.0", "WS11Wine64Bit8.0"},
        {"wine-7.0-1ubuntu1", false, "WS11Wine7.0-1", "WS11Wine64Bit7.0-1"},
        {"wine-", false, "", ""},
        {"8.0", false, "", ""},
        {"", false, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(WrapperEngine::versionAnswerParses(qs(c.answer)), c.parses);
        EXPECT_EQ(WrapperEngine::engineNameForAnswer(qs(c.answer), false), qs(c.name));
        EXPECT_EQ(WrapperEngine::engineNameForAnswer(qs(c.answer), true), qs(c.name64));
        if (*c.name) {
            EXPECT_TRUE(WrapperEngine::isEngineName(qs(c.name64)));
        }
    }
    EXPECT_TRUE(WrapperEngine::isEngineName(qs("WS11WineCX64Bit19.0.1")));
    EXPECT_FALSE(WrapperEngine::isEngineName(qs("MyEngine")));
    EXPECT_FALSE(WrapperEngine::isEngineName(qs("wine-8.0")));
}

TEST(WrapperDrives, MapsWindowsPathsThroughTheDriveLinks)
{
    const QString prefix = TestEnvironment::makeScratchFolder(qs("drives"));
    const QString outside = TestEnvironment::makeScratchFolder(qs("drive-d"));
    ASSERT_TRUE(QDir().mkpath(prefix + qs("/dosdevices")));
    ASSERT_TRUE(QDir().mkpath(prefix + qs("/drive_c/Program Files/Game")));
    ASSERT_TRUE(QFile::link(qs("../drive_c"), prefix + qs("/dosdevices/c:")));
    ASSERT_TRUE(QFile::link(outside, prefix + qs("/dosdevices/d:")));
    ASSERT_TRUE(QFile::link(qs("/"), prefix + qs("/dosdevices/z:")));
    ASSERT_TRUE(QFile::link(qs("/nonexistent/folder"), prefix + qs("/dosdevices/e:")));
    const QString driveC = QDir(prefix + qs("/drive_c")).canonicalPath();
    const QString driveD = QDir(outside).canonicalPath();

    const WrapperDrives drives(prefix);
    EXPECT_EQ(drives.hostFolderForDrive(QLatin1Char('C')), driveC);
    EXPECT_EQ(drives.hostFolderForDrive(QLatin1Char('z')), qs("/"));
    EXPECT_TRUE(drives.hostFolderForDrive(QLatin1Char('e')).isEmpty()); // dangling
    EXPECT_TRUE(drives.hostFolderForDrive(QLatin1Char('q')).isEmpty());

    struct Case { QString windows; QString host; };
    const Case toHost[] = {
        {qs("C:\\Program Files\\Game\\game.exe"), driveC + qs("/Program Files/Game/game.exe")},
        {qs("c:/Program Files//Game/game.exe"), driveC + qs("/Program Files/Game/game.exe")},
        {qs("D:\\setup.exe"), driveD + qs("/setup.exe")},
        {qs("Z:\\usr\\bin\\env"), qs("/usr/bin/env")},
        {qs("C:"), driveC},
        {qs("E:\\x.exe"), QString()},
        {qs("Q:\\x.exe"), QString()},
        {qs("/Program Files/x.exe"), QString()},
    };
    for (const Case &c : toHost)
        EXPECT_EQ(drives.hostPathForWindowsPath(c.windows), c.host) << c.windows.toStdString();

    const Case toWindows[] = {
        {qs("C:\\Program Files\\Game"), driveC + qs("/Program Files/Game")},
        {qs("C:\\Program Files\\Game\\new.exe"), driveC + qs("/Program Files/Game/new.exe")},
        {qs("D:\\"), driveD},
        {qs("Z:\\usr\\bin"), qs("/usr/bin")},
    };
    for (const Case &c : toWindows)
        EXPECT_EQ(drives.windowsPathForHostPath(c.host), c.windows) << c.host.toStdString();
}

TEST(WineskinLauncher, FindsItsWrapperTwoFoldersAboveItself)
{
    EXPECT_EQ(WineskinLauncher::wrapperPathForExecutable(qs("/games/My Game.app/Contents/MacOS/WineskinLauncher")),
              qs("/games/My Game.app"));
}

TEST(BatchLine, AStartLineReadsBackAsTheProgramAndFlagsItWasWrittenWith)
{
    struct Case { const char *program, *flags, *line; };
    const Case cases[] = {
        {"C:\\Program Files\\Game\\game.exe", "-w \"x y\"", "start \"\" \"C:\\Program Files\\Game\\game.exe\" -w \"x y\""},
        {"C:\\Game\\game.exe", "", "start \"\" \"C:\\Game\\game.exe\" "},
        {"C:\\100%\\game.exe", "50% a&b \"c|d\"", "start \"\" \"C:\\100%%\\game.exe\" 50%% a^&b \"c|d\""},
        {"C:\\Jeu été\\ゲーム\\game.exe", "-nom \"déjà vu\"", "start \"\" \"C:\\Jeu été\\ゲーム\\game.exe\" -nom \"déjà vu\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.program);
        const auto line = BatchLine::startLine(qs(c.program), qs(c.flags));
        ASSERT_TRUE(line);
        EXPECT_EQ(*line, qs(c.line));
        // The file holds the line in UTF-8, so every folder name keeps its characters.
        const QByteArray bytes = BatchLine::fileContents(*line);
        EXPECT_EQ(bytes, QByteArray(c.line) + "\r\n");
        EXPECT_EQ(BatchLine::programAndFlagsOfStartLine(BatchLine::textOfFile(bytes)), (std::pair{qs(c.program), qs(c.flags)}));
    }
    // Only the start line this system writes, one line of it, reads as one.
    for (const char *other : {"start \"C:\\game.exe\" -w", "\"C:\\game.exe\" -w", "start \"\" C:\\game.exe -w",
                              "start \"\" \"C:\\game.exe\" -w\r\ndel C:\\x", "start \"\" \"C:\\game.exe\""})
        EXPECT_FALSE(BatchLine::programAndFlagsOfStartLine(qs(other))) << other;
}

// A prefix's system.reg as Wine's first boot leaves it, in the parts that matter.
TEST(PrefixTemplate, ACopyDrawsTheMachineGuidAndTheDisplayAdaptersIdAnew)
{
    const QByteArray text = "WINE REGISTRY Version 2\n"
                            "[Software\\\\Microsoft\\\\Cryptography] 1798384946\n"
                            "#time=1dd96161427acaa\n"
                            "\"MachineGuid\"=\"1a19cba3-9c17-4308-8cd2-885813278d66\"\n"
                            "\n"
                            "[Software\\\\Microsoft\\\\Cryptography\\\\Other] 1798384946\n"
                            "\"MachineGuid\"=\"00000000-9c17-4308-8cd2-885813278d66\"\n"
                            "\n"
                            "[System\\\\CurrentControlSet\\\\Enum\\\\PCI\\\\VEN_0000\\\\Device Parameters] 1798384943\n"
                            "\"VideoID\"=\"{3e622511-5947-4a9c-a73c-54c4ed552375}\"\n";
    const QList<QByteArray> before = text.split('\n');
    const QList<QByteArray> after = PrefixTemplate::withFreshIdentifiers(text).split('\n');
    ASSERT_EQ(after.size(), before.size());
    const QRegularExpression guid(QStringLiteral("^\"MachineGuid\"=\"[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}\"$"));
    const QRegularExpression video(QStringLiteral("^\"VideoID\"=\"\\{[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}\\}\"$"));
    for (qsizetype i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(before[i].toStdString());
        if (i == 3) {
            EXPECT_NE(after[i], before[i]);
            EXPECT_TRUE(guid.match(QString::fromLatin1(after[i])).hasMatch()) << after[i].toStdString();
        } else if (i == 9) {
            EXPECT_NE(after[i], before[i]);
            EXPECT_TRUE(video.match(QString::fromLatin1(after[i])).hasMatch()) << after[i].toStdString();
        } else {
            EXPECT_EQ(after[i], before[i]);
        }
    }
    EXPECT_NE(PrefixTemplate::withFreshIdentifiers(text), PrefixTemplate::withFreshIdentifiers(text));
}
