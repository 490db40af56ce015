#include "platform/SystemPaths.h"

#include "platform/AppInfo.h"

#include <QDir>
#include <QStandardPaths>
#include <QFile>
#include <QFileInfo>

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

QString SystemPaths::stateHome()
{
#ifdef Q_OS_MACOS
    return homeFolder() + QStringLiteral("/Library/Logs");
#else
    return xdgFolder("XDG_STATE_HOME", QStringLiteral(".local/state"));
#endif
}

QString SystemPaths::crashReportsFolder()
{
#ifdef Q_OS_MACOS
    return stateHome() + QStringLiteral("/DiagnosticReports");
#else
    return stateHome() + QStringLiteral("/Marrowgate/CrashReports");
#endif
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

QString SystemPaths::downloadsFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return folder.isEmpty() ? homeFolder() + QStringLiteral("/Downloads") : QDir::cleanPath(folder);
}

QString SystemPaths::moviesFolder()
{
#ifdef Q_OS_MACOS
    return homeFolder() + QStringLiteral("/Movies");
#else
    // Qt reads the XDG videos folder from user-dirs.dirs, as `xdg-user-dir VIDEOS` does.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    return folder.isEmpty() ? homeFolder() + QStringLiteral("/Videos") : QDir::cleanPath(folder);
#endif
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

bool SystemPaths::isSingleFileName(const QString &name)
{
    return !name.isEmpty() && !name.startsWith(QLatin1Char('.')) && !name.contains(QLatin1Char('/'))
           && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0)) && !name.contains(QLatin1String(".."));
}

QString SystemPaths::xdgDesktopFolderInUserDirs(const QString &userDirsText, const QString &home)
{
    // The file holds lines XDG_DESKTOP_DIR="$HOME/yyy" (yyy shell-escaped) or
    // XDG_DESKTOP_DIR="/yyy"; nothing else is part of its format.
    const QString key = QStringLiteral("XDG_DESKTOP_DIR=");
    QString found;
    for (const QString &rawLine : userDirsText.split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (!line.startsWith(key))
            continue;
        const QString quoted = line.mid(key.size());
        if (quoted.size() < 2 || !quoted.startsWith(QLatin1Char('"')))
            continue;
        QString value;
        bool closed = false;
        for (qsizetype i = 1; i < quoted.size(); ++i) {
            const QChar c = quoted.at(i);
            if (c == QLatin1Char('\\') && i + 1 < quoted.size()) {
                value += quoted.at(++i);
                continue;
            }
            if (c == QLatin1Char('"')) {
                closed = true;
                break;
            }
            value += c;
        }
        if (!closed)
            continue;
        if (value == QStringLiteral("$HOME") || value.startsWith(QStringLiteral("$HOME/")))
            value = home + value.mid(5);
        else if (!value.startsWith(QLatin1Char('/')))
            continue;
        found = QDir::cleanPath(value); // the shell reading it keeps the last line
    }
    return found;
}

QString SystemPaths::desktopFolder()
{
#ifdef Q_OS_MACOS
    return homeSubfolder(QStringLiteral("Desktop"));
#else
    // Wine links a prefix's Desktop to the first of these that is a folder,
    // so its shortcuts land there.
    QFile userDirs(configHome() + QStringLiteral("/user-dirs.dirs"));
    if (userDirs.open(QIODevice::ReadOnly)) {
        const QString configured = xdgDesktopFolderInUserDirs(QString::fromUtf8(userDirs.read(64 * 1024)), homeFolder());
        if (!configured.isEmpty() && QFileInfo(configured).isDir())
            return configured;
    }
    const QString desktop = homeSubfolder(QStringLiteral("Desktop"));
    return QFileInfo(desktop).isDir() ? desktop : homeFolder();
#endif
}
