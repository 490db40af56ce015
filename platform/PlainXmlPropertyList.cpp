#include "platform/PlainXmlPropertyList.h"

#include <QByteArrayList>
#include <QString>
#include <QUrl>

#include <charconv>
#include <cmath>

#include <cstring>
#include <string_view>

namespace {

// Deeper lists than any settings file holds go to the full reader.
constexpr int kMostDepth = 32;

class Reader
{
public:
    Reader(const QByteArray &bytes, const QStringList &keys)
        : m_at(bytes.constData())
        , m_end(bytes.constData() + bytes.size())
        , m_keys(keys)
    {
        for (const QString &key : keys)
            m_encodedKeys.append(key.toUtf8());
    }

    std::optional<QVariantMap> read()
    {
        skipSpace();
        if (take("<?xml") && !skipDeclaration())
            return std::nullopt;
        skipSpace();
        if (take("<!DOCTYPE") && !skipDocumentType())
            return std::nullopt;
        skipSpace();
        if (!take("<plist") || !skipPlistAttributes())
            return std::nullopt;
        skipSpace();
        if (!take("<dict>") || !readDictionary(1))
            return std::nullopt;
        skipSpace();
        if (!take("</plist>"))
            return std::nullopt;
        skipSpace();
        if (m_at != m_end)
            return std::nullopt;
        return m_found;
    }

private:
    bool take(std::string_view word)
    {
        if (size_t(m_end - m_at) < word.size() || std::memcmp(m_at, word.data(), word.size()) != 0)
            return false;
        m_at += word.size();
        return true;
    }

    void skipSpace()
    {
        while (m_at != m_end && (*m_at == ' ' || *m_at == '\t' || *m_at == '\n'))
            ++m_at;
    }

    // Names, values in quotes that close, and spaces between: all a plain
    // declaration, document type or list tag holds. Anything else (a quote
    // left open, a bracket, a character outside these) is the full reader's.
    static bool plainAttributes(const char *at, const char *end)
    {
        char quote = 0;
        for (; at != end; ++at) {
            const char c = *at;
            if (quote) {
                if (c == quote)
                    quote = 0;
                else if (c == '<' || c == '>' || c == '&' || static_cast<unsigned char>(c) < 0x20
                         || static_cast<unsigned char>(c) >= 0x80)
                    return false;
                continue;
            }
            if (c == '"' || c == '\'') {
                quote = c;
                continue;
            }
            const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' '
                               || c == '\t' || c == '\n' || c == '=' || c == '.' || c == '-' || c == '_' || c == ':';
            if (!plain)
                return false;
        }
        return quote == 0;
    }

    // The rest of a tag up to its `close`, when it is plain.
    bool skipPlainTag(std::string_view close)
    {
        const char *found = static_cast<const char *>(memmem(m_at, size_t(m_end - m_at), close.data(), close.size()));
        if (!found || !plainAttributes(m_at, found))
            return false;
        m_at = found + close.size();
        return true;
    }

    // `<?xml version="1.0" encoding="UTF-8"?>`: any other encoding is the
    // full reader's.
    bool skipDeclaration()
    {
        const char *start = m_at;
        if (m_at == m_end || *m_at != ' ' || !skipPlainTag("?>"))
            return false;
        const QByteArray declaration = QByteArray(start, m_at - start).toLower();
        const qsizetype encoding = declaration.indexOf("encoding");
        if (encoding < 0)
            return true;
        const QByteArray rest = declaration.mid(encoding + 8).trimmed();
        return rest.startsWith("=\"utf-8\"") || rest.startsWith("='utf-8'");
    }

    // A document type without an internal subset.
    bool skipDocumentType() { return m_at != m_end && (*m_at == ' ' || *m_at == '\n') && skipPlainTag(">"); }

    bool skipPlistAttributes() { return m_at != m_end && (*m_at == '>' || *m_at == ' ') && skipPlainTag(">"); }

    // The text up to the next tag, its entities decoded; nothing for an
    // entity other than the five named ones, or a byte the full reader may
    // take otherwise (a carriage return, a control character).
    std::optional<QByteArray> readText()
    {
        QByteArray text;
        const char *start = m_at;
        for (; m_at != m_end && *m_at != '<'; ++m_at) {
            const auto c = static_cast<unsigned char>(*m_at);
            if (c < 0x20 && c != '\t' && c != '\n')
                return std::nullopt;
            if (c != '&')
                continue;
            text.append(start, m_at - start);
            static constexpr std::pair<std::string_view, char> entities[] = {
                {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
            bool known = false;
            for (const auto &[entity, character] : entities) {
                if (take(entity)) {
                    text.append(character);
                    known = true;
                    break;
                }
            }
            if (!known)
                return std::nullopt;
            start = m_at;
            --m_at;
        }
        if (m_at == m_end)
            return std::nullopt;
        text.append(start, m_at - start);
        return text;
    }

    // A text element's content and its end tag.
    std::optional<QByteArray> readElementText(std::string_view end)
    {
        std::optional<QByteArray> text = readText();
        if (!text || !take(end))
            return std::nullopt;
        return text;
    }

    bool readInteger()
    {
        if (m_at != m_end && *m_at == '-')
            ++m_at;
        const char *digits = m_at;
        while (m_at != m_end && *m_at >= '0' && *m_at <= '9')
            ++m_at;
        // More digits than 64 bits hold are the full reader's to judge.
        return m_at != digits && m_at - digits <= 18 && take("</integer>");
    }

    // A value after its opening '<' was seen; `text` is set when it is text.
    bool readValue(int depth, std::optional<QByteArray> *text)
    {
        if (depth > kMostDepth)
            return false;
        if (take("<string>")) {
            std::optional<QByteArray> content = readElementText("</string>");
            if (!content)
                return false;
            if (text)
                *text = std::move(content);
            return true;
        }
        if (take("<string/>")) {
            if (text)
                *text = QByteArray();
            return true;
        }
        if (take("<dict>"))
            return readDictionary(depth + 1);
        if (take("<array>"))
            return readArray(depth + 1);
        if (take("<integer>"))
            return readInteger();
        return take("<true/>") || take("<false/>") || take("<dict/>") || take("<array/>");
    }

    bool readArray(int depth)
    {
        for (;;) {
            skipSpace();
            if (take("</array>"))
                return true;
            if (!readValue(depth, nullptr))
                return false;
        }
    }

    bool readDictionary(int depth)
    {
        for (;;) {
            skipSpace();
            if (take("</dict>"))
                return true;
            if (!take("<key>"))
                return false;
            const std::optional<QByteArray> key = readElementText("</key>");
            if (!key)
                return false;
            skipSpace();
            const qsizetype wantedAt = depth == 1 ? indexOfWanted(*key) : -1;
            const bool wanted = wantedAt >= 0;
            std::optional<QByteArray> text;
            if (!readValue(depth, wanted ? &text : nullptr))
                return false;
            if (!wanted)
                continue;
            // Another kind of value, or a key given twice, is the full reader's.
            const QString &name = m_keys.at(wantedAt);
            if (!text || m_found.contains(name))
                return false;
            m_found.insert(name, QString::fromUtf8(*text));
        }
    }

    // Which wanted key a key is, by its bytes; a key that isn't plain ASCII
    // is compared as the full reader compares it, as decoded text.
    qsizetype indexOfWanted(const QByteArray &key) const
    {
        const qsizetype at = m_encodedKeys.indexOf(key);
        if (at >= 0)
            return at;
        for (const char c : key) {
            if (static_cast<unsigned char>(c) >= 0x80)
                return m_keys.indexOf(QString::fromUtf8(key));
        }
        return -1;
    }

    const char *m_at;
    const char *m_end;
    const QStringList &m_keys;
    QByteArrayList m_encodedKeys;
    QVariantMap m_found;
};

class Writer
{
public:
    bool write(const QVariant &value, int depth)
    {
        switch (value.typeId()) {
        case QMetaType::Bool:
            line(depth, value.toBool() ? "<true/>" : "<false/>");
            return true;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            return integer(depth, value.toLongLong());
        case QMetaType::ULong:
        case QMetaType::ULongLong:
            return integer(depth, qint64(value.toULongLong()));
        case QMetaType::Double:
        case QMetaType::Float:
            return real(depth, value.toDouble());
        case QMetaType::QString:
            return text(depth, "<string>", value.toString(), "</string>\n");
        case QMetaType::QUrl:
            return text(depth, "<string>", value.toUrl().toString(), "</string>\n");
        case QMetaType::QStringList:
        case QMetaType::QVariantList:
            return list(depth, value.toList());
        case QMetaType::QVariantMap:
            return dictionary(depth, value.toMap());
        default:
            return false;
        }
    }

    QByteArray m_xml;

private:
    void indent(int depth) { m_xml.append(depth, '\t'); }

    void line(int depth, std::string_view what)
    {
        indent(depth);
        m_xml.append(what.data(), qsizetype(what.size()));
        m_xml.append('\n');
    }

    bool integer(int depth, qint64 number)
    {
        indent(depth);
        m_xml.append("<integer>").append(QByteArray::number(number)).append("</integer>\n");
        return true;
    }

    // Seventeen digits, as the full writer gives them; it writes zero and
    // the endless numbers its own way.
    bool real(int depth, double number)
    {
        if (!std::isfinite(number))
            return false;
        indent(depth);
        m_xml.append("<real>");
        if (number == 0) {
            m_xml.append("0.0");
        } else {
            char digits[32];
            const auto written = std::to_chars(digits, digits + sizeof digits, number, std::chars_format::general, 17);
            m_xml.append(digits, written.ptr - digits);
        }
        m_xml.append("</real>\n");
        return true;
    }

    // The full writer takes text up to a NUL and escapes only these three.
    bool text(int depth, std::string_view open, const QString &value, std::string_view close)
    {
        const QByteArray utf8 = value.toUtf8();
        if (utf8.contains('\0'))
            return false;
        indent(depth);
        m_xml.append(open.data(), qsizetype(open.size()));
        const char *start = utf8.constData();
        const char *end = start + utf8.size();
        for (const char *at = start; at != end; ++at) {
            const char *entity = *at == '&' ? "&amp;" : *at == '<' ? "&lt;" : *at == '>' ? "&gt;" : nullptr;
            if (!entity)
                continue;
            m_xml.append(start, at - start).append(entity);
            start = at + 1;
        }
        m_xml.append(start, end - start);
        m_xml.append(close.data(), qsizetype(close.size()));
        return true;
    }

    bool list(int depth, const QVariantList &items)
    {
        if (items.isEmpty()) {
            line(depth, "<array/>");
            return true;
        }
        line(depth, "<array>");
        for (const QVariant &item : items) {
            if (!write(item, depth + 1))
                return false;
        }
        line(depth, "</array>");
        return true;
    }

    bool dictionary(int depth, const QVariantMap &map)
    {
        if (map.isEmpty()) {
            line(depth, "<dict/>");
            return true;
        }
        line(depth, "<dict>");
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (!text(depth + 1, "<key>", it.key(), "</key>\n") || !write(it.value(), depth + 1))
                return false;
        }
        line(depth, "</dict>");
        return true;
    }
};

} // namespace

std::optional<QByteArray> PlainXmlPropertyList::toXml(const QVariant &value)
{
    const int type = value.typeId();
    if (type != QMetaType::QVariantMap && type != QMetaType::QVariantList && type != QMetaType::QStringList)
        return std::nullopt;
    Writer writer;
    writer.m_xml.reserve(4096);
    writer.m_xml.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                        "<plist version=\"1.0\">\n");
    if (!writer.write(value, 0))
        return std::nullopt;
    writer.m_xml.append("</plist>\n");
    return std::move(writer.m_xml);
}

std::optional<QVariantMap> PlainXmlPropertyList::readTextsForKeys(const QByteArray &bytes, const QStringList &keys)
{
    return Reader(bytes, keys).read();
}
