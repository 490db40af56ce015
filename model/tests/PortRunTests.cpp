#include "model/NSPortManager.h"
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"
#include "platform/launcher/BatchLine.h"

#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

TEST(PortRun, BatchLinesStartTheProgramAndNothingElse)
{
    struct Case { const char *path, *flags, *line; };
    const Case cases[] = {
        {"C:\\Game\\game.exe", "-w", "start \"\" \"C:\\Game\\game.exe\" -w"},
        {"C:\\Game\\game.exe", "", "start \"\" \"C:\\Game\\game.exe\" "},
        {"C:\\Game\\game.exe", "-file \"C:\\a&b.sav\"", "start \"\" \"C:\\Game\\game.exe\" -file \"C:\\a&b.sav\""},
        {"C:\\Game\\game.exe", "-w & del C:\\x", "start \"\" \"C:\\Game\\game.exe\" -w ^& del C:\\x"},
        {"C:\\Game\\game.exe", "a|b>c<d^e", "start \"\" \"C:\\Game\\game.exe\" a^|b^>c^<d^^e"},
        {"C:\\Game\\game.exe", "%PATH%", "start \"\" \"C:\\Game\\game.exe\" %%PATH%%"},
        {"C:\\100%\\game.exe", "", "start \"\" \"C:\\100%%\\game.exe\" "},
    };
    for (const Case &c : cases) {
        const auto line = BatchLine::startLine(QString::fromLatin1(c.path), QString::fromLatin1(c.flags));
        ASSERT_TRUE(line) << c.flags;
        EXPECT_EQ(*line, QString::fromLatin1(c.line)) << c.flags;
    }
    for (const char *flags : {"-w\r\ndel C:\\x", "-w\ndel", "\"open quote & x"})
        EXPECT_FALSE(BatchLine::startLine(QStringLiteral("C:\\game.exe"), QString::fromLatin1(flags))) << flags;
    EXPECT_FALSE(BatchLine::startLine(QStringLiteral("C:\\ga\"me.exe"), QStringLiteral("-w")));
}

TEST(PortRun, BatchLaunchersNameTheProgramAndItsFlagsAndNothingElse)
{
    struct Case { const char *path, *flags, *line; };
    const Case cases[] = {
        {"C:/Game/game.exe", "-w", "\"C:/Game/game.exe\" -w"},
        {"D:/Game/game.exe", "", "\"D:/Game/game.exe\" "},
        {"C:/100%/game.exe", "-w & del C:\\x %PATH%", "\"C:/100%%/game.exe\" -w ^& del C:\\x %%PATH%%"},
    };
    for (const Case &c : cases) {
        const auto line = WrapperLauncherRun::batchLauncherLine(QString::fromLatin1(c.path), QString::fromLatin1(c.flags));
        ASSERT_TRUE(line) << c.path << " " << c.flags;
        EXPECT_EQ(*line, QString::fromLatin1(c.line));
    }
    // Either half that would end the line or the quoting refuses the whole line.
    for (const char *flags : {"-w\r\ndel C:\\x", "\"open quote & x"})
        EXPECT_FALSE(WrapperLauncherRun::batchLauncherLine(QStringLiteral("C:/game.exe"), QString::fromLatin1(flags))) << flags;
    EXPECT_FALSE(WrapperLauncherRun::batchLauncherLine(QStringLiteral("C:/ga\"me.exe"), QStringLiteral("-w")));
}

TEST(PortRun, PlaceholderMainProgram)
{
    const QString folder = TestEnvironment::makeScratchFolder(QStringLiteral("mainexe"));
    const QString wrapper = folder + QStringLiteral("/Game.app");
    QDir().mkpath(wrapper + QStringLiteral("/Contents"));
    struct Case { QVariant value; bool invalid; };
    const Case cases[] = {
        {QVariant(), true},
        {QStringLiteral("/nothing.exe"), true},
        {QStringLiteral("nothing.exe"), true},
        {QStringLiteral("//nothing.exe"), true},
        {QStringLiteral("/Game/game.exe"), false},
    };
    for (const Case &c : cases) {
        QVariantMap plist{{QStringLiteral("CFBundleName"), QStringLiteral("Game")}};
        if (c.value.isValid())
            plist.insert(QStringLiteral("Program Name and Path"), c.value);
        ASSERT_TRUE(PropertyList::writeToFile(wrapper + QStringLiteral("/Contents/Info.plist"), plist));
        EXPECT_EQ(NSPortManager::managerForPortAtPath(wrapper)->mainExeHasInvalidPath(), c.invalid) << qPrintable(c.value.toString());
    }
}

TEST(PortRun, CreationLogEntriesAreSeparatedByFiveNewlines)
{
    const QString folder = TestEnvironment::makeScratchFolder(QStringLiteral("creationlog"));
    const QString wrapper = folder + QStringLiteral("/Game.app");
    QDir().mkpath(wrapper + QStringLiteral("/Contents/Resources"));
    auto handle = NSPortManager::managerForPortAtPath(wrapper);
    EXPECT_FALSE(handle->addToPortCreationLog(QString()));
    ASSERT_TRUE(handle->addToPortCreationLog(QStringLiteral("first é")));
    ASSERT_TRUE(handle->addToPortCreationLog(QStringLiteral("second")));
    QFile log(wrapper + QStringLiteral("/Contents/Resources/install.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(log.readAll()), QStringLiteral("first é\n\n\n\n\nsecond"));
    EXPECT_EQ(handle->joysticksMappingPlistFilePath(), wrapper + QStringLiteral("/Contents/Resources/MGJoysticksMapping.plist"));
}
