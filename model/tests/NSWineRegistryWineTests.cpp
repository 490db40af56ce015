// The registry text model against registries Wine itself reads and writes.

#include "model/NSWineRegistry.h"
#include "platform/AtomicFile.h"
#include "platform/QRXFileManager.h"

#include "tests/support/TestEnvironment.h"
#include "tests/support/WineFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <iostream>

namespace {

QString qs(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

} // namespace

namespace {

bool wineReady(QString *reason)
{
    if (!WineFixture::available(reason))
        return false;
    if (WineFixture::templatePrefix().isEmpty()) {
        *reason = QStringLiteral("the template prefix could not be made");
        return false;
    }
    return true;
}

QString regQuery(const QString &prefix, const QStringList &arguments)
{
    const QStringList command = QStringList{QStringLiteral("reg"), QStringLiteral("query")} + arguments;
    QString output;
    if (WineFixture::runInPrefix(prefix, command, &output) || output.contains(QLatin1String("Unable to find")))
        return output;
    // Twice, seldom, on a loaded machine the first Wine run in a fresh
    // prefix ended before `reg` answered at all. A second run reads the same
    // files, so a value that is really missing still fails the test.
    std::cerr << "reg query " << arguments.join(QLatin1Char(' ')).toStdString() << " got no answer, once more: "
              << output.toStdString() << std::endl;
    WineFixture::runInPrefix(prefix, command, &output);
    return output;
}

// Hex digits only, upper case: how `reg query` prints binary data.
QString hexDigits(const QString &raw)
{
    QString digits = raw;
    digits.remove(QStringLiteral("hex:"));
    digits.remove(QRegularExpression(QStringLiteral("[^0-9a-fA-F]")));
    return digits.toUpper();
}

} // namespace

TEST(NSWineRegistryWithWine, WineReadsValuesSetBeforeAndAfterTheWrapperMoves)
{
    QString reason;
    if (!wineReady(&reason))
        GTEST_SKIP() << reason.toStdString();
    const QString folder = TestEnvironment::makeScratchFolder(QStringLiteral("registry-wine"));
    const QString wrapper = WineFixture::makeWrapperWithPrefix(folder, QStringLiteral("Before"));
    ASSERT_FALSE(wrapper.isEmpty());

    const QString userHeader = qs("[Software\\\\Marrowgate\\\\Registry]");
    const QString versionHeader = qs("[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion]");
    const auto user = NSWineRegistry::registriesFromFileNamed(QStringLiteral("user"), wrapper);
    const auto system = NSWineRegistry::registriesFromFileNamed(QStringLiteral("system"), wrapper);
    ASSERT_TRUE(user && system);

    ASSERT_TRUE(user->reloadContents());
    ASSERT_TRUE(user->setValue(qs("\"one\""), qs("First"), userHeader));
    ASSERT_TRUE(user->synchronize());
    ASSERT_TRUE(system->reloadContents());
    const QString productName = system->getStringValueForKey(qs("ProductName"), versionHeader);
    const QString productId = system->getValueForKey(qs("DigitalProductId"), versionHeader);
    ASSERT_FALSE(productName.isEmpty());
    ASSERT_TRUE(productId.contains(qs("\\\n"))) << "expected a long hex value: " << productId.toStdString();
    // An existing section of Wine's moves to the end, time stamp and all.
    ASSERT_TRUE(system->setValue(qs("\"Marrowgate Tests\""), qs("RegisteredOwner"), versionHeader));
    ASSERT_TRUE(system->synchronize());

    const QString moved = folder + QStringLiteral("/Somewhere Else/After Move.app");
    QDir().mkpath(QFileInfo(moved).path());
    ASSERT_TRUE(QRXFileManager::moveItemAtPath(wrapper, moved));
    const QString prefix = moved + QStringLiteral("/Contents/Resources");
    EXPECT_EQ(user->registryPath(), prefix + QStringLiteral("/user.reg"));
    EXPECT_EQ(system->registryPath(), prefix + QStringLiteral("/system.reg"));

    ASSERT_TRUE(user->reloadContents());
    ASSERT_TRUE(user->setValue(qs("dword:0000002a"), qs("Second"), userHeader));
    ASSERT_TRUE(user->synchronize());
    ASSERT_TRUE(system->reloadContents());
    ASSERT_TRUE(system->setValue(qs("\"two\""), qs("Moved"), qs("[Software\\\\Marrowgate\\\\Machine]")));
    ASSERT_TRUE(system->synchronize());
    EXPECT_FALSE(QFileInfo::exists(wrapper));

    const QString userValues = regQuery(prefix, {QStringLiteral("HKCU\\Software\\Marrowgate\\Registry")});
    EXPECT_TRUE(QRegularExpression(QStringLiteral("First\\s+REG_SZ\\s+one")).match(userValues).hasMatch()) << userValues.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Second\\s+REG_DWORD\\s+0x2a")).match(userValues).hasMatch()) << userValues.toStdString();

    const QString machineValues = regQuery(prefix, {QStringLiteral("HKLM\\Software\\Marrowgate\\Machine")});
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Moved\\s+REG_SZ\\s+two")).match(machineValues).hasMatch()) << machineValues.toStdString();

    const QString version = regQuery(prefix, {QStringLiteral("HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion")});
    EXPECT_TRUE(QRegularExpression(QStringLiteral("RegisteredOwner\\s+REG_SZ\\s+Marrowgate Tests")).match(version).hasMatch()) << version.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("ProductName\\s+REG_SZ\\s+") + QRegularExpression::escape(productName))
                    .match(version).hasMatch()) << version.toStdString();
    const QRegularExpressionMatch binary = QRegularExpression(QStringLiteral("DigitalProductId\\s+REG_BINARY\\s+([0-9A-Fa-f]+)")).match(version);
    ASSERT_TRUE(binary.hasMatch()) << version.toStdString();
    EXPECT_EQ(binary.captured(1).toUpper(), hexDigits(productId));
}

TEST(NSWineRegistryWithWine, ReadsAndRemovesWhatWineWrote)
{
    QString reason;
    if (!wineReady(&reason))
        GTEST_SKIP() << reason.toStdString();
    const QString folder = TestEnvironment::makeScratchFolder(QStringLiteral("registry-wine"));
    const QString wrapper = WineFixture::makeWrapperWithPrefix(folder, QStringLiteral("FromWine"));
    ASSERT_FALSE(wrapper.isEmpty());
    const QString prefix = wrapper + QStringLiteral("/Contents/Resources");

    ASSERT_TRUE(WineFixture::runInPrefix(prefix, {QStringLiteral("reg"), QStringLiteral("add"), QStringLiteral("HKCU\\Software\\Marrowgate\\FromWine"),
                                                  QStringLiteral("/v"), QStringLiteral("Greeting"), QStringLiteral("/t"), QStringLiteral("REG_SZ"),
                                                  QStringLiteral("/d"), QStringLiteral("hello \"there\""), QStringLiteral("/f")}));
    ASSERT_TRUE(WineFixture::runInPrefix(prefix, {QStringLiteral("reg"), QStringLiteral("add"), QStringLiteral("HKCU\\Software\\Marrowgate\\FromWine"),
                                                  QStringLiteral("/v"), QStringLiteral("Count"), QStringLiteral("/t"), QStringLiteral("REG_DWORD"),
                                                  QStringLiteral("/d"), QStringLiteral("7"), QStringLiteral("/f")}));

    const QString header = qs("[Software\\\\Marrowgate\\\\FromWine]");
    const auto user = NSWineRegistry::registriesFromFileNamed(QStringLiteral("user"), wrapper);
    ASSERT_TRUE(user && user->reloadContents());
    EXPECT_EQ(user->getStringValueForKey(qs("Greeting"), header), qs(R"(hello \"there\")"));
    EXPECT_EQ(user->getValueForKey(qs("Count"), header), qs("dword:00000007"));
    QStringList keys = user->getKeysAtRegistryHeader(header);
    keys.sort();
    EXPECT_EQ(keys, (QStringList{qs("Count"), qs("Greeting")}));

    ASSERT_TRUE(user->setValue(QString(), qs("Greeting"), header));
    ASSERT_TRUE(user->synchronize());
    const QString values = regQuery(prefix, {QStringLiteral("HKCU\\Software\\Marrowgate\\FromWine")});
    EXPECT_FALSE(values.contains(QStringLiteral("Greeting"))) << values.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Count\\s+REG_DWORD\\s+0x7")).match(values).hasMatch()) << values.toStdString();
}

namespace {

// The string values `reg query` prints for one key, by name.
QMap<QString, QString> wineStrings(const QString &prefix, const QString &key)
{
    QMap<QString, QString> values;
    static const QRegularExpression line(QStringLiteral("^\\s+(\\S+)\\s+REG_SZ\\s+(.*?)\\s*$"), QRegularExpression::MultilineOption);
    for (auto match = line.globalMatch(regQuery(prefix, {key})); match.hasNext();) {
        const QRegularExpressionMatch value = match.next();
        values.insert(value.captured(1), value.captured(2));
    }
    return values;
}

QMap<QString, QString> ourStrings(const QString &wrapper, const QString &header)
{
    QMap<QString, QString> values;
    const auto user = NSWineRegistry::registriesFromFileNamed(QStringLiteral("user"), wrapper);
    if (!user)
        return values;
    for (const QString &key : user->getKeysAtRegistryHeader(header))
        values.insert(key, user->getStringValueForKey(key, header));
    return values;
}

} // namespace

TEST(NSWineRegistryWithWine, AKeyWrittenTwiceIsReadAndEditedAsWineReadsIt)
{
    QString reason;
    if (!wineReady(&reason))
        GTEST_SKIP() << reason.toStdString();
    const QString folder = TestEnvironment::makeScratchFolder(QStringLiteral("registry-wine"));
    const QString wrapper = WineFixture::makeWrapperWithPrefix(folder, QStringLiteral("Repeated"));
    ASSERT_FALSE(wrapper.isEmpty());
    const QString prefix = wrapper + QStringLiteral("/Contents/Resources");
    const QString userReg = prefix + QStringLiteral("/user.reg");
    const QString key = QStringLiteral("HKCU\\Software\\Marrowgate\\Repeated");
    const QString header = qs("[Software\\\\Marrowgate\\\\Repeated]");

    // The same key twice, as a hand or a tool may leave it, with another key between.
    QFile file(userReg);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray repeated = file.readAll() + "\n[Software\\\\Marrowgate\\\\Repeated] 1700000000\n#time=1d9d2b3c4e5f607\n"
        "\"a\"=\"first-a\"\n\"b\"=\"first-b\"\n\"Same\"=\"first\"\n\n[Software\\\\Marrowgate\\\\Between] 1700000001\n\"o\"=\"1\"\n\n"
        "[software\\\\marrowgate\\\\repeated] 1700000002\n\"c\"=\"second-c\"\n\"b\"=\"second-b\"\n\"same\"=\"second\"\n";
    file.close();
    const auto putBack = [&] { return AtomicFile::writeData(userReg, repeated); };

    ASSERT_TRUE(putBack());
    const QMap<QString, QString> ours = ourStrings(wrapper, header);
    const QMap<QString, QString> wines = wineStrings(prefix, key);
    EXPECT_EQ(ours.value(QStringLiteral("b")), QStringLiteral("second-b"));
    EXPECT_EQ(ours, wines);

    // Wine rewrites the file as it ends; each edit starts from the repeated text again.
    ASSERT_TRUE(putBack());
    {
        const auto user = NSWineRegistry::registriesFromFileNamed(QStringLiteral("user"), wrapper);
        ASSERT_TRUE(user && user->setValue(qs("\"changed\""), qs("b"), header));
        ASSERT_TRUE(user->synchronize());
    }
    QMap<QString, QString> expected = wines;
    expected.insert(QStringLiteral("b"), QStringLiteral("changed"));
    EXPECT_EQ(ourStrings(wrapper, header), expected);
    EXPECT_EQ(wineStrings(prefix, key), expected);

    ASSERT_TRUE(putBack());
    {
        const auto user = NSWineRegistry::registriesFromFileNamed(QStringLiteral("user"), wrapper);
        ASSERT_TRUE(user);
        user->deleteRegistryWithHeader(header);
        ASSERT_TRUE(user->synchronize());
    }
    EXPECT_TRUE(ourStrings(wrapper, header).isEmpty());
    EXPECT_TRUE(wineStrings(prefix, key).isEmpty());
    EXPECT_EQ(wineStrings(prefix, QStringLiteral("HKCU\\Software\\Marrowgate\\Between")).value(QStringLiteral("o")), QStringLiteral("1"));
}

// The one-pass reading of a whole file, which the wrapper comparison uses,
// against the header-by-header reading on the files Wine itself wrote.
TEST(NSWineRegistryWithWine, EverySectionOfWinesOwnFilesInOnePassIsWhatEachHeaderGives)
{
    QString reason;
    if (!wineReady(&reason))
        GTEST_SKIP() << reason.toStdString();
    const QRegularExpression headerLine(QStringLiteral("^(\\[[^\\[\\]\\n]*\\])[ \\t\\r]*(\\d+)?[ \\t\\r]*$"),
                                        QRegularExpression::MultilineOption);
    for (const QString &name : {QStringLiteral("user"), QStringLiteral("userdef"), QStringLiteral("system")}) {
        SCOPED_TRACE(name.toStdString());
        QFile file(WineFixture::templatePrefix() + QLatin1Char('/') + name + QStringLiteral(".reg"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const auto registry = NSWineRegistry::registriesFromString(QString::fromUtf8(bytes));
        ASSERT_TRUE(registry);
        const std::vector<NSWineRegistry::Section> sections = NSWineRegistry::sectionsWithEntriesOfText(bytes);
        QSet<QString> expected;
        for (auto match = headerLine.globalMatch(QString::fromUtf8(bytes)); match.hasNext();)
            expected.insert(match.next().captured(1).toLower());
        QSet<QString> listed;
        for (const NSWineRegistry::Section &section : sections)
            listed.insert(section.header.toLower());
        EXPECT_EQ(listed, expected);
        EXPECT_EQ(qsizetype(sections.size()), listed.size()) << "a header listed twice";
        // Header by header reads the whole text each time: every seventh
        // section of the large file is enough.
        const std::size_t step = name == QLatin1String("system") ? 7 : 1;
        for (std::size_t i = 0; i < sections.size(); i += step)
            ASSERT_EQ(sections[i].entries, registry->registryEntriesWithHeader(sections[i].header))
                << qPrintable(sections[i].header);
    }
}
