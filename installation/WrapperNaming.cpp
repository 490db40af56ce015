#include "installation/WrapperNaming.h"

#include <QFileInfo>

#include <functional>

namespace {

QString trimmedTo(const QString &text, const std::function<bool(QChar)> &kept)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && !kept(text.at(start)))
        ++start;
    while (end > start && !kept(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

bool standsThere(const QString &path)
{
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

}

QString WrapperNaming::wrapperNameForPortNamed(const QString &givenName)
{
    QString name = givenName;
    name.replace(QLatin1Char(':'), QStringLiteral(" -"));
    name.replace(QStringLiteral(" & "), QStringLiteral(" and "));
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    name.replace(QChar(0), QLatin1Char('-'));
    name = trimmedTo(name, [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == ' ' || u == '-';
    });
    return name.isEmpty() ? QStringLiteral("Untitled") : name;
}

QString WrapperNaming::freeWrapperPath(const QString &folder, const QString &name)
{
    QString path = folder + name + QStringLiteral(".app");
    for (int number = 2; standsThere(path); ++number)
        path = folder + QStringLiteral("%1 %2.app").arg(name).arg(number);
    return path;
}

QString WrapperNaming::detourNameForDestination(const QString &destination)
{
    QString name = QFileInfo(destination).completeBaseName().toLower();
    name.replace(QLatin1Char('&'), QStringLiteral("and"));
    name.remove(QLatin1Char(' '));
    name = trimmedTo(name, [](QChar c) { return c.isLetterOrNumber(); });
    return (name.isEmpty() ? QStringLiteral("wrapper") : name) + QStringLiteral(".app");
}
