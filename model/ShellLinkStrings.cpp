#include "model/ShellLinkStrings.h"

#include "model/ShellLinkFlags.h"

#include <QtEndian>

#include <utility>

namespace {

constexpr qsizetype kHeaderSize = 0x4C;
constexpr qsizetype kFlagsOffset = 20;

using namespace ShellLinkFlags;

// HeaderSize, then LinkCLSID 00021401-0000-0000-C000-000000000046.
const QByteArray &headerStart()
{
    static const QByteArray start = QByteArray::fromHex("4c0000000114020000000000c000000000000046");
    return start;
}

// Reads forward through the bytes; every read checks what is left first, and
// a failed one stops all the later ones, which give nothing.
class Cursor
{
public:
    explicit Cursor(const QByteArray &bytes, qsizetype at) : m_bytes(bytes), m_at(at) {}

    void fail() { m_failed = true; }

    quint32 take(qsizetype width)
    {
        if (!has(width))
            return 0;
        const uchar *at = reinterpret_cast<const uchar *>(m_bytes.constData()) + m_at;
        m_at += width;
        return width == 2 ? qFromLittleEndian<quint16>(at) : qFromLittleEndian<quint32>(at);
    }

    void skip(quint32 size)
    {
        if (has(qint64(size)))
            m_at += qsizetype(size);
    }

    QString string(bool unicode)
    {
        const qint64 count = take(2);
        const qint64 size = unicode ? count * 2 : count;
        if (!has(size))
            return {};
        const char *at = m_bytes.constData() + m_at;
        m_at += qsizetype(size);
        QString text;
        if (unicode) {
            // Little-endian whatever the host, and at any alignment.
            text.resize(qsizetype(count));
            for (qsizetype i = 0; i < text.size(); ++i)
                text[i] = QChar(qFromLittleEndian<quint16>(at + 2 * i));
        } else {
            text = QString::fromLatin1(at, qsizetype(count));
        }
        const qsizetype nul = text.indexOf(QChar(0));
        if (nul >= 0)
            text.truncate(nul);
        return text;
    }

private:
    bool has(qint64 size)
    {
        if (m_failed || size > qint64(m_bytes.size()) - qint64(m_at))
            m_failed = true;
        return !m_failed;
    }

    const QByteArray &m_bytes;
    qsizetype m_at;
    bool m_failed = false;
};

}

std::optional<ShellLinkStrings> ShellLinkStrings::read(const QByteArray &bytes)
{
    if (bytes.size() < kHeaderSize || !bytes.startsWith(headerStart()))
        return std::nullopt;
    const quint32 flags = qFromLittleEndian<quint32>(bytes.constData() + kFlagsOffset);
    Cursor cursor(bytes, kHeaderSize);
    if (flags & kHasLinkTargetIDList)
        cursor.skip(cursor.take(2));
    if (flags & kHasLinkInfo) {
        // Its size counts the size field itself.
        const quint32 size = cursor.take(4);
        if (size < 4)
            cursor.fail();
        else
            cursor.skip(size - 4);
    }
    const bool unicode = flags & kIsUnicode;
    ShellLinkStrings strings;
    for (const auto &[flag, text] : {std::pair{kHasName, &strings.name}, {kHasRelativePath, &strings.relativePath},
                                     {kHasWorkingDir, &strings.workingDirectory}, {kHasArguments, &strings.arguments},
                                     {kHasIconLocation, &strings.iconLocation}}) {
        if (flags & flag)
            *text = cursor.string(unicode);
    }
    return strings;
}

std::optional<ShellLinkStrings> ShellLinkStrings::readFromText(const QString &text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c > 0xFF)
            return std::nullopt;
        bytes[i] = char(c);
    }
    return read(bytes);
}
