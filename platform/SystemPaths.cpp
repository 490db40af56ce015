#include "platform/SystemPaths.h"

#include "platform/AppInfo.h"

#include <QDir>

namespace {

QString xdgFolder(const char *variable, const QString &fallbackUnderHome)
{
    const QString value = qEnvironmentVariable(variable);
    // The XDG rules ignore relative values.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::cleanPath(SystemPaths::homeFolder() + QLatin1Char('/') + fallbackUnderHome);
}

}

QString SystemPaths::homeFolder()
{
    return QDir::homePath();
}

QString SystemPaths::dataHome()
{
#ifdef Q_OS_MACOS
    return homeFolder() + QStringLiteral("/Library/Application Support");
#else
    return xdgFolder("XDG_DATA_HOME", QStringLiteral(".local/share"));
#endif
}

QString SystemPaths::cacheHome()
{
#ifdef Q_OS_MACOS
    return homeFolder() + QStringLiteral("/Library/Caches");
#else
    return xdgFolder("XDG_CACHE_HOME", QStringLiteral(".cache"));
#endif
}

QString SystemPaths::configHome()
{
#ifdef Q_OS_MACOS
    return homeFolder() + QStringLiteral("/Library/Preferences");
#else
    return xdgFolder("XDG_CONFIG_HOME", QStringLiteral(".config"));
#endif
}

QString SystemPaths::applicationSupportFolder(const QString &name)
{
    return dataHome() + QLatin1Char('/') + name;
}

QString SystemPaths::cachesFolder(const QString &name)
{
    return cacheHome() + QLatin1Char('/') + name;
}

QString SystemPaths::applicationsFolder()
{
    return homeSubfolder(QStringLiteral("Applications"));
}

QString SystemPaths::homeSubfolder(const QString &name)
{
    return homeFolder() + QLatin1Char('/') + name;
}

QString SystemPaths::gamesFolder()
{
#ifdef Q_OS_MACOS
    return QStringLiteral("/Applications/Games.localized");
#else
    return applicationsFolder() + QStringLiteral("/Games");
#endif
}

bool SystemPaths::foldersHaveLocalizedNamesAndIcons()
{
#ifdef Q_OS_MACOS
    return true;
#else
    return false; // Linux file managers read neither
#endif
}

QString SystemPaths::winetricksCacheFolder()
{
#ifdef Q_OS_MACOS
    return homeFolder() + QStringLiteral("/.cache/winetricks");
#else
    // winetricks itself follows XDG_CACHE_HOME here.
    return cachesFolder(QStringLiteral("winetricks"));
#endif
}

QString SystemPaths::userDefaultsFile()
{
    return configHome() + QLatin1Char('/') + AppInfo::applicationName() + QLatin1Char('/')
        + AppInfo::applicationName() + QStringLiteral(".plist");
}

QString SystemPaths::temporaryFolder()
{
    return QDir::tempPath();
}

bool SystemPaths::isOnRemovableMedia(const QString &path)
{
    const QString clean = QDir::cleanPath(path);
    for (const char *root : {"/Volumes/", "/media/", "/run/media/"}) {
        if (clean.startsWith(QLatin1String(root)))
            return true;
    }
    return false;
}
