#include "platform/PlainXmlPropertyList.h"
#include "platform/PropertyList.h"

#include "tests/support/TestEnvironment.h"

#include <QDateTime>
#include <QFile>
#include <QSize>
#include <QTimeZone>
#include <QUrl>

#include <limits>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

const QStringList kKeys{QStringLiteral("CFBundleName"), QStringLiteral("String")};

QByteArray readFixture(const QString &name)
{
    QFile file(fixturePath(QStringLiteral("plist/") + name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(name);
    return file.readAll();
}

const QByteArray kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n";

// An Info.plist as wrappers carry one, with `name` as its bundle name's element.
QByteArray infoPlist(const QByteArray &name, const QByteArray &head = kHead)
{
    return head
           + "<dict>\n\t<key>CFBundleExecutable</key>\n\t<string>WineskinLauncher</string>\n"
             "\t<key>CFBundleIdentifier</key>\n\t<string>com.example.game</string>\n"
             "\t<key>CFBundleName</key>\n\t"
           + name
           + "\n\t<key>Program Flags</key>\n\t<string>-opengl &quot;fast&quot;</string>\n"
             "\t<key>Try To Use GPU Info</key>\n\t<true/>\n\t<key>Use RandR</key>\n\t<false/>\n"
             "\t<key>Associations</key>\n\t<array>\n\t\t<string>exe</string>\n\t\t<dict>\n"
             "\t\t\t<key>CFBundleName</key>\n\t\t\t<string>Inner, not the bundle's</string>\n"
             "\t\t\t<key>Count</key>\n\t\t\t<integer>-12</integer>\n\t\t</dict>\n\t\t<array/>\n\t</array>\n"
             "\t<key>Empty</key>\n\t<dict/>\n</dict>\n</plist>\n";
}

QByteArray utf16(const QByteArray &utf8)
{
    const QString text = QString::fromUtf8(utf8);
    QByteArray bytes("\xff\xfe", 2);
    bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return bytes;
}

QByteArray libplistWritten()
{
    return PropertyList::toXml(QVariantMap{{QStringLiteral("CFBundleName"), QStringLiteral("Tom & Jerry <Deluxe> \"2\"")},
                                           {QStringLiteral("CFBundleVersion"), QStringLiteral("Wineskin-2.9.1.1")},
                                           {QStringLiteral("Count"), 3},
                                           {QStringLiteral("Flags"), QVariantList{true, QStringLiteral("x")}}})
        .valueOr(QByteArray());
}

struct Case
{
    const char *what;
    QByteArray bytes;
    // Whether the quick reader answers, rather than leaving it to the full one.
    bool quick;
};

std::vector<Case> cases()
{
    return {
        {"written by the program itself", libplistWritten(), true},
        {"a plain name", infoPlist("<string>Game 12</string>"), true},
        {"entities", infoPlist("<string>Tom &amp; Jerry &lt;3&gt; &apos;s&apos;</string>"), true},
        {"a name in another script", infoPlist("<string>ゲーム – Café</string>"), true},
        {"spaces and lines kept", infoPlist("<string>  Two\n\tLines </string>"), true},
        {"an empty name", infoPlist("<string></string>"), true},
        {"an empty element", infoPlist("<string/>"), true},
        {"no name", infoPlist("<string>x</string>").replace("<key>CFBundleName</key>", "<key>Other</key>"), true},
        {"no declaration nor document type", infoPlist("<string>Bare</string>", "<plist version=\"1.0\">\n"), true},
        {"no encoding named", infoPlist("<string>Bare</string>", "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">"), true},
        {"a numeric character", infoPlist("<string>Caf&#233;</string>"), false},
        {"an unknown entity", infoPlist("<string>Caf&eacute;</string>"), false},
        {"a CDATA section", infoPlist("<string><![CDATA[Fish & <Chips>]]></string>"), false},
        {"a comment", infoPlist("<!-- the shown name --><string>Commented</string>"), false},
        {"a comment inside", infoPlist("<string>Game <!-- x --> Two</string>"), false},
        {"a number as name", infoPlist("<integer>42</integer>"), false},
        {"a real elsewhere", infoPlist("<string>Real</string>").replace("<integer>-12</integer>", "<real>2.5</real>"),
         false},
        {"a date elsewhere", infoPlist("<string>Date</string>").replace("<true/>", "<date>2020-05-17T13:45:30Z</date>"),
         false},
        {"data elsewhere", infoPlist("<string>Data</string>").replace("<true/>", "<data>AAH+/w==</data>"), false},
        {"the name twice", infoPlist("<string>One</string>\n\t<key>CFBundleName</key>\n\t<string>Two</string>"), false},
        {"a nested key twice", infoPlist("<string>Outer</string>").replace("<key>Count</key>", "<key>CFBundleName</key>"),
         true},
        {"carriage returns", infoPlist("<string>Windows\r\nLines</string>").replace("\n", "\r\n"), false},
        {"spaces around the key", infoPlist("<string>Spaced</string>").replace("<key>CFBundleName</key>",
                                                                               "<key> CFBundleName </key>"),
         true},
        {"attributes on an element", infoPlist("<string xml:space=\"preserve\">Attr</string>"), false},
        {"another encoding declared",
         infoPlist("<string>Latin</string>", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<plist version=\"1.0\">\n"),
         false},
        {"UTF-16 with its mark",
         utf16(infoPlist("<string>Wide</string>",
                         "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<plist version=\"1.0\">\n")),
         false},
        {"a document type with a quote left open",
         infoPlist("<string>Open</string>").replace("PUBLIC \"-//Apple", "PUBLIC \xe8-//Apple"), false},
        {"a list tag with a quote left open", infoPlist("<string>Open</string>").replace("version=\"1.0\">\n<dict>",
                                                                                        "version=\"1.0>\n<dict>"),
         false},
        {"a declaration run into its name", infoPlist("<string>Run</string>").replace("<?xml version", "<?xmlversion"),
         false},
        {"a byte-order mark", "\xef\xbb\xbf" + infoPlist("<string>Marked</string>"), false},
        {"broken UTF-8", infoPlist("<string>Bad \xff\xfe name</string>"), true},
        {"binary", readFixture(QStringLiteral("every-type.binary.plist")), false},
        {"the program's XML fixture", readFixture(QStringLiteral("every-type.xml.plist")), false},
        {"an array at the top", readFixture(QStringLiteral("array-root.plist")), false},
        {"not a list", readFixture(QStringLiteral("not-a-plist.plist")), false},
        {"cut short", infoPlist("<string>Cut</string>").left(300), false},
        {"an unclosed element", infoPlist("<string>Open</string>").replace("</array>", ""), false},
        {"text after the end", infoPlist("<string>After</string>") + "trailing", false},
        {"empty", QByteArray(), false},
    };
}

// What the full reader gives under the keys.
Result<QVariantMap> fullRead(const QByteArray &bytes)
{
    const Result<QVariantMap> dictionary = PropertyList::readDictionary(bytes);
    if (!dictionary)
        return dictionary;
    QVariantMap values;
    for (const QString &key : kKeys) {
        if (dictionary->contains(key))
            values.insert(key, dictionary->value(key));
    }
    return values;
}

TEST(PlainXmlPropertyListTests, answersAsTheFullReaderOrLeavesItToIt)
{
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.what);
        const Result<QVariantMap> full = fullRead(c.bytes);
        const std::optional<QVariantMap> quick = PlainXmlPropertyList::readTextsForKeys(c.bytes, kKeys);
        EXPECT_EQ(quick.has_value(), c.quick);
        if (quick) {
            ASSERT_TRUE(full.ok()) << qPrintable(full.message());
            EXPECT_EQ(*quick, *full);
            for (auto it = quick->cbegin(); it != quick->cend(); ++it)
                EXPECT_EQ(it.value().typeId(), full->value(it.key()).typeId()) << qPrintable(it.key());
        }
        const Result<QVariantMap> read = PropertyList::readKeys(c.bytes, kKeys);
        ASSERT_EQ(read.ok(), full.ok());
        if (read) {
            EXPECT_EQ(*read, *full);
        }
    }
}

TEST(PlainXmlPropertyListTests, readsTheKeysOfAFile)
{
    const QString folder = TestEnvironment::makeScratchFolder(QStringLiteral("plain-xml"));
    const QString path = folder + QStringLiteral("/Info.plist");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(infoPlist("<string>From &amp; File</string>"));
    file.close();
    const Result<QVariantMap> read = PropertyList::readKeysFromFile(path, kKeys);
    ASSERT_TRUE(read.ok()) << qPrintable(read.message());
    EXPECT_EQ(*read, (QVariantMap{{QStringLiteral("CFBundleName"), QStringLiteral("From & File")}}));
    // Only a regular file is read: nothing waits on a pipe that nobody writes.
    const QString pipe = folder + QStringLiteral("/Piped.plist");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    for (const QString &unread : {folder + QStringLiteral("/Missing.plist"), pipe, folder})
        EXPECT_FALSE(PropertyList::readKeysFromFile(unread, kKeys).ok()) << qPrintable(unread);
}

} // namespace

namespace {

struct Written
{
    const char *what;
    QVariant value;
    // Whether the quick writer writes it, rather than leaving it to the full one.
    bool quick;
};

std::vector<Written> written()
{
    const QVariantList apps{QVariantMap{{QStringLiteral("name"), QStringLiteral("Game 1")},
                                        {QStringLiteral("path"), QStringLiteral("/home/me/Games/Game 1.app")}},
                            QVariantMap{{QStringLiteral("name"), QStringLiteral("Tom & Jerry <2> \"x\" 'y'")},
                                        {QStringLiteral("path"), QStringLiteral("/home/me/Games/ゲーム.app")}}};
    return {
        {"a settings file", QVariantMap{{QStringLiteral("App List"), apps},
                                        {QStringLiteral("Main Folder"), QStringList{QStringLiteral("/home/me/Games/")}},
                                        {QStringLiteral("Developer Mode"), true},
                                        {QStringLiteral("Off"), false},
                                        {QStringLiteral("Order"), 1},
                                        {QStringLiteral("Negative"), -7},
                                        {QStringLiteral("Big"), qint64(1) << 40},
                                        {QStringLiteral("Largest"), std::numeric_limits<qulonglong>::max()},
                                        {QStringLiteral("Small"), QVariant::fromValue<short>(-3)},
                                        {QStringLiteral("Address"), QUrl(QStringLiteral("https://example.com/a?b=c&d"))},
                                        {QStringLiteral("Escapes <&>"), QStringLiteral("\t tab\nline\r\x01 end")},
                                        {QString(), QStringLiteral("empty key")},
                                        {QStringLiteral("Empty"), QString()},
                                        {QStringLiteral("Nothing"), QVariantMap()},
                                        {QStringLiteral("None"), QVariantList()},
                                        {QStringLiteral("Deep"), QVariantList{QVariantList{QVariantMap{{QStringLiteral("k"), 1}}}}}},
         true},
        {"a list at the top", QVariantList{QStringLiteral("one"), 2, false}, true},
        {"an empty list", QVariantList(), true},
        {"an empty dictionary", QVariantMap(), true},
        {"reals", QVariantList{2.5, 0.1, 1e20, -3.0, 1.0 / 3.0, 0.0, -0.0, 1e-7, 1e16, 1e17, 5e-324, 1e300, 100.0,
                               QVariant::fromValue(0.25f)},
         true},
        {"an endless real", QVariantList{std::numeric_limits<double>::infinity()}, false},
        {"not a number", QVariantList{std::numeric_limits<double>::quiet_NaN()}, false},
        {"data", QVariantMap{{QStringLiteral("Data"), QByteArray("\x00\x01", 2)}}, false},
        {"a date", QVariantMap{{QStringLiteral("Day"), QDateTime::fromSecsSinceEpoch(1600000000, QTimeZone::utc())}},
         false},
        {"an unordered map", QVariantList{QVariantHash{{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}}}, false},
        {"text holding a NUL", QVariantList{QStringLiteral("before") + QChar(0) + QStringLiteral("after")}, false},
        {"a value no list holds", QVariantMap{{QStringLiteral("Point"), QVariant::fromValue(QSize(1, 2))}}, false},
        {"a lone value", QStringLiteral("alone"), false},
    };
}

TEST(PlainXmlPropertyListTests, writesWhatTheFullWriterWritesOrLeavesItToIt)
{
    for (const Written &w : written()) {
        SCOPED_TRACE(w.what);
        const std::optional<QByteArray> quick = PlainXmlPropertyList::toXml(w.value);
        EXPECT_EQ(quick.has_value(), w.quick);
        if (quick) {
            const Result<QByteArray> full = PropertyList::toXml(w.value);
            ASSERT_TRUE(full.ok()) << qPrintable(full.message());
            EXPECT_EQ(*quick, *full);
        }
    }
}

} // namespace
