#include "platform/PlainXmlPropertyList.h"

#include <QString>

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

    // `<?xml version="1.0" encoding="UTF-8"?>`: any other encoding is the
    // full reader's.
    bool skipDeclaration()
    {
        const char *close = static_cast<const char *>(memmem(m_at, size_t(m_end - m_at), "?>", 2));
        if (!close)
            return false;
        const QByteArray declaration = QByteArray(m_at, close - m_at).toLower();
        m_at = close + 2;
        const qsizetype encoding = declaration.indexOf("encoding");
        if (encoding < 0)
            return !declaration.contains('<');
        const QByteArray rest = declaration.mid(encoding + 8).trimmed();
        return (rest.startsWith("=\"utf-8\"") || rest.startsWith("='utf-8'")) && !declaration.contains('<');
    }

    // A document type without an internal subset.
    bool skipDocumentType()
    {
        for (; m_at != m_end; ++m_at) {
            if (*m_at == '[' || *m_at == '<')
                return false;
            if (*m_at == '>') {
                ++m_at;
                return true;
            }
        }
        return false;
    }

    bool skipPlistAttributes()
    {
        if (m_at == m_end || (*m_at != '>' && *m_at != ' '))
            return false;
        for (; m_at != m_end; ++m_at) {
            const char c = *m_at;
            if (c == '>') {
                ++m_at;
                return true;
            }
            const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' '
                               || c == '=' || c == '"' || c == '.';
            if (!plain)
                return false;
        }
        return false;
    }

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
            const QString name = depth == 1 ? QString::fromUtf8(*key) : QString();
            const bool wanted = depth == 1 && m_keys.contains(name);
            std::optional<QByteArray> text;
            if (!readValue(depth, wanted ? &text : nullptr))
                return false;
            if (!wanted)
                continue;
            // Another kind of value, or a key given twice, is the full reader's.
            if (!text || m_found.contains(name))
                return false;
            m_found.insert(name, QString::fromUtf8(*text));
        }
    }

    const char *m_at;
    const char *m_end;
    const QStringList &m_keys;
    QVariantMap m_found;
};

} // namespace

std::optional<QVariantMap> PlainXmlPropertyList::readTextsForKeys(const QByteArray &bytes, const QStringList &keys)
{
    return Reader(bytes, keys).read();
}
