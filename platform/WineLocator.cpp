#include "platform/WineLocator.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString firstExisting(const QStringList &names, const QStringList &paths)
{
    for (const QString &name : names) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty())
            return found;
    }
    for (const QString &path : paths) {
        if (QFileInfo(path).isExecutable())
            return path;
    }
    return {};
}

}

QString WineLocator::systemWine()
{
    const QString wine64 = firstExisting({QStringLiteral("wine64")}, {QStringLiteral("/usr/lib/wine/wine64")});
    return wine64.isEmpty() ? firstExisting({QStringLiteral("wine")}, {}) : wine64;
}

QString WineLocator::systemWineserver()
{
    return firstExisting({QStringLiteral("wineserver")},
                         {QStringLiteral("/usr/lib/wine/wineserver64"), QStringLiteral("/usr/lib/wine/wineserver")});
}

QProcessEnvironment WineLocator::environmentForPrefix(const QString &prefix, const QProcessEnvironment &base)
{
    QProcessEnvironment environment = base;
    environment.insert(QStringLiteral("WINEPREFIX"), prefix);
    addDllOverrides(environment, QStringLiteral("mscoree,mshtml="));
    if (!environment.contains(QStringLiteral("WINEDEBUG")))
        environment.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    return environment;
}

void WineLocator::addDllOverrides(QProcessEnvironment &environment, const QString &overrides)
{
    const QString key = QStringLiteral("WINEDLLOVERRIDES");
    QStringList entries = environment.value(key).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &entry : overrides.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // Given again, an entry would only lengthen the list.
        entries.removeAll(entry);
        entries.append(entry);
    }
    environment.insert(key, entries.join(QLatin1Char(';')));
}

void WineLocator::keepMenusOutOfTheDesktop(QProcessEnvironment &environment)
{
    addDllOverrides(environment, QStringLiteral("winemenubuilder.exe=d"));
}
