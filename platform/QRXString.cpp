#include "platform/QRXString.h"

#include <limits>
#include <QUrl>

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
    qsizetype at = 0;
    while (at < text.size() && text.at(at).isSpace())
        ++at;
    bool negative = false;
    if (at < text.size() && (text.at(at) == QLatin1Char('-') || text.at(at) == QLatin1Char('+')))
        negative = text.at(at++) == QLatin1Char('-');
    qint64 value = 0;
    for (; at < text.size() && text.at(at) >= QLatin1Char('0') && text.at(at) <= QLatin1Char('9'); ++at) {
        // Past the largest value the digits no longer count, as on the platform it stands for.
        if (value > (std::numeric_limits<qint64>::max() - 9) / 10)
            return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
        value = value * 10 + (text.at(at).unicode() - '0');
    }
    return negative ? -value : value;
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
