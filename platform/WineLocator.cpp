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
    environment.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree,mshtml="));
    if (!environment.contains(QStringLiteral("WINEDEBUG")))
        environment.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    return environment;
}
