#include "platform/AtomicFile.h"
#include "platform/QRXArray.h"
#include "platform/QRXComputerInformation.h"
#include "platform/QRXFileManager.h"
#include "platform/QRXJson.h"
#include "platform/QRXString.h"
#include "platform/SystemPaths.h"
#include "platform/SystemTexts.h"

#include "tests/support/FileSizeLimit.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <limits>
#include <optional>

namespace {
void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
}

TEST(QRXFileManager, ChecksumsOfAFixtureFile)
{
    const QString path = fixturePath(QStringLiteral("files/checksum.txt"));
    EXPECT_EQ(QRXFileManager::checksum(QRXFileManager::ChecksumSHA1, path), QStringLiteral("dc08c21f52ddd4279e56416ffa37ce8534e0784e"));
    EXPECT_EQ(QRXFileManager::checksum(QRXFileManager::ChecksumSHA256, path),
              QStringLiteral("838c66a392b485abbfe6e2a08a57eeb484b72f6090b9857d5659a6715c046a66"));
    EXPECT_TRUE(QRXFileManager::checksum(QRXFileManager::ChecksumSHA1, QStringLiteral("/nonexistent")).isEmpty());
    EXPECT_TRUE(QRXFileManager::checksum(3, path).isEmpty());

    EXPECT_TRUE(QRXFileManager::digestsMatch(QStringLiteral("DC08C21F52DDD4279E56416FFA37CE8534E0784E"),
                                             QRXFileManager::checksum(QRXFileManager::ChecksumSHA1, path)));
    EXPECT_FALSE(QRXFileManager::digestsMatch(QStringLiteral("dc08"), QRXFileManager::checksum(QRXFileManager::ChecksumSHA1, path)));
    EXPECT_FALSE(QRXFileManager::digestsMatch(QString(), QString()));
}

TEST(QRXFileManager, CopiesFoldersWithTheirLinksAndNeverOverwrites)
{
    const QString root = TestEnvironment::makeScratchFolder(QStringLiteral("copy"));
    const QString wrapper = root + QStringLiteral("/Game.app");
    writeFile(wrapper + QStringLiteral("/Contents/Resources/drive_c/game.exe"), "MZ");
    QDir().mkpath(wrapper + QStringLiteral("/Contents/Resources/dosdevices"));
    ASSERT_TRUE(QFile::link(QStringLiteral("../drive_c"), wrapper + QStringLiteral("/Contents/Resources/dosdevices/c:")));

    const QString copy = root + QStringLiteral("/Copy.app");
    ASSERT_TRUE(QRXFileManager::copyItemAtPath(wrapper, copy));
    EXPECT_EQ(readFile(copy + QStringLiteral("/Contents/Resources/drive_c/game.exe")), QByteArray("MZ"));
    const QFileInfo link(copy + QStringLiteral("/Contents/Resources/dosdevices/c:"));
    EXPECT_TRUE(link.isSymLink());
    EXPECT_EQ(QFile::symLinkTarget(link.filePath()), QDir(copy + QStringLiteral("/Contents/Resources/drive_c")).absolutePath());

    const Result<void> again = QRXFileManager::copyItemAtPath(wrapper, copy);
    EXPECT_FALSE(again);
    EXPECT_FALSE(again.message().isEmpty());
    EXPECT_FALSE(QRXFileManager::copyItemAtPath(root + QStringLiteral("/missing"), root + QStringLiteral("/x")));
}

TEST(QRXFileManager, MovesAndRemovesWithSuccessFlags)
{
    const QString root = TestEnvironment::makeScratchFolder(QStringLiteral("move"));
    writeFile(root + QStringLiteral("/a/file.txt"), "data");
    ASSERT_TRUE(QRXFileManager::moveItemAtPath(root + QStringLiteral("/a"), root + QStringLiteral("/b")));
    EXPECT_TRUE(QRXFileManager::regularFileExistsAtPath(root + QStringLiteral("/b/file.txt")));
    EXPECT_FALSE(QRXFileManager::directoryExistsAtPath(root + QStringLiteral("/a")));
    EXPECT_FALSE(QRXFileManager::moveItemAtPath(root + QStringLiteral("/a"), root + QStringLiteral("/c")));

    // Removing a link leaves what it points to.
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/b"), root + QStringLiteral("/link")));
    ASSERT_TRUE(QRXFileManager::removeItemAtPath(root + QStringLiteral("/link")));
    EXPECT_TRUE(QRXFileManager::regularFileExistsAtPath(root + QStringLiteral("/b/file.txt")));

    ASSERT_TRUE(QRXFileManager::removeItemAtPath(root + QStringLiteral("/b")));
    EXPECT_FALSE(QRXFileManager::directoryExistsAtPath(root + QStringLiteral("/b")));
    EXPECT_FALSE(QRXFileManager::removeItemAtPath(root + QStringLiteral("/b")));
    EXPECT_FALSE(QRXFileManager::regularFileExistsAtPath(root));
    EXPECT_FALSE(QRXFileManager::directoryExistsAtPath(QString()));
}

TEST(QRXFileManager, LinksAsTheyStandWithoutFollowingThem)
{
    const QString root = TestEnvironment::makeScratchFolder(QStringLiteral("links"));
    ASSERT_TRUE(QRXFileManager::createSymbolicLinkAtPath(root + QStringLiteral("/d:"), QStringLiteral("../drive_d")));
    EXPECT_TRUE(QRXFileManager::itemExistsAtPath(root + QStringLiteral("/d:")));
    EXPECT_TRUE(QRXFileManager::symbolicLinkExistsAtPath(root + QStringLiteral("/d:")));
    EXPECT_FALSE(QRXFileManager::directoryExistsAtPath(root + QStringLiteral("/d:"))); // it leads nowhere
    EXPECT_EQ(QRXFileManager::destinationOfSymbolicLinkAtPath(root + QStringLiteral("/d:")), QStringLiteral("../drive_d"));

    const Result<void> taken = QRXFileManager::createSymbolicLinkAtPath(root + QStringLiteral("/d:"), QStringLiteral("/"));
    EXPECT_FALSE(taken);
    EXPECT_FALSE(taken.message().isEmpty());
    EXPECT_EQ(QRXFileManager::destinationOfSymbolicLinkAtPath(root + QStringLiteral("/d:")), QStringLiteral("../drive_d"));

    EXPECT_TRUE(QRXFileManager::itemExistsAtPath(root));
    EXPECT_FALSE(QRXFileManager::symbolicLinkExistsAtPath(root));
    EXPECT_TRUE(QRXFileManager::destinationOfSymbolicLinkAtPath(root).isNull());
    EXPECT_FALSE(QRXFileManager::itemExistsAtPath(root + QStringLiteral("/missing")));
}

TEST(QRXFileManager, FolderSizesCountLinksAsLinks)
{
    const QString root = TestEnvironment::makeScratchFolder(QStringLiteral("sizes"));
    const QString sentinel = TestEnvironment::makeScratchFolder(QStringLiteral("sizes-sentinel"));
    writeFile(root + QStringLiteral("/Contents/a.bin"), QByteArray(1000, 'a'));
    writeFile(root + QStringLiteral("/Contents/deep/b.bin"), QByteArray(24, 'b'));
    writeFile(sentinel + QStringLiteral("/huge.bin"), QByteArray(100000, 'h'));
    // A drive link of a prefix leads out of the bundle; its target is not the bundle's.
    ASSERT_TRUE(QRXFileManager::createSymbolicLinkAtPath(root + QStringLiteral("/Contents/z:"), sentinel));
    ASSERT_TRUE(QRXFileManager::createSymbolicLinkAtPath(root + QStringLiteral("/Contents/loop"), root));

    EXPECT_EQ(QRXFileManager::sizeOfDirectoryAtPath(root), 1024);
    EXPECT_EQ(QRXFileManager::sizeOfDirectoryAtPath(root + QStringLiteral("/Contents/a.bin")), 1000);
    EXPECT_EQ(QRXFileManager::sizeOfDirectoryAtPath(root + QStringLiteral("/missing")), 0);
    EXPECT_EQ(QRXFileManager::sizeOfDirectoryAtPath(QString()), 0);

    ASSERT_TRUE(QRXFileManager::removeItemAtPath(root));
    EXPECT_EQ(readFile(sentinel + QStringLiteral("/huge.bin")).size(), 100000);
}

TEST(AtomicFile, ReplacesWholeFilesAndFailsClearly)
{
    const QString root = TestEnvironment::makeScratchFolder(QStringLiteral("atomic"));
    const QString path = root + QStringLiteral("/user.reg");
    ASSERT_TRUE(AtomicFile::writeData(path, "first"));
    ASSERT_TRUE(AtomicFile::writeText(path, QStringLiteral("second")));
    EXPECT_EQ(readFile(path), QByteArray("second"));
    EXPECT_EQ(QDir(root).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("user.reg")});
    // A large file goes out in pieces, with a short last one.
    QByteArray large(10 * 1024 * 1024 + 3, 'r');
    for (qsizetype at = 0; at < large.size(); at += 4093)
        large[at] = char('a' + at % 26);
    ASSERT_TRUE(AtomicFile::writeData(path, large));
    EXPECT_TRUE(readFile(path) == large);

    const Result<void> missing = AtomicFile::writeData(root + QStringLiteral("/missing/user.reg"), "x");
    EXPECT_FALSE(missing);
    EXPECT_TRUE(missing.message().contains(QStringLiteral("missing/user.reg")));
}

TEST(AtomicFile, AFullDiskFailsSmallAndLargeWritesAndKeepsTheOldFile)
{
    const QString root = TestEnvironment::makeScratchFolder(QStringLiteral("atomic-full"));
    const QString path = root + QStringLiteral("/Info.plist");
    // A short text, held in a buffer until the end, one far past any buffer,
    // and one written in pieces that fills the disk after its first piece.
    struct Case { QByteArray data; qint64 room; };
    const Case cases[] = {
        {QByteArray("short"), 0},
        {QByteArray(1024 * 1024, 'x'), 0},
        {QByteArray(10 * 1024 * 1024, 'y'), 6 * 1024 * 1024},
    };
    for (const auto &[data, room] : cases) {
        ASSERT_TRUE(AtomicFile::writeData(path, "old"));
        Result<void> written;
        {
            FileSizeLimit full(room);
            ASSERT_TRUE(full.isSet());
            written = AtomicFile::writeData(path, data);
        }
        EXPECT_FALSE(written) << data.size();
        EXPECT_TRUE(written.message().contains(path)) << qPrintable(written.message());
        EXPECT_EQ(readFile(path), QByteArray("old")) << data.size();
        EXPECT_EQ(QDir(root).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Info.plist")});
    }
}

TEST(QRXString, FragmentBetweenMarkers)
{
    struct Case { const char *text, *after, *before, *expected; };
    const Case cases[] = {
        {"a [b] c [d]", "[", "]", "b"},
        {"first\nsecond", nullptr, "\n", "first"},
        {"key=value", "=", nullptr, "value"},
        {"data-url=\"https://x/y\" more", "data-url=\"", "\"", "https://x/y"},
        {"no markers", nullptr, nullptr, "no markers"},
        {"[]", "[", "]", ""},
        {"] before [", "[", "]", nullptr},
        {"missing start", "<", ">", nullptr},
        {"missing <end", "<", ">", nullptr},
    };
    for (const Case &c : cases) {
        const QString result = QRXString::getFragmentAfter(QString::fromUtf8(c.text),
            c.after ? QString::fromUtf8(c.after) : QString(), c.before ? QString::fromUtf8(c.before) : QString());
        if (c.expected) {
            EXPECT_EQ(result, QString::fromUtf8(c.expected)) << c.text;
            EXPECT_FALSE(result.isNull()) << c.text;
        } else {
            EXPECT_TRUE(result.isNull()) << c.text;
        }
    }
}

TEST(QRXString, IntegerAtTheStartOfAText)
{
    const QList<QPair<const char *, qint64>> cases = {
        {"2048", 2048}, {"  64 MB", 64}, {"-1", -1}, {"+7x", 7}, {"MB 64", 0}, {"", 0},
        {"99999999999999999999999", std::numeric_limits<qint64>::max()},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(QRXString::integerValue(QString::fromUtf8(text)), expected) << text;
}

TEST(QRXString, AnIntegerPastWhat64BitsHoldIsNone)
{
    const QList<QPair<const char *, std::optional<qint64>>> cases = {
        {"2048 MB", 2048},
        {"", 0},
        {"x", 0},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"99999999999999999999999", std::nullopt},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(QRXString::integerValueInRange(QString::fromUtf8(text)), expected) << text;
    // The saturating reading keeps its ends.
    EXPECT_EQ(QRXString::integerValue(QStringLiteral("-99999999999999999999999")), std::numeric_limits<qint64>::min());
}

TEST(QRXJson, AWholeNumberOnlyWhenTheIntegerTypeHoldsIt)
{
    using Json = QRXJson;
    struct Case
    {
        QVariant value;
        std::optional<qint64> wide;
        std::optional<qint32> narrow;
        std::optional<quint64> unsignedWide;
    };
    const Case cases[] = {
        {QVariant(12), 12, 12, 12u},
        {QVariant(qint64(-3)), -3, -3, std::nullopt},
        {QVariant(12.7), 12, 12, 12u},
        {QVariant(-0.5), 0, 0, 0u},
        {QVariant(1e300), std::nullopt, std::nullopt, std::nullopt},
        {QVariant(-1e300), std::nullopt, std::nullopt, std::nullopt},
        {QVariant(-9.3e18), std::nullopt, std::nullopt, std::nullopt},
        {QVariant(9.3e18), std::nullopt, std::nullopt, 9300000000000000000u},
        {QVariant(9223372036854775808.0), std::nullopt, std::nullopt, 9223372036854775808u},
        {QVariant(-9223372036854775808.0), std::numeric_limits<qint64>::min(), std::nullopt, std::nullopt},
        {QVariant(2147483648.0), 2147483648, std::nullopt, 2147483648u},
        {QVariant(std::nan("")), std::nullopt, std::nullopt, std::nullopt},
        {QVariant(std::numeric_limits<double>::infinity()), std::nullopt, std::nullopt, std::nullopt},
        {QVariant(std::numeric_limits<quint64>::max()), std::nullopt, std::nullopt, std::numeric_limits<quint64>::max()},
        {QVariant(true), std::nullopt, std::nullopt, std::nullopt},
        {QVariant(QStringLiteral("12")), std::nullopt, std::nullopt, std::nullopt},
        {QVariant(), std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        EXPECT_EQ(Json::integerOfNumber<qint64>(c.value), c.wide);
        EXPECT_EQ(Json::integerOfNumber<qint32>(c.value), c.narrow);
        EXPECT_EQ(Json::integerOfNumber<quint64>(c.value), c.unsignedWide);
    }
    EXPECT_EQ(Json::integerOfNumber<qint64>(QVariant(12.5), Json::Fraction::Refused), std::nullopt);
    EXPECT_EQ(Json::integerOfNumber<qint64>(QVariant(12.0), Json::Fraction::Refused), 12);
}

TEST(QRXString, EverySecondCharacterAndHexadecimalText)
{
    EXPECT_EQ(QRXString::stringByRemovingEvenCharsFromString(QString::fromLatin1(QByteArray("C\0:\0\\\0x", 7))), QString::fromUtf8("C:\\x"));
    EXPECT_EQ(QRXString::stringByRemovingEvenCharsFromString(QString::fromUtf8("abcde")), QString::fromUtf8("ace"));
    EXPECT_EQ(QRXString::stringByRemovingEvenCharsFromString(QString()), QString());
    EXPECT_EQ(QRXString::stringWithHexadecimalUTF8String(QString::fromUtf8("00")), QString(QChar(0)));
    EXPECT_EQ(QRXString::stringWithHexadecimalUTF8String(QString::fromUtf8("10")), QString(QChar(16)));
    EXPECT_EQ(QRXString::stringWithHexadecimalUTF8String(QString::fromUtf8("c3a9")), QString::fromUtf8("é"));
    for (const char *bad : {"0", "zz", "+1", " 1", "c3"})
        EXPECT_TRUE(QRXString::stringWithHexadecimalUTF8String(QString::fromUtf8(bad)).isNull()) << bad;
}

TEST(QRXString, AddressPartsCantLeaveTheirPlace)
{
    EXPECT_EQ(QRXString::stringToWebStructure(QStringLiteral("Dev Team")), QStringLiteral("Dev%20Team"));
    EXPECT_EQ(QRXString::stringToWebStructure(QStringLiteral("../a/b?c#d&e")), QStringLiteral("..%2Fa%2Fb%3Fc%23d%26e"));
    EXPECT_EQ(QRXString::stringToWebStructure(QStringLiteral("Café")), QStringLiteral("Caf%C3%A9"));
}

TEST(QRXString, SearchTermsAndMatches)
{
    EXPECT_EQ(QRXString::searchTermsWithString(QStringLiteral("  half   life ")),
              (QStringList{QStringLiteral("half"), QStringLiteral("life")}));
    EXPECT_EQ(QRXString::searchTermsWithString(QStringLiteral("\"grand theft\" auto")),
              (QStringList{QStringLiteral("grand theft"), QStringLiteral("auto")}));
    EXPECT_TRUE(QRXString::searchTermsWithString(QStringLiteral(" \t ")).isEmpty());
    EXPECT_TRUE(QRXString::searchTermsWithString(QStringLiteral("\"\"")).isEmpty());

    struct Case
    {
        const char *name;
        const char *search;
        bool matches;
    } const cases[] = {
        {"Half-Life 2", "half", true},
        {"Half-Life 2", "LIFE half", true},
        {"Half-Life 2", "half 3", false},
        {"Pokémon Café", "pokemon cafe", true},
        {"Grand Theft Auto", "\"theft auto\"", true},
        {"Grand Theft Auto", "\"auto theft\"", false},
        {"Anything", "", true},
    };
    for (const Case &c : cases) {
        const QStringList terms = QRXString::searchTermsWithString(QString::fromUtf8(c.search));
        EXPECT_EQ(QRXString::matchesWithSearchTerms(QString::fromUtf8(c.name), terms), c.matches) << c.name << " / " << c.search;
    }
}

TEST(QRXArray, RecordsInReadingOrder)
{
    const auto named = [](std::initializer_list<const char *> names) {
        QVariantList records;
        for (const char *name : names)
            records.append(QVariantMap{{QStringLiteral("Name"), QString::fromUtf8(name)}});
        return records;
    };
    const auto names = [](const QVariantList &records) {
        QStringList list;
        for (const QVariant &record : records)
            list.append(record.toMap().value(QStringLiteral("Name")).toString());
        return list;
    };
    QVariantList records = named({"game 10", "Zork", "apple", "Game 9", "Ábaco"});
    records.append(QVariantMap{{QStringLiteral("Path"), QStringLiteral("/no/name")}});
    QRXArray::sortAlphabeticallyByKey(records, QStringLiteral("Name"), true);
    EXPECT_EQ(names(records), (QStringList{QString(), QStringLiteral("Ábaco"), QStringLiteral("apple"),
                                           QStringLiteral("Game 9"), QStringLiteral("game 10"), QStringLiteral("Zork")}));
    QRXArray::sortAlphabeticallyByKey(records, QStringLiteral("Name"), false);
    EXPECT_EQ(names(records).first(), QStringLiteral("Zork"));
    EXPECT_EQ(names(records).last(), QString());
}

TEST(QRXJson, ParsedObjectOrNothing)
{
    const QVariant object = QRXJson::objectWithJsonData(R"({"Name":"Game","EXEs":[{"Path":"C:\\game.exe"}],"Count":3})").valueOr(QVariant());
    EXPECT_EQ(object.toMap().value(QStringLiteral("Name")), QVariant(QStringLiteral("Game")));
    EXPECT_EQ(object.toMap().value(QStringLiteral("EXEs")).toList().size(), 1);
    EXPECT_EQ(QRXJson::objectWithJsonData("[1,2]").valueOr(QVariant()).toList().size(), 2);

    for (const QByteArray &bad : {QByteArray("{\"a\":"), QByteArray("<html>"), QByteArray(), QByteArray("\"text\"")}) {
        const Result<QVariant> parsed = QRXJson::objectWithJsonData(bad);
        EXPECT_FALSE(parsed) << bad.constData();
        EXPECT_FALSE(parsed.message().isEmpty()) << bad.constData();
    }
}

TEST(SystemPaths, FoldersFollowHomeAndTheXdgVariables)
{
    const QString home = qEnvironmentVariable("HOME");
    EXPECT_EQ(SystemPaths::homeFolder(), home);
    EXPECT_EQ(SystemPaths::applicationSupportFolder(QStringLiteral("Wineskin")), qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Wineskin"));
    EXPECT_EQ(SystemPaths::cachesFolder(QStringLiteral("Marrowgate")), qEnvironmentVariable("XDG_CACHE_HOME") + QStringLiteral("/Marrowgate"));
    EXPECT_EQ(SystemPaths::applicationsFolder(), home + QStringLiteral("/Applications"));

    {
        const ScopedVariable relative("XDG_DATA_HOME", "relative/ignored");
        EXPECT_EQ(SystemPaths::applicationSupportFolder(QStringLiteral("Marrowgate")), home + QStringLiteral("/.local/share/Marrowgate"));
    }
    const ScopedVariable none("XDG_DATA_HOME", ScopedVariable::unset);
    EXPECT_EQ(SystemPaths::applicationSupportFolder(QStringLiteral("Marrowgate")), home + QStringLiteral("/.local/share/Marrowgate"));
}

TEST(SystemPaths, TheDesktopFolderIsWhereWineLinksAPrefixsDesktop)
{
    const QString home = QStringLiteral("/home/someone");
    const struct
    {
        const char *text;
        const char *folder; // null: none named
    } cases[] = {
        {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Bureau\"\nXDG_MUSIC_DIR=\"$HOME/Musique\"\n",
         "/home/someone/Bureau"},
        {"XDG_DESKTOP_DIR=\"/data/desk top\"", "/data/desk top"},
        {"XDG_DESKTOP_DIR=\"$HOME/My \\\"Desk\\\"\"", "/home/someone/My \"Desk\""},
        {"XDG_DESKTOP_DIR=\"$HOME/\"", "/home/someone"},
        {"XDG_DESKTOP_DIR=\"$HOME/a\"\nXDG_DESKTOP_DIR=\"$HOME/b\"", "/home/someone/b"},
        {"XDG_DESKTOP_DIR=\"relative/path\"", nullptr},
        {"XDG_DESKTOP_DIR=\"$HOMEWARD\"", nullptr},
        {"XDG_DESKTOP_DIR=\"$HOME/unclosed", nullptr},
        {"XDG_DESKTOP_DIR=$HOME/Desktop", nullptr},
        {"XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"", nullptr},
        {"", nullptr},
    };
    for (const auto &c : cases) {
        const QString folder = SystemPaths::xdgDesktopFolderInUserDirs(QString::fromUtf8(c.text), home);
        if (c.folder)
            EXPECT_EQ(folder, QString::fromUtf8(c.folder)) << c.text;
        else
            EXPECT_TRUE(folder.isEmpty()) << c.text;
    }

    // No Desktop folder: Wine's shortcuts land in the home folder itself.
    const QString realHome = SystemPaths::homeFolder();
    const QString userDirs = SystemPaths::configHome() + QStringLiteral("/user-dirs.dirs");
    QDir(realHome + QStringLiteral("/Desktop")).removeRecursively();
    QFile::remove(userDirs);
    EXPECT_EQ(SystemPaths::desktopFolder(), realHome);
    ASSERT_TRUE(QDir().mkpath(realHome + QStringLiteral("/Desktop")));
    EXPECT_EQ(SystemPaths::desktopFolder(), realHome + QStringLiteral("/Desktop"));
    // The configured folder wins once it exists.
    ASSERT_TRUE(AtomicFile::writeData(userDirs, "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"));
    EXPECT_EQ(SystemPaths::desktopFolder(), realHome + QStringLiteral("/Desktop"));
    ASSERT_TRUE(QDir().mkpath(realHome + QStringLiteral("/Schreibtisch")));
    EXPECT_EQ(SystemPaths::desktopFolder(), realHome + QStringLiteral("/Schreibtisch"));
    QFile::remove(userDirs);
    QDir(realHome + QStringLiteral("/Schreibtisch")).removeRecursively();
}

TEST(SystemTexts, APortIsNamedWithoutTheBundleSuffixAndItsFolderByItsPath)
{
    struct Case
    {
        const char *bundle;
        const char *name;
        const char *folder;
        const char *macName;
    };
    const Case cases[] = {
        {"/home/u/Applications/Space Game.app", "Space Game", "/home/u/Applications/Space Game.app", "Space Game.app"},
        {"/home/u/Applications/Games/Quest 1.5.app/", "Quest 1.5", "/home/u/Applications/Games/Quest 1.5.app",
         "Quest 1.5.app"},
        // A folder that only looks like a bundle keeps its name, and so does a Boxer bundle.
        {"/home/u/Applications/.app", ".app", "/home/u/Applications/.app", ".app"},
        {"/home/u/Applications/Dos Game.boxer", "Dos Game.boxer", "/home/u/Applications/Dos Game.boxer", "Dos Game.boxer"},
    };
#ifndef Q_OS_MACOS
    for (const Case &test : cases) {
        const QString bundle = QString::fromUtf8(test.bundle);
        EXPECT_EQ(SystemTexts::portNameOfBundle(bundle), QString::fromUtf8(test.name)) << test.bundle;
        EXPECT_EQ(SystemTexts::portFolderOfBundle(bundle), QString::fromUtf8(test.folder)) << test.bundle;
    }
#endif
    // On a Mac both stay the bundle's name, as the Finder shows it.
    const QRXComputerInformation::ScopedMacOsVersion scopedMacOsVersion(QStringLiteral("10.13.6"));
    for (const Case &test : cases) {
        const QString bundle = QString::fromUtf8(test.bundle);
        EXPECT_EQ(SystemTexts::portNameOfBundle(bundle), QString::fromUtf8(test.macName)) << test.bundle;
        EXPECT_EQ(SystemTexts::portFolderOfBundle(bundle), QString::fromUtf8(test.macName)) << test.bundle;
    }
}

TEST(SystemTexts, NameThisSystemsOwnThings)
{
    const QString title = SystemTexts::installWindowTitle(QStringLiteral("Space Game"));
    const QString hint = SystemTexts::launchAfterInstallationHint(
        QStringLiteral("/home/u/Applications/Space Game.app/Contents/MacOS/WineskinLauncher"));
    const QString question = SystemTexts::gamesFolderQuestion();
#ifdef Q_OS_MACOS
    EXPECT_EQ(title, QStringLiteral("Install \"Space Game\" on macOS"));
    EXPECT_TRUE(hint.endsWith(QStringLiteral("double-clicking the app directly on Finder.")));
    EXPECT_TRUE(question.contains(QStringLiteral("inside /Applications?")));
#else
    EXPECT_EQ(title, QStringLiteral("Install \"Space Game\" on Linux"));
    // The launcher that really starts the port here, by its whole path.
    EXPECT_EQ(hint, QStringLiteral("You should be able to launch the app by pressing the play button in the Library or "
                                   "by running the port's launcher, /home/u/Applications/Space "
                                   "Game.app/Contents/MacOS/WineskinLauncher."));
    // The games folder's own parent, and nothing of an icon or names this system doesn't make.
    EXPECT_EQ(question, QStringLiteral("Do you want to create a games folder inside %1? It's a good way to organize your "
                                       "games. You can simply remove it if you change your mind.")
                            .arg(SystemPaths::applicationsFolder()));
    for (const QString &text : {title, hint, question}) {
        for (const char *macOnly : {"macOS", "Finder", "inside /Applications", "custom icon", "localized"})
            EXPECT_FALSE(text.contains(QLatin1String(macOnly))) << text.toStdString();
    }
#endif
}

// What a file or folder test says of each kind of path: links are followed,
// as a bundle's links to its engine are, and the program's own resources
// count as files and folders too.
TEST(QRXFileManager, FileAndFolderTestsFollowLinksAndKnowTheProgramsResources)
{
    const QString root = TestEnvironment::makeScratchFolder(QStringLiteral("kinds"));
    writeFile(root + QStringLiteral("/file"), "data");
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/folder")));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/file"), root + QStringLiteral("/link-to-file")));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/folder"), root + QStringLiteral("/link-to-folder")));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/missing"), root + QStringLiteral("/dangling")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + QStringLiteral("/pipe")).constData(), 0600), 0);
    const struct
    {
        QString path;
        bool file;
        bool folder;
    } cases[] = {
        {root + QStringLiteral("/file"), true, false},
        {root + QStringLiteral("/folder"), false, true},
        {root + QStringLiteral("/link-to-file"), true, false},
        {root + QStringLiteral("/link-to-folder"), false, true},
        {root + QStringLiteral("/dangling"), false, false},
        {root + QStringLiteral("/pipe"), false, false},
        {root + QStringLiteral("/missing"), false, false},
        {QString(), false, false},
        {QStringLiteral(":/Resources/dependencies.json"), true, false},
        {QStringLiteral(":/Resources"), false, true},
        {QStringLiteral(":/Resources/none"), false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(QRXFileManager::regularFileExistsAtPath(c.path), c.file) << qPrintable(c.path);
        EXPECT_EQ(QRXFileManager::directoryExistsAtPath(c.path), c.folder) << qPrintable(c.path);
    }
}
