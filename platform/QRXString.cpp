#include "platform/QRXString.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QUrl>

#include <limits>

QString QRXString::getFragmentAfter(const QString &text, const QString &after, const QString &before)
{
    if (text.isNull())
        return {};
    qsizetype start = 0;
    if (!after.isEmpty()) {
        const qsizetype found = text.indexOf(after);
        if (found < 0)
            return {};
        start = found + after.size();
    }
    qsizetype end = text.size();
    if (!before.isEmpty()) {
        end = text.indexOf(before, start);
        if (end < 0)
            return {};
    }
    // mid() of an empty stretch is empty, not null: the markers were found.
    return text.mid(start, end - start).isNull() ? QStringLiteral("") : text.mid(start, end - start);
}

qint64 QRXString::integerValue(const QString &text)
{
    // Past the largest value the digits no longer count, as on the platform it stands for.
    const std::optional<qint64> value = integerValueInRange(text);
    if (value)
        return *value;
    return text.trimmed().startsWith(QLatin1Char('-')) ? std::numeric_limits<qint64>::min()
                                                       : std::numeric_limits<qint64>::max();
}

std::optional<qint64> QRXString::integerValueInRange(const QString &text)
{
    qsizetype at = 0;
    while (at < text.size() && text.at(at).isSpace())
        ++at;
    bool negative = false;
    if (at < text.size() && (text.at(at) == QLatin1Char('-') || text.at(at) == QLatin1Char('+')))
        negative = text.at(at++) == QLatin1Char('-');
    // The magnitude of the smallest value is one more than the largest's.
    const quint64 limit = quint64(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
    quint64 magnitude = 0;
    for (; at < text.size() && text.at(at) >= QLatin1Char('0') && text.at(at) <= QLatin1Char('9'); ++at) {
        const quint64 digit = text.at(at).unicode() - '0';
        if (magnitude > (limit - digit) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    if (!negative || magnitude == 0)
        return qint64(magnitude);
    return -qint64(magnitude - 1) - 1;
}

bool QRXString::isAValidURL(const QString &text)
{
    if (text.isEmpty() || text.trimmed() != text)
        return false;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp");
}

namespace {

int hexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

}

QString QRXString::stringByRemovingEvenCharsFromString(const QString &text)
{
    QString kept;
    kept.reserve((text.size() + 1) / 2);
    for (qsizetype i = 0; i < text.size(); i += 2)
        kept += text.at(i);
    return kept;
}

QString QRXString::stringWithHexadecimalUTF8String(const QString &hexadecimal)
{
    if (hexadecimal.size() % 2 != 0)
        return {};
    QByteArray bytes;
    for (qsizetype i = 0; i < hexadecimal.size(); i += 2) {
        const int high = hexDigitValue(hexadecimal.at(i));
        const int low = hexDigitValue(hexadecimal.at(i + 1));
        if (high < 0 || low < 0)
            return {};
        bytes.append(char(high * 16 + low));
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return {};
    return text.isNull() ? QStringLiteral("") : text;
}

QString QRXString::stringToWebStructure(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QStringList QRXString::searchTermsWithString(const QString &text)
{
    QStringList terms;
    QString current;
    bool quoted = false;
    const auto flush = [&] {
        const QString term = current.trimmed();
        if (!term.isEmpty())
            terms.append(term);
        current.clear();
    };
    for (const QChar character : text) {
        if (character == QLatin1Char('"')) {
            flush();
            quoted = !quoted;
        } else if (!quoted && character.isSpace()) {
            flush();
        } else {
            current.append(character);
        }
    }
    flush();
    return terms;
}

namespace {

// Lower case without accents: "Élan" and "elan" are the same search word.
QString foldedForSearch(const QString &text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar character : decomposed) {
        if (character.category() != QChar::Mark_NonSpacing)
            folded.append(character.toCaseFolded());
    }
    return folded;
}

} // namespace

bool QRXString::matchesWithSearchTerms(const QString &text, const QStringList &terms)
{
    const QString folded = foldedForSearch(text);
    for (const QString &term : terms) {
        if (!folded.contains(foldedForSearch(term)))
            return false;
    }
    return true;
}

QString QRXString::removeExtraSpaces(const QString &text)
{
    QString cleaned = text;
    while (cleaned.contains(QLatin1String("  ")))
        cleaned.replace(QLatin1String("  "), QLatin1String(" "));
    while (cleaned.endsWith(QLatin1Char(' ')))
        cleaned.chop(1);
    return cleaned.isEmpty() ? QString() : cleaned;
}
