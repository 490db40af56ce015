#include "platform/PropertyList.h"

#include "tests/support/TestEnvironment.h"

#include <QDateTime>
#include <QFile>
#include <QPoint>
#include <QTimeZone>

#include <QDir>

#include <gtest/gtest.h>

namespace {

QByteArray readFixture(const QString &name)
{
    QFile file(fixturePath(QStringLiteral("plist/") + name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(name);
    return file.readAll();
}

// The dictionary the fixture lists hold, as written by another tool.
QVariantMap everyType()
{
    return {
        {QStringLiteral("String"), QStringLiteral("Café – Wine")},
        {QStringLiteral("Empty String"), QStringLiteral("")},
        {QStringLiteral("Integer"), 42},
        {QStringLiteral("Negative"), -7},
        {QStringLiteral("Big"), qint64(1) << 40},
        {QStringLiteral("Real"), 2.5},
        {QStringLiteral("True"), true},
        {QStringLiteral("False"), false},
        {QStringLiteral("Date"), QDateTime(QDate(2020, 5, 17), QTime(13, 45, 30), QTimeZone::utc())},
        {QStringLiteral("Data"), QByteArray("\x00\x01\xfe\xff", 4)},
        {QStringLiteral("Array"), QVariantList{QStringLiteral("one"), 2, QVariantList{3.5, false}}},
        {QStringLiteral("Dictionary"), QVariantMap{{QStringLiteral("Name"), QStringLiteral("Nested")},
                                                   {QStringLiteral("Path"), QStringLiteral("/Applications/Game.app")},
                                                   {QStringLiteral("Inner"), QVariantMap{{QStringLiteral("Count"), 1}}}}},
        {QStringLiteral("Light/Dark Mode"), QStringLiteral("LIGHT")},
    };
}

// Equal values and equal types, all the way down.
void expectSameValue(const QVariant &actual, const QVariant &expected, const QString &where)
{
    ASSERT_EQ(actual.typeId(), expected.typeId()) << qPrintable(where) << " " << actual.typeName() << " vs " << expected.typeName();
    if (expected.typeId() == QMetaType::QVariantMap) {
        const QVariantMap a = actual.toMap(), e = expected.toMap();
        ASSERT_EQ(a.keys(), e.keys()) << qPrintable(where);
        for (const QString &key : e.keys())
            expectSameValue(a.value(key), e.value(key), where + QLatin1Char('/') + key);
    } else if (expected.typeId() == QMetaType::QVariantList) {
        const QVariantList a = actual.toList(), e = expected.toList();
        ASSERT_EQ(a.size(), e.size()) << qPrintable(where);
        for (qsizetype i = 0; i < e.size(); ++i)
            expectSameValue(a[i], e[i], where + QLatin1Char('[') + QString::number(i) + QLatin1Char(']'));
    } else {
        EXPECT_EQ(actual, expected) << qPrintable(where);
    }
}

}

TEST(PropertyList, ReadsXmlAndBinaryListsOfEveryType)
{
    for (const char *name : {"every-type.xml.plist", "every-type.binary.plist"}) {
        const auto dictionary = PropertyList::readDictionary(readFixture(QString::fromLatin1(name)));
        ASSERT_TRUE(dictionary) << name << ": " << qPrintable(dictionary.message());
        expectSameValue(*dictionary, everyType(), QString::fromLatin1(name));
    }
}

TEST(PropertyList, RoundTripsEveryTypeThroughXml)
{
    QVariantMap values = everyType();
    values.insert(QStringLiteral("Most negative"), std::numeric_limits<qint64>::min());
    values.insert(QStringLiteral("Largest"), std::numeric_limits<qint64>::max());
    values.insert(QStringLiteral("Before 2001"), QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59), QTimeZone::utc()));
    values.insert(QStringLiteral("Empty list"), QVariantList{});
    values.insert(QStringLiteral("Empty dictionary"), QVariantMap{});
    values.insert(QStringLiteral("Markup <&>"), QStringLiteral("a < b & c > \"d\""));

    const auto xml = PropertyList::toXml(values);
    ASSERT_TRUE(xml);
    const auto back = PropertyList::readDictionary(*xml);
    ASSERT_TRUE(back);
    expectSameValue(*back, values, QStringLiteral("round trip"));
}

TEST(PropertyList, WritesFilesWholeAndRefusesWhatAListCannotHold)
{
    const QString path = TestEnvironment::makeScratchFolder(QStringLiteral("plist")) + QStringLiteral("/Info.plist");
    ASSERT_TRUE(PropertyList::writeToFile(path, everyType()));
    expectSameValue(*PropertyList::readDictionaryFromFile(path), everyType(), path);

    const QVariantMap bad{{QStringLiteral("Point"), QVariant::fromValue(QPoint(1, 2))}};
    const Result<void> refused = PropertyList::writeToFile(path, bad);
    EXPECT_FALSE(refused);
    EXPECT_FALSE(refused.message().isEmpty());
    // The earlier file is still there, untouched.
    expectSameValue(*PropertyList::readDictionaryFromFile(path), everyType(), path);
}

// A binary list of one dictionary with one key, a UTF-16 text, whose value is true.
QByteArray binaryListWithUtf16Key(const QByteArray &utf16)
{
    QByteArray list("bplist00");
    list += QByteArray("\xD1\x01\x02", 3);
    const int textOffset = list.size();
    list += char(0x60 | (utf16.size() / 2)) + utf16;
    const int valueOffset = list.size();
    list += char(0x09);
    const int table = list.size();
    list += char(8);
    list += char(textOffset);
    list += char(valueOffset);
    QByteArray trailer(32, '\0');
    trailer[6] = 1; // offset size
    trailer[7] = 1; // reference size
    trailer[15] = 3; // objects
    trailer[31] = char(table);
    return list + trailer;
}

TEST(PropertyList, ABinaryKeyWithANulCharacterIsADamagedList)
{
    const QByteArray plain = binaryListWithUtf16Key(QByteArray("\0a\0b", 4));
    EXPECT_EQ(PropertyList::readDictionary(plain).valueOr(QVariantMap()), (QVariantMap{{QStringLiteral("ab"), true}}));

    for (const QByteArray &key : {QByteArray("\0a\0\0", 4), QByteArray("\0\0", 2), QByteArray("\0\0\0x", 4)}) {
        SCOPED_TRACE(key.toHex().toStdString());
        const Result<QVariant> value = PropertyList::readValue(binaryListWithUtf16Key(key));
        EXPECT_FALSE(value);
        EXPECT_EQ(value.message(), QStringLiteral("The property list is damaged or in an unknown format."));
    }
}

TEST(PropertyList, DamagedOrWrongInputGivesNothingAndAMessage)
{
    const QList<QPair<QString, QByteArray>> cases = {
        {QStringLiteral("truncated binary"), readFixture(QStringLiteral("truncated.binary.plist"))},
        {QStringLiteral("html"), readFixture(QStringLiteral("not-a-plist.plist"))},
        {QStringLiteral("empty"), QByteArray()},
        {QStringLiteral("garbage"), QByteArray("bplist00\xff\xff\xff", 11)},
        {QStringLiteral("array root"), readFixture(QStringLiteral("array-root.plist"))},
    };
    for (const auto &[name, bytes] : cases) {
        const Result<QVariantMap> dictionary = PropertyList::readDictionary(bytes);
        EXPECT_FALSE(dictionary) << qPrintable(name);
        EXPECT_FALSE(dictionary.message().isEmpty()) << qPrintable(name);
    }
    EXPECT_EQ(PropertyList::readValue(readFixture(QStringLiteral("array-root.plist")))->toStringList(),
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));

    const Result<QVariantMap> missing = PropertyList::readDictionaryFromFile(QStringLiteral("/nonexistent/Info.plist"));
    EXPECT_FALSE(missing);
    EXPECT_TRUE(missing.message().contains(QStringLiteral("/nonexistent/Info.plist")));
    EXPECT_TRUE(missing.message().contains(QStringLiteral("No such file"))) << qPrintable(missing.message());
    // A folder opens but can't be read.
    const Result<QVariantMap> folder = PropertyList::readDictionaryFromFile(QDir::tempPath());
    EXPECT_FALSE(folder);
    EXPECT_TRUE(folder.message().contains(QStringLiteral("directory"))) << qPrintable(folder.message());
}
