#include "platform/QRXString.h"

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
