#include "model/NSPathUtilities.h"

#include <QStringList>

QString NSPathUtilities::getFileNameOfWindowsPath(const QString &commandLine)
{
    const QString text = QString(commandLine).replace(QLatin1Char('\\'), QLatin1Char('/')).trimmed();
    if (!text.startsWith(QLatin1Char('"'))) {
        if (text.size() <= 2)
            return QStringLiteral("");
        if (!text.contains(QLatin1Char(':')))
            return text.startsWith(QLatin1Char('/')) ? QStringLiteral("Z:") + text : text;
    }
    // An unquoted command line with a drive letter comes back whole: without
    // quotes there is no telling where a path with blanks ends.
    const QStringList parts = text.split(QLatin1Char('"'));
    if (parts.size() >= 2)
        return parts[0].isEmpty() ? parts[1] : parts[0];
    return parts.value(0, QStringLiteral(""));
}

QString NSPathUtilities::getFlagsOfWindowsPath(const QString &commandLine)
{
    QString text = commandLine.trimmed();
    if (!text.startsWith(QLatin1Char('"')) && (text.size() <= 2 || !text.contains(QLatin1Char(':'))))
        return QStringLiteral("");
    text.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    QStringList parts = text.split(QLatin1Char('"'));
    if (parts.size() >= 3) {
        if (parts.first().isEmpty())
            parts.removeFirst();
        parts.removeFirst();
        return parts.join(QLatin1Char('"')).trimmed();
    }
    if (parts.size() == 2)
        return parts[0].isEmpty() ? QStringLiteral("") : parts[1];
    return QStringLiteral("");
}
