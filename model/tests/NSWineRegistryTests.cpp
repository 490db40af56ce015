#include "model/NSWineRegistry.h"

#include "platform/QRXFileManager.h"
#include "platform/QRXTask.h"
#include "platform/WineLocator.h"

#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <random>

namespace {

QString qs(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(contents), contents.size());
}

QStringList trackersIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral(".mg_tracker_*")}, QDir::Files | QDir::Hidden);
}

// The pieces of a registry as Wine writes it, so that expectations can be put
// together from them.
const char kIntro[] = R"REG(WINE REGISTRY Version 2
;; All keys relative to \\Machine

#arch=win64

)REG";
const char kDirect3D[] = R"REG([Software\\Wine\\Direct3D] 1700000000
#time=1d9d2b3c4e5f607
"csmt"=dword:00000001
"renderer"="gl"

)REG";
const char kDrivers[] = R"REG([Software\\Wine\\Drivers] 1700000001
#time=1d9d2b3c4e5f608
"Audio"="alsa"

)REG";
const char kGameOverrides[] = R"REG([Software\\Wine\\AppDefaults\\game.exe\\DllOverrides] 1700000002
"dinput8"="native,builtin"

)REG";
const char kGame[] = R"REG([Software\\Wine\\AppDefaults\\game.exe] 1700000003
"Version"="win7"

)REG";
const char kSetupOverrides[] = R"REG([Software\\Wine\\AppDefaults\\setup.exe\\DllOverrides] 1700000004
#time=1d9d2b3c4e5f60a
"x3daudio1_7"="native"

)REG";
const char kEmptyOverrides[] = R"REG([Software\\Wine\\AppDefaults\\empty.exe\\DllOverrides] 1700000005

)REG";
const char kLast[] = R"REG([Software\\Wine\\Last] 1700000006
"Product"=hex:01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,\
  16,17,18,19
"Tail"="end"
)REG";

QString sample()
{
    return qs(kIntro) + qs(kDirect3D) + qs(kDrivers) + qs(kGameOverrides) + qs(kGame) + qs(kSetupOverrides)
        + qs(kEmptyOverrides) + qs(kLast);
}

const QString kDirect3DHeader = qs(R"([Software\\Wine\\Direct3D])");
const QString kDriversHeader = qs(R"([Software\\Wine\\Drivers])");
const QString kGameHeader = qs(R"([Software\\Wine\\AppDefaults\\game.exe])");
const QString kLastHeader = qs(R"([Software\\Wine\\Last])");
const QString kProductHex = qs("hex:01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,\\\n  16,17,18,19");

std::unique_ptr<NSWineRegistry> sampleRegistry()
{
    auto registry = NSWineRegistry::registriesFromString(sample());
    EXPECT_TRUE(registry);
    return registry;
}

class WineRegistryFiles : public ::testing::Test
{
protected:
    void SetUp() override { folder = TestEnvironment::makeScratchFolder(QStringLiteral("registry")); }

    // A wrapper-shaped folder holding a registry file, without Wine.
    QString makeWrapper(const QString &name, const QByteArray &userReg)
    {
        const QString wrapper = folder + QLatin1Char('/') + name;
        writeFile(wrapper + QStringLiteral("/Contents/Resources/user.reg"), userReg);
        return wrapper;
    }

    QString folder;
};

} // namespace

// --- Sections -------------------------------------------------------------

TEST(NSWineRegistry, FindsTheEntriesOfASectionByItsHeader)
{
    struct Case { const char *header; const char *entries; };
    const Case cases[] = {
        {R"([Software\\Wine\\Direct3D])", "\"csmt\"=dword:00000001\n\"renderer\"=\"gl\""},
        {R"([Software\\Wine\\Drivers])", "\"Audio\"=\"alsa\""},
        // The same characters begin a longer header earlier in the file.
        {R"([Software\\Wine\\AppDefaults\\game.exe])", "\"Version\"=\"win7\""},
        {R"([Software\\Wine\\AppDefaults\\empty.exe\\DllOverrides])", ""},
        // The last section, with no blank line after it.
        {R"([Software\\Wine\\Last])", R"("Product"=hex:01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,\
  16,17,18,19
"Tail"="end")"},
        {R"([Software\\Wine\\Missing])", ""},
        {R"([Software\\Wine])", ""},
        // Not a header at the start of a line: part of a longer one.
        {R"(Software\\Wine\\Drivers])", ""},
        {R"(Wine\\Drivers] 1700000001)", ""},
        {"", ""},
        {"[A]\n[B]", ""},
    };
    const auto registry = sampleRegistry();
    for (const Case &c : cases) {
        const QString entries = registry->registryEntriesWithHeader(qs(c.header));
        EXPECT_EQ(entries, qs(c.entries)) << c.header;
        EXPECT_FALSE(entries.isNull()) << c.header;
    }
}

TEST(NSWineRegistry, FindsAHeaderWhateverItsTimeStampOnlyAtTheStartOfALine)
{
    const auto registry = NSWineRegistry::registriesFromString(qs(R"REG([Software\\Wine\\Notes] 5
"Text"="[Software\\Wine\\Drivers] 1 is the place"

[Software\\Wine\\Drivers]
"Graphics"="x11"

[Software\\Wine\\Drivers] 987654321
#time=1
"Graphics"="mac"
)REG"));
    ASSERT_TRUE(registry);
    // Both real headers, with or without a time stamp; the copy in a value doesn't count.
    EXPECT_EQ(registry->registryEntriesWithHeader(kDriversHeader), qs(R"("Graphics"="mac")"));
    EXPECT_EQ(registry->getStringValueForKey(qs("Graphics"), kDriversHeader), qs("mac"));
    EXPECT_EQ(registry->getStringValueForKey(qs("Text"), qs(R"([Software\\Wine\\Notes])")),
              qs(R"([Software\\Wine\\Drivers] 1 is the place)"));
}

// Reading every section in one pass gives what asking header by header
// gives: copies merged, letters' case folded, lines that only look like
// headers passed over, sections without entries kept.
TEST(NSWineRegistry, EverySectionInOnePassIsWhatEachHeaderGives)
{
    const QString text = qs(R"REG(WINE REGISTRY Version 2

[Software\\Wine\\Notes] 5
"Text"="[Software\\Wine\\Drivers] 1 is the place"

[Software\\Wine\\Drivers]
"Graphics"="x11"
"Audio"="alsa"

[Software\\Wine\\Empty] 7
#time=1

[Software\\Wine\\Drivers]x
"Not"="a header"

[software\\wine\\DRIVERS] 987654321
#time=1
"Graphics"="mac"
"Extra"=dword:00000001
)REG");
    const auto registry = NSWineRegistry::registriesFromString(text);
    ASSERT_TRUE(registry);
    const std::vector<NSWineRegistry::Section> sections = registry->sectionsWithEntries();
    QStringList headers;
    for (const NSWineRegistry::Section &section : sections) {
        headers << section.header;
        EXPECT_EQ(section.entries, registry->registryEntriesWithHeader(section.header)) << qPrintable(section.header);
        EXPECT_EQ(section.foldedHeader, section.header.toLower().toUtf8());
    }
    EXPECT_EQ(headers, (QStringList{qs(R"([Software\\Wine\\Notes])"), kDriversHeader, qs(R"([Software\\Wine\\Empty])")}));
    EXPECT_EQ(sections.at(1).entries, qs("\"Graphics\"=\"mac\"\n\"Audio\"=\"alsa\"\n\"Extra\"=dword:00000001"));
    EXPECT_EQ(NSWineRegistry::sectionsWithEntriesOfText(text.toUtf8()).size(), sections.size());
}

TEST(NSWineRegistry, ListsTheSectionsWhoseHeaderMatchesAPattern)
{
    struct Case { const char *pattern; QStringList sections; };
    const auto section = [](const char *piece) { return qs(piece).trimmed(); };
    const Case cases[] = {
        {R"([Software\\Wine\\AppDefaults\\*\\DllOverrides])", {section(kGameOverrides), section(kSetupOverrides)}},
        {R"([Software\\Wine\\AppDefaults\\*])", {section(kGameOverrides), section(kGame), section(kSetupOverrides)}},
        {R"(*\\DllOverrides])", {section(kGameOverrides), section(kSetupOverrides)}},
        {R"([Software\\Wine\\AppDefaults\\*\\DllOverrides]*ignored)", {section(kGameOverrides), section(kSetupOverrides)}},
        {R"([Software\\Wine\\Nothing\\*])", {}},
        {R"([Software\\Wine\\Drivers])", {section(kDrivers)}},
        {"", {}},
    };
    const auto registry = sampleRegistry();
    for (const Case &c : cases)
        EXPECT_EQ(registry->registriesWhichHeaderMatchesWithGramar(qs(c.pattern)), c.sections) << c.pattern;
}

TEST(NSWineRegistry, AppendsASectionAfterOneBlankLine)
{
    struct Case { const char *text; const char *section; const char *result; };
    const Case cases[] = {
        {"[A] 1\n\"a\"=\"1\"\n", "[B]\n\"b\"=\"2\"", "[A] 1\n\"a\"=\"1\"\n\n[B]\n\"b\"=\"2\""},
        {"[A] 1\n\"a\"=\"1\"", "[B]\n\"b\"=\"2\"\n", "[A] 1\n\"a\"=\"1\"\n\n[B]\n\"b\"=\"2\"\n"},
        // Longer runs of blank lines anywhere shrink to one.
        {"[A]\n\n\n\n\n[C]\n\"c\"=\"3\"\n\n\n", "[B]\n", "[A]\n\n[C]\n\"c\"=\"3\"\n\n[B]\n"},
        {"", "[B]\n\"b\"=\"2\"", "\n\n[B]\n\"b\"=\"2\""},
    };
    for (const Case &c : cases) {
        const auto registry = NSWineRegistry::registriesFromString(qs(c.text));
        EXPECT_TRUE(registry->addRegistry(qs(c.section)));
        EXPECT_EQ(registry->registryContents(), qs(c.result)) << c.text;
    }
    const auto registry = sampleRegistry();
    EXPECT_TRUE(registry->addRegistry(qs("[Software\\\\Wine\\\\Video]\n\"Graphics\"=\"mac\"\n")));
    EXPECT_EQ(registry->registryContents(), sample() + qs("\n[Software\\\\Wine\\\\Video]\n\"Graphics\"=\"mac\"\n"));
}

TEST(NSWineRegistry, RemovesEverySectionWithTheHeader)
{
    struct Case { const char *text; const char *header; const char *result; };
    const Case cases[] = {
        // Wine reads all of them as one key: none may be left behind.
        {"[D] 1\n\"a\"=\"first\"\n\n[E] 1\n\"e\"=\"1\"\n\n[D] 1\n\"a\"=\"first\"\n\n[d] 2\n\"a\"=\"second\"\n", "[D]",
         "\n\n[E] 1\n\"e\"=\"1\"\n\n"},
        {"[D] 1\n\"a\"=\"1\"\n\n[X] 1\n\"x\"=\"1\"\n\n[D] 1\n\"a\"=\"1\"\n\"b\"=\"2\"\n", "[D]",
         "\n\n[X] 1\n\"x\"=\"1\"\n\n"},
        // A longer header is another key.
        {"[D] 1\n\"a\"=\"1\"\n\n[DX] 1\n\"x\"=\"1\"\n", "[D]", "\n\n[DX] 1\n\"x\"=\"1\"\n"},
        {"[A] 1\n\"a\"=\"1\"\n\n[B] 1\n\"b\"=\"2\"\n", "[B]", "[A] 1\n\"a\"=\"1\"\n\n"},
        {"[A] 1\n\"a\"=\"1\"\n\n[B] 1\n\"b\"=\"2\"\n", "[C]", "[A] 1\n\"a\"=\"1\"\n\n[B] 1\n\"b\"=\"2\"\n"},
        // The header inside a value is no section.
        {"[A] 1\n\"a\"=\"see [B] 1\"\n\n[B] 1\n\"b\"=\"2\"\n", "[B]", "[A] 1\n\"a\"=\"see [B] 1\"\n\n"},
    };
    for (const Case &c : cases) {
        const auto registry = NSWineRegistry::registriesFromString(qs(c.text));
        registry->deleteRegistryWithHeader(qs(c.header));
        EXPECT_EQ(registry->registryContents(), qs(c.result)) << c.text;
    }
    const auto registry = sampleRegistry();
    registry->deleteRegistryWithHeader(kDriversHeader);
    EXPECT_EQ(registry->registryContents(), sample().remove(qs(kDrivers)));
}

namespace {

// The text rules written the plain way, to hold the registry's faster
// in-place work against.
QString shrunk(QString text)
{
    while (text.contains(QStringLiteral("\n\n\n")))
        text.replace(QStringLiteral("\n\n\n"), QStringLiteral("\n\n"));
    return text;
}

QString plainAdd(const QString &text, const QString &section)
{
    return shrunk(text + QStringLiteral("\n\n\n") + section);
}

bool plainIsHeaderAt(const QString &text, const QString &header, qsizetype at)
{
    const qsizetype after = at + header.size();
    return (at == 0 || text.at(at - 1) == QLatin1Char('\n'))
        && (after == text.size() || QStringLiteral(" \t\r\n").contains(text.at(after)));
}

QString plainDelete(QString text, const QString &header)
{
    bool found = false;
    for (;;) {
        qsizetype at = 0;
        while ((at = text.indexOf(header, at)) >= 0 && !plainIsHeaderAt(text, header, at))
            ++at;
        if (at < 0)
            return found ? shrunk(text) : text;
        found = true;
        const qsizetype end = text.indexOf(QStringLiteral("\n\n"), at + header.size());
        text.remove(at, (end < 0 ? text.size() : end) - at);
    }
}

// Registry-like texts whose blank-line runs and repeated sections fall at
// every offset of the eight-byte words the registry scans in.
QString randomText(std::mt19937 &random)
{
    static const char *const pieces[] = {"[A] 1", "[B]", "\"a\"=\"1\"", "\"b\"=dword:00000001", "x", "@=\"\"", ""};
    QString text;
    const int lines = int(random() % 14);
    for (int line = 0; line < lines; ++line) {
        text += qs(pieces[random() % std::size(pieces)]);
        text += QString(int(1 + (random() % 7 == 0 ? random() % 5 : random() % 2)), QLatin1Char('\n'));
    }
    if (random() % 2)
        text.chop(1);
    return text.isNull() ? qs("") : text;
}

} // namespace

TEST(NSWineRegistry, AddsAndRemovesAsThePlainTextRulesSay)
{
    std::mt19937 random(1104);
    const QString headers[] = {qs("[A]"), qs("[B]"), qs("[C]")};
    for (int round = 0; round < 3000; ++round) {
        const QString text = randomText(random);
        const QString section = headers[random() % 3] + QStringLiteral("\n\"n\"=\"") + QString::number(round) + QStringLiteral("\"")
            + QString(int(random() % 4), QLatin1Char('\n'));
        const QString header = headers[random() % 3];

        const auto added = NSWineRegistry::registriesFromString(text);
        ASSERT_TRUE(added->addRegistry(section));
        ASSERT_EQ(added->registryContents(), plainAdd(text, section)) << "add to: " << text.toStdString();

        const auto removed = NSWineRegistry::registriesFromString(text);
        removed->deleteRegistryWithHeader(header);
        ASSERT_EQ(removed->registryContents(), plainDelete(text, header)) << "remove " << header.toStdString() << " from: " << text.toStdString();

        // And the two after each other, as a change of a value does them.
        ASSERT_TRUE(removed->addRegistry(section));
        ASSERT_EQ(removed->registryContents(), plainAdd(plainDelete(text, header), section)) << text.toStdString();
    }
}

TEST_F(WineRegistryFiles, NoticesLongBlankRunsAndOtherThanAsciiAtEveryPlace)
{
    const QString path = folder + QStringLiteral("/Offsets.app/Contents/Resources/user.reg");
    for (int length = 0; length < 48; ++length) {
        for (int at = 0; at + 3 <= length; ++at) {
            QString text(length, QLatin1Char('x'));
            text.replace(at, 3, QStringLiteral("\n\n\n"));
            const auto registry = NSWineRegistry::registriesFromString(text);
            ASSERT_TRUE(registry->addRegistry(qs("[A]")));
            ASSERT_EQ(registry->registryContents(), plainAdd(text, qs("[A]"))) << length << " " << at;
        }
        for (int at = 0; at < length; ++at) {
            QByteArray bytes(length, 'x');
            bytes[at] = char(0xe9);
            writeFile(path, bytes);
            const auto registry = NSWineRegistry::registriesFromFileAtPath(path);
            ASSERT_TRUE(registry->registryContents().isNull()) << length << " " << at;
            registry->setRegistryContents(QString::fromLatin1(bytes));
            ASSERT_FALSE(registry->synchronize()) << length << " " << at;
            ASSERT_EQ(readAll(path), bytes);
        }
    }
    const auto registry = NSWineRegistry::registriesFromFileAtPath(path);
    registry->setRegistryContents(QString(47, QLatin1Char('y')));
    EXPECT_TRUE(registry->synchronize());
    EXPECT_EQ(readAll(path), QByteArray(47, 'y'));
}

// --- Values in a section --------------------------------------------------

TEST(NSWineRegistry, SettingAValueMovesItsSectionToTheEnd)
{
    const QString rest = qs(kIntro) + qs(kDrivers) + qs(kGameOverrides) + qs(kGame) + qs(kSetupOverrides)
        + qs(kEmptyOverrides) + qs(kLast);
    const QString withoutLast = qs(kIntro) + qs(kDirect3D) + qs(kDrivers) + qs(kGameOverrides) + qs(kGame)
        + qs(kSetupOverrides) + qs(kEmptyOverrides);
    const QString withoutDrivers = QString(sample()).remove(qs(kDrivers));
    struct Case { const char *what; const char *value; const char *key; QString header; QString result; bool accepted = true; };
    const Case cases[] = {
        {"existing key keeps its place, section loses its time stamp", "\"vulkan\"", "renderer", kDirect3DHeader,
         rest + qs("\n[Software\\\\Wine\\\\Direct3D]\n\"csmt\"=dword:00000001\n\"renderer\"=\"vulkan\"\n")},
        {"a new key is the first entry", "dword:00000000", "strict_draw_ordering", kDirect3DHeader,
         rest + qs("\n[Software\\\\Wine\\\\Direct3D]\n\"strict_draw_ordering\"=dword:00000000\n\"csmt\"=dword:00000001\n\"renderer\"=\"gl\"\n")},
        {"a missing section is made at the end", "\"mac\"", "Graphics", qs("[Software\\\\Wine\\\\Mac Driver]"),
         sample() + qs("\n[Software\\\\Wine\\\\Mac Driver]\n\"Graphics\"=\"mac\"\n")},
        {"removing the only entry leaves the header", nullptr, "Audio", kDriversHeader,
         withoutDrivers + qs("\n[Software\\\\Wine\\\\Drivers]\n\n")},
        {"the last entry of the file", "\"start\"", "Tail", kLastHeader,
         withoutLast + qs("[Software\\\\Wine\\\\Last]\n\"Product\"=") + kProductHex + qs("\n\"Tail\"=\"start\"\n")},
        {"a long hex value is replaced whole", "hex:ff", "Product", kLastHeader,
         withoutLast + qs("[Software\\\\Wine\\\\Last]\n\"Product\"=hex:ff\n\"Tail\"=\"end\"\n")},
        {"a long hex value is removed whole", "", "Product", kLastHeader,
         withoutLast + qs("[Software\\\\Wine\\\\Last]\n\"Tail\"=\"end\"\n")},
        {"the default value", "\"x\"", nullptr, kGameHeader,
         QString(sample()).remove(qs(kGame)) + qs("\n[Software\\\\Wine\\\\AppDefaults\\\\game.exe]\n@=\"x\"\n\"Version\"=\"win7\"\n")},
        // Nothing that would break the file or make a key by removing a value.
        {"removing from a missing section", nullptr, "Graphics", qs("[Software\\\\Wine\\\\Mac Driver]"), sample()},
        {"a value with a bare line break", "\"a\"\n\"b\"=\"c\"", "renderer", kDirect3DHeader, sample(), false},
        {"a value ending in a backslash", "hex:01,\\", "renderer", kDirect3DHeader, sample(), false},
        {"a key with a line break", "\"1\"", "a\nb", kDirect3DHeader, sample(), false},
        {"a header without brackets", "\"1\"", "a", qs("Software\\\\Wine\\\\Drivers"), sample(), false},
        {"a header with a line break", "\"1\"", "a", qs("[A]\n[B]"), sample(), false},
    };
    for (const Case &c : cases) {
        const auto registry = sampleRegistry();
        EXPECT_EQ(registry->setValue(qs(c.value), qs(c.key), c.header), c.accepted) << c.what;
        EXPECT_EQ(registry->registryContents(), c.result) << c.what;
    }
}

TEST(NSWineRegistry, HeadersAreFoundWhateverTheirCaseAndKeepTheFilesSpelling)
{
    const QString drivers = qs("[software\\\\wine\\\\DRIVERS] 1700000001\n\"Audio\"=\"alsa\"\n\n");
    const QString overrides = qs("[Software\\\\Wine\\\\appdefaults\\\\Game.exe\\\\dlloverrides] 1700000002\n\"dinput8\"=\"native\"\n\n");
    const QString longer = qs("[Software\\\\Wine\\\\Direct3DX] 1700000003\n\"x\"=\"1\"\n\n");
    const QString direct3D = qs("[Software\\\\Wine\\\\Direct3d] 1700000000\n#time=1d9d2b3c4e5f607\n\"csmt\"=dword:00000001\n\n");
    const QString text = qs(kIntro) + drivers + overrides + longer + direct3D + qs(kLast);

    auto registry = NSWineRegistry::registriesFromString(text);
    ASSERT_TRUE(registry);
    EXPECT_EQ(registry->registryEntriesWithHeader(kDirect3DHeader), qs("\"csmt\"=dword:00000001"));
    EXPECT_EQ(registry->getStringValueForKey(qs("Audio"), kDriversHeader), qs("alsa"));
    EXPECT_EQ(registry->registriesWhichHeaderMatchesWithGramar(qs("[Software\\\\Wine\\\\AppDefaults\\\\*\\\\DllOverrides]")),
              QStringList{overrides.trimmed()});

    // The one section changes, under the file's own spelling; no second one is made.
    ASSERT_TRUE(registry->setValue(qs("\"512\""), qs("VideoMemorySize"), kDirect3DHeader));
    const QString edited = registry->registryContents();
    EXPECT_EQ(edited.count(qs("direct3d]"), Qt::CaseInsensitive), 1);
    EXPECT_TRUE(edited.endsWith(qs("[Software\\\\Wine\\\\Direct3d]\n\"VideoMemorySize\"=\"512\"\n\"csmt\"=dword:00000001\n")))
        << edited.toStdString();
    EXPECT_TRUE(edited.contains(longer));

    registry->deleteRegistryWithHeader(qs("[SOFTWARE\\\\WINE\\\\DRIVERS]"));
    EXPECT_FALSE(registry->registryContents().contains(qs("alsa")));
    EXPECT_TRUE(registry->registryEntriesWithHeader(kDriversHeader).isEmpty());
}

// Wine loads every section of a key into the one key, in file order: a value
// named again (whatever the case of its letters) takes the later data and
// keeps the first spelling of its name.
TEST(NSWineRegistry, RepeatedSectionsAreOneKeyAsWineReadsThem)
{
    const QString first = qs(R"REG([Software\\Marrowgate\\Repeated] 1700000000
#time=1d9d2b3c4e5f607
"a"="first-a"
"b"="first-b"
"Same"="first"
"h"=hex:01,02,\
  03

)REG");
    const QString other = qs(R"REG([Software\\Marrowgate\\Other] 1700000001
"o"="1"

)REG");
    const QString second = qs(R"REG([software\\marrowgate\\REPEATED] 1700000002
"c"="second-c"
"b"="second-b"
"same"="second"
"h"=hex:ff,\
  fe
)REG");
    const QString header = qs(R"([Software\\Marrowgate\\Repeated])");
    const QString text = qs(kIntro) + first + other + second;
    const QString merged = qs("\"a\"=\"first-a\"\n\"b\"=\"second-b\"\n\"Same\"=\"second\"\n\"h\"=hex:ff,\\\n  fe\n\"c\"=\"second-c\"");

    const auto registry = NSWineRegistry::registriesFromString(text);
    ASSERT_TRUE(registry);
    EXPECT_EQ(registry->registryEntriesWithHeader(header), merged);
    EXPECT_EQ(registry->getKeysAtRegistryHeader(header), (QStringList{qs("a"), qs("b"), qs("Same"), qs("h"), qs("c")}));
    EXPECT_EQ(registry->getStringValueForKey(qs("b"), header), qs("second-b"));
    EXPECT_EQ(registry->getStringValueForKey(qs("Same"), header), qs("second"));
    EXPECT_EQ(registry->getValueForKey(qs("h"), header), qs("hex:ff,\\\n  fe"));
    EXPECT_EQ(registry->getStringValueForKey(qs("c"), header), qs("second-c"));

    // An edit leaves one section, under the first copy's spelling, that holds
    // what Wine read and the change.
    struct Case { const char *what; QVariantMap values; QString entries; };
    const Case cases[] = {
        {"a value of both copies", {{qs("b"), qs("\"changed\"")}},
         qs("\"a\"=\"first-a\"\n\"b\"=\"changed\"\n\"Same\"=\"second\"\n\"h\"=hex:ff,\\\n  fe\n\"c\"=\"second-c\"")},
        {"a value of the first copy only", {{qs("a"), qs("\"changed\"")}},
         qs("\"a\"=\"changed\"\n\"b\"=\"second-b\"\n\"Same\"=\"second\"\n\"h\"=hex:ff,\\\n  fe\n\"c\"=\"second-c\"")},
        {"a removed value", {{qs("c"), QVariant()}},
         qs("\"a\"=\"first-a\"\n\"b\"=\"second-b\"\n\"Same\"=\"second\"\n\"h\"=hex:ff,\\\n  fe")},
        {"a new value", {{qs("n"), qs("\"new\"")}}, qs("\"n\"=\"new\"\n") + merged},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto edited = NSWineRegistry::registriesFromString(text);
        ASSERT_TRUE(edited->setValues(c.values, header));
        EXPECT_EQ(edited->registryContents(), qs(kIntro) + other + header + qs("\n") + c.entries + qs("\n"));
        EXPECT_EQ(edited->registryEntriesWithHeader(header), c.entries);
    }

    const auto removed = NSWineRegistry::registriesFromString(text);
    removed->deleteRegistryWithHeader(header);
    EXPECT_EQ(removed->registryContents(), qs(kIntro) + other);
    EXPECT_TRUE(removed->getStringValueForKey(qs("b"), header).isNull());
}

TEST(NSWineRegistry, SettingValuesAppliesThemInTheMapsOrder)
{
    const auto registry = sampleRegistry();
    EXPECT_TRUE(registry->setValues({{qs("renderer"), QVariant()},
                                     {qs("csmt"), qs("dword:00000000")},
                                     {qs("VideoMemorySize"), qs("\"512\"")},
                                     {qs("UseGLSL"), 3}},
                                    kDirect3DHeader));
    EXPECT_EQ(registry->registryEntriesWithHeader(kDirect3DHeader),
              qs("\"VideoMemorySize\"=\"512\"\n\"csmt\"=dword:00000000"));
    EXPECT_TRUE(registry->registryContents().endsWith(qs("[Software\\\\Wine\\\\Direct3D]\n\"VideoMemorySize\"=\"512\"\n\"csmt\"=dword:00000000\n")));

    const auto untouched = sampleRegistry();
    EXPECT_TRUE(untouched->setValues({}, kDirect3DHeader));
    EXPECT_EQ(untouched->registryContents(), sample());

    // One refused value refuses them all: nothing of the others is written.
    const auto refused = sampleRegistry();
    EXPECT_FALSE(refused->setValues({{qs("csmt"), qs("dword:00000000")}, {qs("renderer"), qs("\"gl\"\n\"x\"=\"1\"")}},
                                    kDirect3DHeader));
    EXPECT_EQ(refused->registryContents(), sample());
}

TEST(NSWineRegistry, ReadsValuesThroughTheHeader)
{
    const auto registry = sampleRegistry();
    EXPECT_EQ(registry->getValueForKey(qs("csmt"), kDirect3DHeader), qs("dword:00000001"));
    EXPECT_EQ(registry->getStringValueForKey(qs("renderer"), kDirect3DHeader), qs("gl"));
    EXPECT_TRUE(registry->getStringValueForKey(qs("csmt"), kDirect3DHeader).isNull());
    EXPECT_EQ(registry->getValueForKey(qs("Product"), kLastHeader), kProductHex);
    EXPECT_EQ(registry->getKeysAtRegistryHeader(kLastHeader), (QStringList{qs("Product"), qs("Tail")}));
    EXPECT_TRUE(registry->getValueForKey(qs("csmt"), qs("[Software\\\\Wine\\\\Missing]")).isNull());
    EXPECT_TRUE(registry->getKeysAtRegistryHeader(qs("[Software\\\\Wine\\\\Missing]")).isEmpty());
}

TEST(NSWineRegistry, ARegistryWithoutTextStaysWithoutText)
{
    const auto registry = NSWineRegistry::registriesFromString(qs(""));
    ASSERT_TRUE(registry);
    registry->setRegistryContents(QString());
    EXPECT_FALSE(registry->setValue(qs("\"mac\""), qs("Graphics"), kDriversHeader));
    EXPECT_FALSE(registry->addRegistry(qs("[A]\n\"a\"=\"1\"")));
    registry->deleteRegistryWithHeader(kDriversHeader);
    EXPECT_TRUE(registry->registryContents().isNull());
    EXPECT_TRUE(registry->registryEntriesWithHeader(kDriversHeader).isEmpty());
    EXPECT_TRUE(registry->registriesWhichHeaderMatchesWithGramar(qs("[*]")).isEmpty());
    EXPECT_TRUE(registry->getValueForKey(qs("Graphics"), kDriversHeader).isNull());
    EXPECT_FALSE(registry->synchronize());
}

// --- Entries ----------------------------------------------------------------

TEST(NSWineRegistry, ReadsRawValuesFromEntries)
{
    const QString entries = qs(R"("s"="plain"
"q"="say \"hi\""
"d"=dword:0000002a
"e"=""
"k"=
"p"="C:\\Program Files\\x=y"
"mail"="me@=host"
"x"=str(2):"%ProgramFiles%"
"h"=hex:01,02,\
  03,04
"u"="unterminated
@="default"
"t"="tail")");
    struct Case { const char *key; const char *raw; const char *string; };
    const Case cases[] = {
        {"s", R"("plain")", "plain"},
        {"q", R"("say \"hi\"")", R"(say \"hi\")"},
        {"d", "dword:0000002a", nullptr},
        {"e", R"("")", ""},
        {"k", "", nullptr},
        {"p", R"("C:\\Program Files\\x=y")", R"(C:\\Program Files\\x=y)"},
        {"x", R"(str(2):"%ProgramFiles%")", nullptr},
        {"h", "hex:01,02,\\\n  03,04", nullptr},
        {"u", R"("unterminated)", nullptr},
        {nullptr, R"("default")", "default"},
        {"", R"("default")", "default"},
        {"t", R"("tail")", "tail"},
        {"missing", nullptr, nullptr},
        {"plain", nullptr, nullptr},
        {"a\nb", nullptr, nullptr},
    };
    for (const Case &c : cases) {
        const QString raw = NSWineRegistry::getValueForKeyFromRegistryEntries(qs(c.key), entries);
        EXPECT_EQ(raw, qs(c.raw)) << (c.key ? c.key : "(default)");
        EXPECT_EQ(raw.isNull(), c.raw == nullptr) << (c.key ? c.key : "(default)");
        const QString string = NSWineRegistry::getStringValueForKeyFromRegistryEntries(qs(c.key), entries);
        EXPECT_EQ(string, qs(c.string)) << (c.key ? c.key : "(default)");
        EXPECT_EQ(string.isNull(), c.string == nullptr) << (c.key ? c.key : "(default)");
    }
    // "@=" inside another value is not the default value.
    EXPECT_TRUE(NSWineRegistry::getValueForKeyFromRegistryEntries(QString(), qs(R"("mail"="me@=host")")).isNull());
}

TEST(NSWineRegistry, ListsTheKeysOfEntries)
{
    struct Case { const char *entries; QStringList keys; };
    const Case cases[] = {
        {"@=\"x\"\n\"a\"=\"1\"\n\n\"b\"=dword:00000001", {qs("@"), qs("a"), qs("b")}},
        {"\"h\"=hex:01,\\\n  02,03\n\"z\"=\"1\"", {qs("h"), qs("z")}},
        {R"("a\"=b"="x")", {qs(R"(a\"=b)")}},
        {R"("C:\\dir\\"="x")", {qs(R"(C:\\dir\\)")}},
        {"no key here\n\"open=", {}},
        {"", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NSWineRegistry::getKeysFromRegistryEntries(qs(c.entries)), c.keys) << c.entries;
}

TEST(NSWineRegistry, ChangesEntriesInPlace)
{
    const char *entries = "\"a\"=\"1\"\n\"b\"=dword:00000002\n\"c\"=\"x=y\"";
    struct Case { const char *entries; const char *value; const char *key; const char *result; };
    const Case cases[] = {
        {entries, "\"9\"", "b", "\"a\"=\"1\"\n\"b\"=\"9\"\n\"c\"=\"x=y\""},
        {entries, "\"n\"", "d", "\"d\"=\"n\"\n\"a\"=\"1\"\n\"b\"=dword:00000002\n\"c\"=\"x=y\""},
        {entries, nullptr, "a", "\"b\"=dword:00000002\n\"c\"=\"x=y\""},
        {entries, "", "b", "\"a\"=\"1\"\n\"c\"=\"x=y\""},
        {entries, nullptr, "c", "\"a\"=\"1\"\n\"b\"=dword:00000002\n"},
        {entries, nullptr, "missing", entries},
        {"", "\"v\"", "k", "\"k\"=\"v\"\n"},
        {"\"ab\"=\"1\"\n\"b\"=\"2\"", "\"3\"", "b", "\"ab\"=\"1\"\n\"b\"=\"3\""},
        {"\"mail\"=\"me@=host\"", "\"d\"", nullptr, "@=\"d\"\n\"mail\"=\"me@=host\""},
        {"@=\"d\"\n\"a\"=\"1\"", nullptr, "", "\"a\"=\"1\""},
        {"\"h\"=hex:01,02,\\\n  03,04\n\"z\"=\"1\"", "hex:ff", "h", "\"h\"=hex:ff\n\"z\"=\"1\""},
        {"\"h\"=hex:01,02,\\\n  03,04\n\"z\"=\"1\"", nullptr, "h", "\"z\"=\"1\""},
        {"\"z\"=\"1\"", "hex:01,\\\n  02", "h", "\"h\"=hex:01,\\\n  02\n\"z\"=\"1\""},
        // Refused: these would break the lines of the file.
        {entries, "\"1\"\n\"y\"=\"2\"", "a", entries},
        {entries, "hex:01,\\", "a", entries},
        {entries, "\"1\"\r", "a", entries},
        {entries, "\"1\"", "a\nb", entries},
    };
    for (const Case &c : cases) {
        QString text = qs(c.entries);
        const bool accepted = NSWineRegistry::setValueForKeyAtRegistryEntries(qs(c.value), qs(c.key), text);
        // Only the refused edits leave the entries as given.
        EXPECT_EQ(accepted, &c < std::end(cases) - 4) << c.entries << " / " << (c.key ? c.key : "(default)");
        EXPECT_EQ(text, qs(c.result)) << c.entries << " / " << (c.key ? c.key : "(default)");
    }

    QString text = qs(entries);
    EXPECT_TRUE(NSWineRegistry::setValuesAtRegistryEntries({{qs("a"), qs("\"2\"")}, {qs("b"), QVariant(5)}, {qs("new"), qs("\"n\"")}}, text));
    EXPECT_EQ(text, qs("\"new\"=\"n\"\n\"a\"=\"2\"\n\"c\"=\"x=y\""));
    EXPECT_FALSE(NSWineRegistry::setValuesAtRegistryEntries({{qs("a"), qs("\"3\"")}, {qs("b\nc"), qs("\"4\"")}}, text));
    EXPECT_EQ(text, qs("\"new\"=\"n\"\n\"a\"=\"2\"\n\"c\"=\"x=y\""));
}

// --- Files and paths ------------------------------------------------------

TEST_F(WineRegistryFiles, MakesRegistriesFromFilesAndText)
{
    const QString wrapper = makeWrapper(QStringLiteral("Game.app"), sample().toLatin1());
    const QString userReg = wrapper + QStringLiteral("/Contents/Resources/user.reg");
    writeFile(folder + QStringLiteral("/x/odd/accent.reg"), QByteArray("[A] 1\n\"a\"=\"caf\xc3\xa9\"\n"));
    QDir().mkpath(folder + QStringLiteral("/x/odd/folder.reg"));

    struct Case { QString path; bool made; bool hasText; };
    const Case cases[] = {
        {userReg, true, true},
        {wrapper + QStringLiteral("/Contents/Resources/system.reg"), true, false},
        {folder + QStringLiteral("/x/odd/accent.reg"), true, false},
        {folder + QStringLiteral("/x/odd/folder.reg"), true, false},
        {wrapper + QStringLiteral("/Contents/Resources/user.txt"), false, false},
        {wrapper + QStringLiteral("/Contents/Resources/user.REG"), false, false},
        {QString(), false, false},
    };
    for (const Case &c : cases) {
        const auto registry = NSWineRegistry::registriesFromFileAtPath(c.path);
        EXPECT_EQ(bool(registry), c.made) << c.path.toStdString();
        if (registry) {
            EXPECT_EQ(!registry->registryContents().isNull(), c.hasText) << c.path.toStdString();
        }
    }

    const auto fromFile = NSWineRegistry::registriesFromFileAtPath(userReg);
    EXPECT_EQ(fromFile->registryContents(), sample());
    EXPECT_EQ(fromFile->registryPath(), userReg);

    const auto named = NSWineRegistry::registriesFromFileNamed(QStringLiteral("user"), wrapper);
    ASSERT_TRUE(named);
    EXPECT_EQ(named->registryPath(), userReg);
    EXPECT_EQ(named->registryContents(), sample());
    EXPECT_FALSE(NSWineRegistry::registriesFromFileNamed(QStringLiteral("user"), folder + QStringLiteral("/None.app")));

    const QString crossOver = folder + QStringLiteral("/Cx.app");
    const QString cxPrefix = crossOver + QStringLiteral("/Contents/SharedSupport/CrossOverGames/support/default/");
    writeFile(cxPrefix + QStringLiteral("system.reg"), QByteArray("[A] 1\n\"a\"=\"1\"\n"));
    const auto cx = NSWineRegistry::registriesFromFileNamed(QStringLiteral("system"), crossOver);
    ASSERT_TRUE(cx);
    EXPECT_EQ(cx->registryPath(), cxPrefix + QStringLiteral("system.reg"));
    EXPECT_EQ(cx->getStringValueForKey(qs("a"), qs("[A]")), qs("1"));

    EXPECT_FALSE(NSWineRegistry::registriesFromString(QString()));
    const auto fromText = NSWineRegistry::registriesFromString(qs(""));
    ASSERT_TRUE(fromText);
    EXPECT_EQ(fromText->registryContents(), qs(""));
    EXPECT_FALSE(fromText->registryContents().isNull());
    EXPECT_TRUE(fromText->registryPath().isNull());
    EXPECT_FALSE(fromText->reloadContents());
    EXPECT_FALSE(fromText->synchronize());
}

TEST_F(WineRegistryFiles, FollowsItsFileWhenTheWrapperIsMoved)
{
    const QString wrapper = makeWrapper(QStringLiteral("Before.app"), sample().toLatin1());
    const QString header = qs("[Software\\\\Marrowgate\\\\Moved]");
    {
        const auto registry = NSWineRegistry::registriesFromFileNamed(QStringLiteral("user"), wrapper);
        ASSERT_TRUE(registry);
        const QStringList trackers = trackersIn(wrapper + QStringLiteral("/Contents"));
        ASSERT_EQ(trackers.size(), 1);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\.mg_tracker_[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                        .match(trackers.first()).hasMatch()) << trackers.first().toStdString();
        EXPECT_EQ(QFileInfo(wrapper + QStringLiteral("/Contents/") + trackers.first()).size(), 0);

        const QString moved = folder + QStringLiteral("/Moved Away/After Move.app");
        QDir().mkpath(folder + QStringLiteral("/Moved Away"));
        ASSERT_TRUE(QRXFileManager::moveItemAtPath(wrapper, moved));
        EXPECT_EQ(registry->registryPath(), moved + QStringLiteral("/Contents/Resources/user.reg"));

        ASSERT_TRUE(registry->reloadContents());
        ASSERT_TRUE(registry->setValue(qs("\"after\""), qs("Where"), header));
        ASSERT_TRUE(registry->synchronize());
        EXPECT_FALSE(QFileInfo::exists(wrapper));
        const auto check = NSWineRegistry::registriesFromFileAtPath(moved + QStringLiteral("/Contents/Resources/user.reg"));
        EXPECT_EQ(check->getStringValueForKey(qs("Where"), header), qs("after"));

        // Renamed in place as well.
        const QString renamed = folder + QStringLiteral("/Moved Away/Renamed.app");
        ASSERT_TRUE(QRXFileManager::moveItemAtPath(moved, renamed));
        EXPECT_EQ(registry->registryPath(), renamed + QStringLiteral("/Contents/Resources/user.reg"));
        ASSERT_TRUE(registry->reloadContents());
        EXPECT_EQ(registry->getStringValueForKey(qs("Where"), header), qs("after"));
    }
    // The trackers go with the registries that kept them (the check's and the moved one's).
    EXPECT_TRUE(trackersIn(folder + QStringLiteral("/Moved Away/Renamed.app/Contents")).isEmpty());
}

TEST_F(WineRegistryFiles, EachPathMakesANewTrackerAndForgettingThePathDropsIt)
{
    const QString wrapper = makeWrapper(QStringLiteral("Paths.app"), sample().toLatin1());
    const QString contents = wrapper + QStringLiteral("/Contents");
    const QString userReg = contents + QStringLiteral("/Resources/user.reg");
    const auto registry = NSWineRegistry::registriesFromFileAtPath(userReg);
    const QStringList first = trackersIn(contents);
    ASSERT_EQ(first.size(), 1);

    registry->setRegistryPath(userReg);
    const QStringList second = trackersIn(contents);
    ASSERT_EQ(second.size(), 1);
    EXPECT_NE(second, first);

    struct Case { QString path; QString result; };
    const Case cases[] = {
        {QString(), QString()},
        {contents + QStringLiteral("/Resources/user.txt"), QString()},
        {qs("/no/such/place/user.reg"), qs("/no/such/place/user.reg")},
        {userReg, userReg},
    };
    for (const Case &c : cases) {
        registry->setRegistryPath(c.path);
        EXPECT_EQ(registry->registryPath(), c.result) << c.path.toStdString();
        EXPECT_EQ(registry->registryPath().isNull(), c.result.isNull()) << c.path.toStdString();
    }
    EXPECT_EQ(trackersIn(contents).size(), 1);

    // A tracker that someone removed leaves the path that was set.
    QFile::remove(contents + QLatin1Char('/') + trackersIn(contents).first());
    EXPECT_EQ(registry->registryPath(), userReg);
    EXPECT_TRUE(registry->reloadContents());
}

TEST_F(WineRegistryFiles, ReloadsAndSynchronizesTheWholeText)
{
    const QString wrapper = makeWrapper(QStringLiteral("Sync.app"), sample().toLatin1());
    const QString userReg = wrapper + QStringLiteral("/Contents/Resources/user.reg");
    QFile::setPermissions(userReg, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    const auto registry = NSWineRegistry::registriesFromFileAtPath(userReg);

    ASSERT_TRUE(registry->setValue(qs("\"mac\""), qs("Graphics"), kDriversHeader));
    ASSERT_TRUE(registry->synchronize());
    EXPECT_EQ(readAll(userReg), registry->registryContents().toLatin1());
    const QFileDevice::Permissions ofWhoever = QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
    EXPECT_EQ(QFile::permissions(userReg) & ~ofWhoever, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    EXPECT_EQ(QDir(QFileInfo(userReg).path()).entryList(QDir::Files | QDir::Hidden), QStringList{qs("user.reg")});

    // Someone else changes the file: reloading takes their text.
    writeFile(userReg, QByteArray("[B] 1\n\"b\"=\"2\"\n"));
    ASSERT_TRUE(registry->reloadContents());
    EXPECT_EQ(registry->registryContents(), qs("[B] 1\n\"b\"=\"2\"\n"));

    // A failed read keeps the text.
    writeFile(userReg, QByteArray("[B] 1\n\"b\"=\"\xff\"\n"));
    EXPECT_FALSE(registry->reloadContents());
    EXPECT_EQ(registry->registryContents(), qs("[B] 1\n\"b\"=\"2\"\n"));
    QFile::remove(userReg);
    EXPECT_FALSE(registry->reloadContents());
    EXPECT_EQ(registry->registryContents(), qs("[B] 1\n\"b\"=\"2\"\n"));

    // Text that isn't ASCII never reaches the file.
    writeFile(userReg, QByteArray("[B] 1\n"));
    ASSERT_TRUE(registry->setValue(qs("\"caf\u00e9\""), qs("b"), qs("[B]")));
    EXPECT_FALSE(registry->synchronize());
    EXPECT_EQ(readAll(userReg), QByteArray("[B] 1\n"));

    // A folder that is gone.
    const auto lost = NSWineRegistry::registriesFromString(qs("[A]\n"));
    lost->setRegistryPath(folder + QStringLiteral("/gone/Resources/user.reg"));
    EXPECT_FALSE(lost->synchronize());
}

// A registry of many MiB is read and searched a slice at a time, slices at
// once, and each slice is read in pieces: what lies across the cut between
// two slices, or two pieces, reads as anywhere else.
TEST_F(WineRegistryFiles, ALargeRegistryReadsTheSameAcrossTheCutsBetweenItsSlices)
{
    const qsizetype size = 16 * 1024 * 1024 + 1000;
    // Wherever the text may be cut, whatever number of slices it is read in;
    // the first slice's pieces are cut every 256 KiB.
    std::vector<qsizetype> cuts{256 * 1024, 512 * 1024};
    for (qsizetype slices = 2; slices <= 4; ++slices)
        for (qsizetype slice = 1; slice < slices; ++slice)
            cuts.push_back(size * slice / slices);
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

    // Filler sections up to `end`, the last one padded to end there.
    const QByteArray fillerHead = "[Software\\\\Marrowgate\\\\Filler] 1700000000\n\"v\"=\"";
    QByteArray text;
    QByteArray fillersOnly;
    const auto fillTo = [&](qsizetype end) {
        while (end - text.size() > 8192) {
            const QByteArray filler = fillerHead + QByteArray(4000, 'f') + "\"\n\n";
            text += filler;
            fillersOnly += filler;
        }
        const QByteArray filler = fillerHead + QByteArray(end - text.size() - fillerHead.size() - 3, 'f') + "\"\n\n";
        text += filler;
        fillersOnly += filler;
    };
    // Each copy of the key begins just before a cut, and holds a line like
    // its header, which belongs to the copy and begins no other one.
    const QByteArray header = "[Software\\\\Marrowgate\\\\Cut]";
    QByteArray copiesOnly;
    for (std::size_t index = 0; index < cuts.size(); ++index) {
        fillTo(cuts[index] - 5);
        const QByteArray number = QByteArray::number(qulonglong(index));
        const QByteArray copy = header + " 1700000000\n\"k" + number + "\"=\"" + number + "\"\n\"Same\"=\"" + number
            + "\"\n" + header + " inside\n\n";
        text += copy;
        copiesOnly += copy;
    }
    fillTo(size);
    ASSERT_EQ(text.size(), size);

    const QString wrapper = makeWrapper(QStringLiteral("Large.app"), text);
    const QString userReg = wrapper + QStringLiteral("/Contents/Resources/user.reg");
    const QString headerText = QString::fromLatin1(header);
    const auto small = NSWineRegistry::registriesFromString(QString::fromLatin1(copiesOnly));
    const auto large = NSWineRegistry::registriesFromFileAtPath(userReg);
    ASSERT_TRUE(large);
    ASSERT_EQ(large->registryContents().size(), size);
    EXPECT_EQ(large->registryEntriesWithHeader(headerText), small->registryEntriesWithHeader(headerText));
    ASSERT_TRUE(small->setValue(qs("\"changed\""), qs("Same"), headerText));
    ASSERT_TRUE(large->setValue(qs("\"changed\""), qs("Same"), headerText));
    ASSERT_TRUE(large->synchronize());
    EXPECT_TRUE(readAll(userReg) == fillersOnly + header + "\n" + small->registryEntriesWithHeader(headerText).toLatin1() + "\n");

    // A run of three line breaks, or a byte beyond ASCII, across a cut.
    struct Case { const char *what; qsizetype offset; QByteArray bytes; bool read; };
    const Case cases[] = {
        {"three line breaks, two before the cut", -2, "\n\n\n", true},
        {"three line breaks, one before the cut", -1, "\n\n\n", true},
        {"a byte beyond ASCII just before the cut", -1, "\xe9", false},
        {"a byte beyond ASCII just after the cut", 0, "\xe9", false},
    };
    for (const qsizetype cut : cuts) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(cut));
            QByteArray changed = text;
            changed.replace(cut + c.offset, c.bytes.size(), c.bytes);
            writeFile(userReg, changed);
            const auto registry = NSWineRegistry::registriesFromFileAtPath(userReg);
            ASSERT_EQ(registry->registryContents().isNull(), !c.read);
            if (!c.read)
                continue;
            // An edit shrinks every longer run of blank lines.
            ASSERT_TRUE(registry->addRegistry(qs("[A]")));
            EXPECT_FALSE(registry->registryContents().contains(qs("\n\n\n")));
        }
    }
}

TEST_F(WineRegistryFiles, AFullDiskLeavesTheOldFileWhole)
{
    QByteArray big;
    for (int section = 0; big.size() < 256 * 1024; ++section)
        big += "[Software\\\\Marrowgate\\\\Filler\\\\" + QByteArray::number(section) + "] 1700000000\n\"Value\"=\"filler text\"\n\n";
    const QString wrapper = makeWrapper(QStringLiteral("Full.app"), big);
    const QString userReg = wrapper + QStringLiteral("/Contents/Resources/user.reg");
    const auto registry = NSWineRegistry::registriesFromFileAtPath(userReg);
    ASSERT_TRUE(registry);
    ASSERT_TRUE(registry->setValue(qs("\"changed\""), qs("Value"), qs("[Software\\\\Marrowgate\\\\Filler\\\\0]")));

    // Files may grow to only half the registry's size, as on a disk that fills up mid-write.
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = big.size() / 2;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool written = registry->synchronize();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(readAll(userReg), big);
    EXPECT_EQ(QDir(QFileInfo(userReg).path()).entryList(QDir::Files | QDir::Hidden), QStringList{qs("user.reg")});
    // With room again the same text goes through.
    EXPECT_TRUE(registry->synchronize());
    EXPECT_EQ(readAll(userReg), registry->registryContents().toLatin1());
}
