#include "platform/TypedStreamReader.h"

#include "tests/support/TypedStreamWriter.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Hex bytes separated by spaces, with 'quoted text' for ASCII runs:
// bytes("84 08 'NSString' 01").
QByteArray bytes(const char *spec)
{
    QByteArray out;
    const QByteArray text(spec);
    for (qsizetype i = 0; i < text.size();) {
        const char c = text.at(i);
        if (c == ' ' || c == '\n') {
            ++i;
        } else if (c == '\'') {
            const qsizetype end = text.indexOf('\'', i + 1);
            EXPECT_GT(end, i) << "unterminated text in " << spec;
            out += text.mid(i + 1, end - i - 1);
            i = end + 1;
        } else {
            bool ok = false;
            out += char(text.mid(i, 2).toUInt(&ok, 16));
            EXPECT_TRUE(ok) << "bad hex at " << i << " in " << spec;
            i += 2;
        }
    }
    return out;
}

const char *const header = "04 0b 'streamtyped' 81 e8 03 ";

QByteArray archive(const char *body)
{
    return bytes(header) + bytes(body);
}

// Equal values and equal types, all the way down.
void expectSameValue(const QVariant &actual, const QVariant &expected, const QString &where)
{
    ASSERT_EQ(actual.typeId(), expected.typeId())
        << qPrintable(where) << ": " << actual.typeName() << " vs " << expected.typeName();
    if (expected.typeId() == QMetaType::QVariantMap) {
        const QVariantMap a = actual.toMap(), e = expected.toMap();
        ASSERT_EQ(a.keys(), e.keys()) << qPrintable(where);
        for (auto it = e.constBegin(); it != e.constEnd(); ++it)
            expectSameValue(a.value(it.key()), it.value(), where + QLatin1Char('/') + it.key());
    } else if (expected.typeId() == QMetaType::QVariantList) {
        const QVariantList a = actual.toList(), e = expected.toList();
        ASSERT_EQ(a.size(), e.size()) << qPrintable(where);
        for (qsizetype i = 0; i < e.size(); ++i)
            expectSameValue(a[i], e[i], where + QLatin1Char('[') + QString::number(i) + QLatin1Char(']'));
    } else if (expected.typeId() == QMetaType::QDateTime) {
        EXPECT_EQ(actual.toDateTime(), expected.toDateTime()) << qPrintable(where);
        EXPECT_EQ(actual.toDateTime().offsetFromUtc(), 0) << qPrintable(where);
    } else if (expected.typeId() == qMetaTypeId<LegacyAttributedText>()) {
        EXPECT_EQ(actual.value<LegacyAttributedText>().text, expected.value<LegacyAttributedText>().text)
            << qPrintable(where);
    } else {
        EXPECT_EQ(actual, expected) << qPrintable(where);
    }
}

std::optional<QVariant> readOrReport(const QByteArray &data, const QString &where)
{
    const Result<QVariant> value = TypedStreamReader::readArchive(data);
    EXPECT_TRUE(value) << qPrintable(where) << ": " << qPrintable(value.message());
    if (!value)
        return std::nullopt;
    return value.value();
}

QDateTime utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int msec = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, msec), QTimeZone::utc());
}

QVariant attributed(const QString &text)
{
    return QVariant::fromValue(LegacyAttributedText{text});
}

// What an old WSI file holds: every kind of value, nested.
QVariantMap wsiLikeDescription()
{
    return {
        {QStringLiteral("Creator"), QStringLiteral("Ana Lúcia")},
        {QStringLiteral("Creation Date"), utc(2013, 4, 2, 18, 30, 5, 250)},
        {QStringLiteral("Description"), attributed(QStringLiteral("A port.\nWith two lines – and ✓."))},
        {QStringLiteral("Dependency ID"), 3},
        {QStringLiteral("Size"), qint64(1) << 36},
        {QStringLiteral("Version"), 2.1},
        {QStringLiteral("Use XQuartz"), false},
        {QStringLiteral("Single CPU"), true},
        {QStringLiteral("Icon"), QByteArray("\x89PNG\r\n\x1a\n\x00\x00", 10)},
        {QStringLiteral("EXEs"),
         QVariantList{QVariantMap{{QStringLiteral("Path"), QStringLiteral("C:/Game/game.exe")},
                                  {QStringLiteral("Flags"), QVariantList{QStringLiteral("-windowed"), 1, 0.5}}},
                      QVariantMap{}}},
        {QStringLiteral("Button 1"), QVariantMap{{QStringLiteral("Name"), QStringLiteral("Setup")},
                                                 {QStringLiteral("Hidden"), true}}},
        {QStringLiteral("Winetricks"), QVariantList{}},
    };
}

struct Flavour
{
    const char *name;
    TypedStreamWriter::Options options;
};

const Flavour flavours[] = {
    {"immutable classes", {false, false}},
    {"mutable classes", {true, false}},
    {"shared strings", {false, true}},
};

} // namespace

TEST(TypedStreamReader, RoundTripsEveryTypeThroughTheWriter)
{
    const QList<QPair<const char *, QVariant>> values = {
        {"empty string", QString(QStringLiteral(""))},
        {"ascii string", QStringLiteral("Wineskin")},
        {"unicode string", QStringLiteral("Café – ✓ 🍷")},
        {"string with a byte order mark", QString(QChar(0xfeff)) + QStringLiteral("x")},
        {"long string", QString(300, QLatin1Char('w'))},
        {"true", true},
        {"false", false},
        {"zero", 0},
        {"one", 1},
        {"minus one", -1},
        {"largest one-byte", 127},
        {"smallest one-byte", -110},
        {"top of the tag range", -111},
        {"bottom of the tag range", -128},
        {"128", 128},
        {"largest 2-byte", 32767},
        {"smallest 2-byte", -32768},
        {"32768", 32768},
        {"-32769", -32769},
        {"largest int", std::numeric_limits<int>::max()},
        {"smallest int", std::numeric_limits<int>::min()},
        {"small qint64", qint64(5)},
        {"negative qint64", qint64(-5)},
        {"2^40", qint64(1) << 40},
        {"largest qint64", std::numeric_limits<qint64>::max()},
        {"smallest qint64", std::numeric_limits<qint64>::min()},
        {"double zero", 0.0},
        {"negative zero", -0.0},
        {"two and a half", 2.5},
        {"whole double", 3.0},
        {"negative fraction", -3.75},
        {"a third", 1.0 / 3.0},
        {"2^31", 2147483648.0},
        {"huge double", 1e300},
        {"tiny double", -1e-300},
        {"empty data", QByteArray()},
        {"binary data", QByteArray("\x00\x01\xfe\xff\x84\x86", 6)},
        {"long data", QByteArray(1000, '\x85')},
        {"reference date", utc(2001, 1, 1)},
        {"date with milliseconds", utc(2020, 5, 17, 13, 45, 30, 123)},
        {"date before 2001", utc(1999, 12, 31, 23, 59, 59, 999)},
        {"distant future", utc(4001, 1, 1)},
        {"distant past", utc(1, 1, 1)},
        {"empty attributed text", attributed(QString())},
        {"attributed text", attributed(QStringLiteral("Hello"))},
        {"unicode attributed text", attributed(QStringLiteral("Zwei\nZeilen – ü 🍷"))},
        {"empty list", QVariantList{}},
        {"empty dictionary", QVariantMap{}},
        {"list of everything", QVariantList{QStringLiteral("a"), 1, qint64(2), 3.5, true, QByteArray("d"),
                                            utc(2010, 1, 1), attributed(QStringLiteral("e")), QVariantList{},
                                            QVariantMap{}}},
        {"WSI-like description", wsiLikeDescription()},
    };
    for (const Flavour &flavour : flavours) {
        for (const auto &[name, value] : values) {
            const QString where = QString::fromLatin1(flavour.name) + QStringLiteral(": ") + QString::fromLatin1(name);
            const QByteArray data = TypedStreamWriter::archive(value, flavour.options);
            ASSERT_FALSE(data.isEmpty()) << qPrintable(where);
            EXPECT_TRUE(TypedStreamReader::looksLikeArchive(data)) << qPrintable(where);
            const auto back = readOrReport(data, where);
            if (back)
                expectSameValue(*back, value, where);
        }
    }
}

TEST(TypedStreamReader, ImageComesBackAsItsData)
{
    const QByteArray png("\x89PNG\r\n\x1a\nrest", 12);
    const QVariantMap wsi{{QStringLiteral("Icon"), QVariant::fromValue(TypedStreamWriter::Image{png})}};
    const auto back = readOrReport(TypedStreamWriter::archive(wsi), QStringLiteral("image"));
    ASSERT_TRUE(back);
    expectSameValue(*back, QVariantMap{{QStringLiteral("Icon"), png}}, QStringLiteral("image"));

    // The data may sit deeper, in a representation of another class after
    // other values.
    const QByteArray nested = archive(
        "84 01 40 84 84 84 07 'NSImage' 00 84 84 08 'NSObject' 00 85"
        " 84 01 69 00"
        " 92 84 84 84 10 'NSBitmapImageRep' 00 84 84 0a 'NSImageRep' 00 94"
        " 92 84 84 84 06 'NSData' 00 94 95 04 84 04 '[4c]' 89 50 4e 47 86"
        " 86 86");
    const auto deep = readOrReport(nested, QStringLiteral("nested image"));
    ASSERT_TRUE(deep);
    expectSameValue(*deep, QByteArray("\x89PNG"), QStringLiteral("nested image"));
}

TEST(TypedStreamReader, WriterMatchesAHandWrittenArchive)
{
    // {"Name": "Game", "Size": 3}, byte by byte. Strings (S) and objects (O)
    // are numbered in order of appearance; a reference is 0x92 + number.
    const QByteArray expected = archive(
        "84 01 40"                                   // type "@" (S0)
        " 84"                                        // new object O0, the dictionary
        " 84 84 0c 'NSDictionary' 00"                // class O1, name S1, version 0
        " 84 84 08 'NSObject' 00 85"                 // superclass O2 (S2), root of the chain
        " 84 01 69 02"                               // type "i" (S3): 2 entries
        " 92 84 84 84 08 'NSString' 01 94"           // "@", object O3 of a new class O4 (S4) under O2
        " 84 01 2b 04 'Name' 86"                     // type "+" (S5), 4 bytes, end of object
        " 92 84 96 97 04 'Game' 86"                  // object O5 of class O4, type S5
        " 92 84 96 97 04 'Size' 86"                  // object O6
        " 92 84 84 84 08 'NSNumber' 00"              // object O7, class O8 (S6)
        " 84 84 07 'NSValue' 00 94"                  // superclass O9 (S7), then O2
        " 84 01 2a 84 95"                            // type "*" (S8), new C string O10 of text S3 "i"
        " 95 03 86"                                  // type "i", 3
        " 86");                                      // end of the dictionary
    const QVariantMap value{{QStringLiteral("Name"), QStringLiteral("Game")}, {QStringLiteral("Size"), 3}};
    EXPECT_EQ(TypedStreamWriter::archive(value).toHex(' '), expected.toHex(' '));
    const auto back = readOrReport(expected, QStringLiteral("hand-written"));
    ASSERT_TRUE(back);
    expectSameValue(*back, value, QStringLiteral("hand-written"));
}

TEST(TypedStreamReader, RepeatedClassesAndStringsBecomeBackReferences)
{
    // The second string's class is a reference to the first's (96), and so
    // is its type string "+" (97).
    const QVariantList two{QStringLiteral("one"), QStringLiteral("two")};
    const QByteArray data = TypedStreamWriter::archive(two);
    EXPECT_EQ(data.toHex(' '),
              archive("84 01 40 84 84 84 07 'NSArray' 00 84 84 08 'NSObject' 00 85 84 01 69 02"
                      " 92 84 84 84 08 'NSString' 01 94 84 01 2b 03 'one' 86"
                      " 92 84 96 97 03 'two' 86 86")
                  .toHex(' '));
    EXPECT_EQ(data.count("NSString"), 1);
    expectSameValue(*readOrReport(data, QStringLiteral("two strings")), two, QStringLiteral("two strings"));

    // The same string object stored twice: written once, then referenced.
    const QVariantList repeated{QStringLiteral("Repeated"), QStringLiteral("Other"), QStringLiteral("Repeated"),
                                QVariantMap{{QStringLiteral("Repeated"), QStringLiteral("Repeated")}}};
    const QByteArray shared = TypedStreamWriter::archive(repeated, {false, true});
    EXPECT_EQ(shared.count("Repeated"), 1);
    expectSameValue(*readOrReport(shared, QStringLiteral("shared")), repeated, QStringLiteral("shared"));

    // Enough entries that references need the one-byte forms above 0x7f
    // turned positive and the 2-byte form: 400 type strings "[<n>c]", each
    // used twice, and 400 shared strings.
    QVariantList many;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 400; ++i) {
            many.append(QByteArray(i, char('a' + i % 26)));
            many.append(QStringLiteral("string %1").arg(i));
        }
    }
    const QByteArray big = TypedStreamWriter::archive(many, {false, true});
    EXPECT_EQ(big.count("[399c]"), 1);
    EXPECT_EQ(big.count("string 399"), 1);
    expectSameValue(*readOrReport(big, QStringLiteral("many")), many, QStringLiteral("many"));
}

TEST(TypedStreamReader, ReadsPastAttributesOfAnyClass)
{
    // A mutable attributed string "Hello world" in two runs; the first run's
    // attributes hold an object of a class the reader doesn't know, with
    // floats, a struct, an array, a class, a selector and nil inside. The
    // second run names the same attributes again, so no dictionary follows.
    const QByteArray data = archive(
        "84 01 40"
        " 84 84 84 19 'NSMutableAttributedString' 00 84 84 12 'NSAttributedString' 00 84 84 08 'NSObject' 00 85"
        " 92 84 84 84 0f 'NSMutableString' 01 84 84 08 'NSString' 01 95 84 01 2b 0b 'Hello world' 86"
        " 84 02 'iI' 01 06"
        " 92 84 84 84 0c 'NSDictionary' 00 95 84 01 69 01"
        " 92 84 98 98 07 'NSColor' 86"
        " 92 84 84 84 07 'NSColor' 00 95"
        " 84 01 63 01"
        " 84 04 'ffff' 83 00 00 00 3f 00 01 83 00 00 80 3e"
        " 84 0d '{_NSRange=II}' 00 05"
        " 84 04 '[2s]' 81 2c 01 05"
        " 84 01 23 98"
        " 84 01 3a 84 04 'init'"
        " 92 85"
        " 86"
        " 86"
        " 99 01 05"
        " 86");
    const auto back = readOrReport(data, QStringLiteral("attributes"));
    ASSERT_TRUE(back);
    expectSameValue(*back, attributed(QStringLiteral("Hello world")), QStringLiteral("attributes"));
}

TEST(TypedStreamReader, ReadsNumbersOfEveryStoredType)
{
    struct Case
    {
        const char *type;
        const char *value;
        QVariant expected;
    };
    const Case cases[] = {
        {"63", "00", false},                                      // 'c', a BOOL
        {"63", "01", true},
        {"63", "05", 5},                                          // a char that is no BOOL
        {"63", "ff", -1},
        {"42", "01", true},                                       // 'B'
        {"43", "ff", 255},                                        // 'C'
        {"73", "81 00 80", -32768},                               // 's'
        {"53", "81 ff ff", 65535},                                // 'S'
        {"69", "a0", -96},                                        // 'i' in the head
        {"69", "82 ff ff ff 7f", std::numeric_limits<int>::max()},
        {"49", "82 ff ff ff ff", qint64(4294967295)},             // 'I' beyond int
        {"6c", "7f", 127},                                        // 'l'
        {"4c", "05", 5},                                          // 'L'
        {"71", "05", qint64(5)},                                  // 'q'
        {"71", "87 00 00 00 00 00 01 00 00", qint64(1) << 40},
        {"51", "87 ff ff ff ff ff ff ff 7f", std::numeric_limits<qint64>::max()}, // 'Q'
        {"66", "83 00 00 20 40", 2.5},                            // 'f'
        {"66", "ff", -1.0},                                       // a whole float as an integer
        {"64", "83 00 00 00 00 00 00 04 40", 2.5},                // 'd'
        {"64", "81 e8 03", 1000.0},
    };
    for (const Case &c : cases) {
        const QByteArray body = QByteArray("84 01 40 84 84 84 08 'NSNumber' 00 84 84 07 'NSValue' 00"
                                           " 84 84 08 'NSObject' 00 85 84 01 2a 84 84 01 ")
                                + c.type + " 97 " + c.value + " 86";
        const QString where = QStringLiteral("type %1, value %2").arg(QLatin1String(c.type), QLatin1String(c.value));
        const auto back = readOrReport(archive(body.constData()), where);
        if (back)
            expectSameValue(*back, c.expected, where);
    }
}

TEST(TypedStreamReader, ReadsBigEndianArchives)
{
    const QByteArray data = bytes(
        "04 0b 'typedstream' 81 03 e8"
        " 84 01 40 84 84 84 07 'NSArray' 00 84 84 08 'NSObject' 00 85 84 01 69 02"
        " 92 84 84 84 08 'NSNumber' 00 84 84 07 'NSValue' 00 94 84 01 2a 84 84 01 73 99 81 01 2c 86"
        " 92 84 96 98 84 84 01 64 9a 83 40 04 00 00 00 00 00 00 86"
        " 86");
    const auto back = readOrReport(data, QStringLiteral("big-endian"));
    ASSERT_TRUE(back);
    expectSameValue(*back, QVariantList{300, 2.5}, QStringLiteral("big-endian"));
}

TEST(TypedStreamReader, SharedObjectsAreReadOnce)
{
    // Thirty lists, each holding the next one twice: the second time as a
    // back-reference. Read naively that is 2^30 lists.
    constexpr int levels = 30;
    QByteArray data = archive("84 01 40 84 84 84 07 'NSArray' 00 84 84 08 'NSObject' 00 85 84 01 69 02");
    // Object numbers: the root list is 0, its classes 1 and 2, then one per level.
    for (int level = 1; level < levels; ++level)
        data += bytes("92 84 93 95 02");
    data += bytes("92 84 93 95 00 86");
    // Each open list, innermost first, now refers to the list one level down
    // (object 3 + its own depth) and ends.
    for (int depth = levels - 1; depth >= 0; --depth) {
        data += bytes("92");
        data += char(0x92 + 3 + depth);
        data += bytes("86");
    }
    const auto back = readOrReport(data, QStringLiteral("shared lists"));
    ASSERT_TRUE(back);
    QVariant list = *back;
    int depth = 0;
    while (!list.toList().isEmpty()) {
        ASSERT_EQ(list.toList().size(), 2) << depth;
        EXPECT_EQ(list.toList().at(0), list.toList().at(1)) << depth;
        list = list.toList().at(0);
        ++depth;
    }
    EXPECT_EQ(depth, levels);
}

TEST(TypedStreamReader, NestingIsCapped)
{
    const auto nested = [](int depth) {
        QVariant value = QVariantList{};
        for (int i = 1; i < depth; ++i)
            value = QVariantList{value};
        return value;
    };
    const auto fine = readOrReport(TypedStreamWriter::archive(nested(100)), QStringLiteral("100 deep"));
    EXPECT_TRUE(fine);

    for (int depth : {TypedStreamReader::maximumDepth + 1, 1000}) {
        const Result<QVariant> refused = TypedStreamReader::readArchive(TypedStreamWriter::archive(nested(depth)));
        EXPECT_FALSE(refused) << depth;
        EXPECT_TRUE(refused.message().contains(QStringLiteral("nested"))) << qPrintable(refused.message());
    }
}

TEST(TypedStreamReader, DamagedOrUnsupportedInputGivesNothingAndAReason)
{
    const char *const number = "84 01 40 84 84 84 08 'NSNumber' 00 84 84 07 'NSValue' 00 84 84 08 'NSObject' 00 85 ";
    const char *const array = "84 01 40 84 84 84 07 'NSArray' 00 84 84 08 'NSObject' 00 85 ";
    const char *const string = "84 01 40 84 84 84 08 'NSString' 01 84 84 08 'NSObject' 00 85 ";
    const char *const data = "84 01 40 84 84 84 06 'NSData' 00 84 84 08 'NSObject' 00 85 ";
    const char *const dictionary = "84 01 40 84 84 84 0c 'NSDictionary' 00 84 84 08 'NSObject' 00 85 ";
    const char *const date = "84 01 40 84 84 84 06 'NSDate' 00 84 84 08 'NSObject' 00 85 ";
    const QByteArray valid = archive("84 01 40 84 84 84 08 'NSString' 01 84 84 08 'NSObject' 00 85 84 01 2b 01 'x' 86");
    QVariant tooDeep = QVariantList{};
    for (int i = 0; i < 300; ++i)
        tooDeep = QVariantList{tooDeep};

    const auto with = [](const char *prefix, const char *rest) {
        return archive((QByteArray(prefix) + rest).constData());
    };
    // An array whose count has the given type.
    const auto withType = [array](const QByteArray &type) {
        return archive(array) + char(0x84) + char(type.size()) + type + bytes("00 86");
    };

    // A type of a hundred empty structs, then a thousand groups of it.
    QByteArray emptyStructsAgainAndAgain = with(array, "84 01 69 00 84 81 90 01");
    emptyStructsAgainAndAgain += QByteArray("{x=}").repeated(100);
    emptyStructsAgainAndAgain += QByteArray(1000, char(0x96)) + bytes("86");

    // 300 images, each finding its data only after going through the same
    // object of a thousand values.
    QByteArray manyImages = archive(
        "84 01 40 84 84 84 07 'NSArray' 00 84 84 08 'NSObject' 00 85 84 01 69 81 2c 01"
        " 92 84 84 84 07 'NSImage' 00 94 92 84 84 84 0a 'NSImageRep' 00 94 84 07 '[1000i]'");
    manyImages += QByteArray(1000, '\0');
    manyImages += bytes("86 92 84 84 84 06 'NSData' 00 94 95 01 84 04 '[1c]' 'x' 86 86");
    for (int i = 1; i < 300; ++i)
        manyImages += bytes("92 84 96 92 97 92 84 9a 95 01 9a 'x' 86 86");
    manyImages += bytes("86");

    struct Case
    {
        const char *name;
        QByteArray input;
        const char *reason; // a part of the message
    };
    const Case cases[] = {
        {"no bytes", QByteArray(), "too short"},
        {"one byte", bytes("04"), "too short"},
        {"old streamer version", bytes("03 0b 'streamtyped' 81 e8 03"), "version 3"},
        {"newer streamer version", bytes("05 0b 'streamtyped' 81 e8 03"), "version 5"},
        {"signature length", bytes("04 0a 'streamtype' 81 e8 03"), "signature"},
        {"wrong signature", bytes("04 0b 'streamtypex' 81 e8 03"), "signature"},
        {"plain text", QByteArray("hello, this is no archive"), "version"},
        {"a keyed archive", QByteArray("bplist00\xd4\x01\x02\x03\x04", 13), "version"},
        {"header cut short", bytes("04 0b 'stream'"), "ends too early"},
        {"header only", bytes(header), "no object"},
        {"nil root", archive("84 01 40 85"), "nil"},
        {"root is no object", archive("84 01 69 05"), "root"},
        {"root of two values", archive("84 02 '@@' 85 85"), "root"},
        {"bytes after the root", valid + bytes("92 85"), "unexpected bytes"},
        {"a byte after the root", valid + bytes("00"), "unexpected bytes"},
        {"unknown class", archive("84 01 40 84 84 84 05 'NSFoo' 00 84 84 08 'NSObject' 00 85 86"), "NSFoo"},
        {"unknown class in a dictionary",
         with(dictionary, "84 01 69 01 92 84 84 84 08 'NSString' 01 94 84 01 2b 01 'k' 86"
                          " 92 84 84 84 06 'NSNull' 00 94 86 86"),
         "NSNull"},
        {"huge string length", with(string, "84 01 2b 82 ff ff ff 7f 'x' 86"), "bytes where"},
        {"string length beyond 32 bits", with(string, "84 01 2b 87 ff ff ff ff ff ff ff 7f 'x' 86"), "tag"},
        {"huge class name length", archive("84 01 40 84 84 84 82 00 00 00 40 'NSString' 01"), "bytes where"},
        {"huge data array", with(data, "84 01 69 82 ff ff ff 7f 84 0d '[2147483647c]' 00 86"), "elements where"},
        {"array count beyond the limit", with(data, "84 01 69 00 84 0d '[4294967296c]' 86"), "too many"},
        {"array count of twenty digits", with(data, "84 01 69 00 84 17 '[99999999999999999999c]' 86"), "too many"},
        {"huge array of integers", with(data, "84 01 69 00 84 0c '[100000000i]' 00 00 86"), "elements where"},
        {"huge nested arrays", with(data, "84 01 69 00 84 0f '[65536[65536i]]' 00 86"), "elements where"},
        {"huge dictionary count", with(dictionary, "84 01 69 82 ff ff ff 7f 86"), "count"},
        {"negative array count", with(array, "84 01 69 ff 86"), "count"},
        {"array count too high", with(array, "84 01 69 02 92 84 84 84 08 'NSString' 01 94 84 01 2b 01 'a' 86 86"),
         "count"},
        {"array count too low", with(array, "84 01 69 00 92 84 84 84 08 'NSString' 01 94 84 01 2b 01 'a' 86 86"),
         "count"},
        {"huge reference", archive("84 01 40 84 82 ff ff ff 7f"), "reference"},
        {"reference to a type not seen yet",
         archive("84 01 40 84 84 84 08 'NSString' 01 84 84 08 'NSObject' 00 85 9f 01 'x' 86"),
         "reference"},
        {"reference to an object not seen yet", with(array, "84 01 69 01 92 99 86"), "reference"},
        {"object reference to a class", with(array, "84 01 69 01 92 93 86"), "no object"},
        {"class reference to an object", archive("84 01 40 84 92"), "no class"},
        {"C string reference to a class", with(number, "84 01 2a 93 84 01 69 00 86"), "no C string"},
        {"array holding itself", with(array, "84 01 69 01 92 92 86"), "cycle"},
        {"dictionary holding its array",
         with(array, "84 01 69 01 92 84 84 84 0c 'NSDictionary' 00 94 95 01"
                     " 92 84 84 84 08 'NSString' 01 94 84 01 2b 01 'k' 86 92 92 86 86"),
         "cycle"},
        {"number key", with(dictionary, "84 01 69 01 92 84 84 84 08 'NSNumber' 00 84 84 07 'NSValue' 00 94"
                                        " 84 01 2a 84 95 95 01 86 92 84 96 98 98 95 02 86 86"),
         "key"},
        {"nil in an array", with(array, "84 01 69 01 92 85 86"), "other than an object"},
        {"nil dictionary value",
         with(dictionary, "84 01 69 01 92 84 84 84 08 'NSString' 01 94 84 01 2b 01 'k' 86 92 85 86"),
         "other than an object"},
        {"number of another type than it names", with(number, "84 01 2a 84 84 01 69 84 01 71 05 86"), "type it names"},
        {"value that is no number", with(number, "84 01 2a 84 84 0d '{_NSPoint=ff}' 97 00 00 86"), "isn't a number"},
        {"boolean of value 2", with(number, "84 01 2a 84 84 01 42 97 02 86"), "boolean"},
        {"unsigned number beyond qint64", with(number, "84 01 2a 84 84 01 51 97 87 ff ff ff ff ff ff ff ff 86"),
         "too large"},
        {"string that isn't UTF-8", with(string, "84 01 2b 02 ff fe 86"), "UTF-8"},
        {"string of two values", with(string, "84 01 2b 01 'a' 92 85 86"), "NSString"},
        {"data length that doesn't match", with(data, "84 01 69 05 84 04 '[4c]' 01 02 03 04 86"), "length"},
        {"date out of range", with(date, "84 01 64 83 00 00 00 00 00 00 f0 7f 86"), "range"},
        {"date of no number", with(date, "84 01 64 83 00 00 00 00 00 00 f8 7f 86"), "range"},
        {"images sharing one large object", manyImages, "images hold more"},
        {"image without data", archive("84 01 40 84 84 84 07 'NSImage' 00 84 84 08 'NSObject' 00 85 84 01 69 00 86"),
         "image data"},
        {"type that is skipped", with(array, "84 01 21 86"), "0x21"},
        {"pointer type", with(array, "84 02 '^i' 00 86"), "0x5e"},
        {"empty struct where the count belongs", with(array, "84 04 '{x=}' 86"), "count"},
        {"array of a billion empty structs", with(array, "84 10 '[1000000000{x=}]' 86"), "more values"},
        {"type of empty structs used again and again", emptyStructsAgainAndAgain, "more values"},
        {"unterminated array type", with(array, "84 03 '[5c' 00 86"), "incomplete"},
        {"unterminated struct type", with(array, "84 04 '{x=i' 00 86"), "incomplete"},
        {"type nested too deeply", withType(QByteArray("[1").repeated(40) + "i" + QByteArray("]").repeated(40)),
         "nested too deeply"},
        {"empty type", with(array, "84 00 86"), "empty type"},
        {"nil type", with(array, "85 86"), "nil type"},
        {"end tag as a count", with(array, "84 01 69 86 86"), "0x86"},
        {"reserved tag as a head", with(array, "84 01 69 88 86"), "0x88"},
        {"object without a class", archive("84 01 40 84 85"), "no class"},
        {"class with a nil name", archive("84 01 40 84 84 85"), "nil name"},
        {"C string with a zero byte", with(number, "84 01 2a 84 84 02 69 00 86"), "zero byte"},
        {"nested too deeply", TypedStreamWriter::archive(tooDeep), "nested"},
        {"object never ended", with(array, "84 01 69 00"), "ends too early"},
    };
    for (const Case &c : cases) {
        const auto value = TypedStreamReader::readArchive(c.input);
        EXPECT_FALSE(value) << c.name;
        EXPECT_TRUE(value.message().contains(QLatin1String(c.reason))) << c.name << ": " << qPrintable(value.message());
    }
}

TEST(TypedStreamReader, EveryTruncationOfAnArchiveFails)
{
    const QByteArray whole = TypedStreamWriter::archive(wsiLikeDescription());
    ASSERT_TRUE(TypedStreamReader::readArchive(whole));
    for (qsizetype length = 0; length < whole.size(); ++length) {
        const Result<QVariant> refused = TypedStreamReader::readArchive(whole.left(length));
        EXPECT_FALSE(refused) << length;
        EXPECT_FALSE(refused.message().isEmpty()) << length;
    }
}

TEST(TypedStreamReader, FlippedBytesNeverCrashAndAlwaysExplainAFailure)
{
    QVariantMap description = wsiLikeDescription();
    description.insert(QStringLiteral("Icon"), QVariant::fromValue(TypedStreamWriter::Image{QByteArray("PNG")}));
    const QByteArray whole = TypedStreamWriter::archive(description, {false, true});
    int failures = 0;
    for (qsizetype position = 0; position < whole.size(); ++position) {
        for (const char mask : {char(0x01), char(0x10), char(0x80), char(0xff)}) {
            QByteArray damaged = whole;
            damaged[position] = char(damaged[position] ^ mask);
            const auto value = TypedStreamReader::readArchive(damaged);
            if (!value) {
                ++failures;
                EXPECT_FALSE(value.message().isEmpty()) << position;
            }
        }
    }
    // Most flips land in structure, not in text.
    EXPECT_GT(failures, whole.size());
}

TEST(TypedStreamReader, RandomBytesAfterAHeaderNeverCrash)
{
    QRandomGenerator random(20240611);
    const QByteArray start = archive("84 01 40 84");
    for (int round = 0; round < 3000; ++round) {
        QByteArray input = start;
        const int length = int(random.bounded(1, 120));
        for (int i = 0; i < length; ++i)
            input += char(random.bounded(256));
        if (const Result<QVariant> value = TypedStreamReader::readArchive(input); !value) {
            EXPECT_FALSE(value.message().isEmpty()) << round;
        }
    }
}
