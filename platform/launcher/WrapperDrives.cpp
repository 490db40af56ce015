#include "platform/launcher/WrapperDrives.h"

#include <QDir>
#include <QFileInfo>

WrapperDrives::WrapperDrives(const QString &prefix)
    : m_prefix(prefix)
{
}

QString WrapperDrives::hostFolderForDrive(QChar letter) const
{
    const QString link = m_prefix + QStringLiteral("/dosdevices/") + letter.toLower() + QLatin1Char(':');
    const QFileInfo info(link);
    // A dangling link is no drive.
    if (!info.exists() || !info.isDir())
        return {};
    const QString folder = info.canonicalFilePath();
    return folder == QLatin1String("/") ? QString(QLatin1Char('/')) : folder;
}

QString WrapperDrives::hostPathForWindowsPath(const QString &windowsPath) const
{
    QString path = windowsPath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.size() < 2 || path.at(1) != QLatin1Char(':') || !path.at(0).isLetter())
        return {};
    const QString folder = hostFolderForDrive(path.at(0));
    if (folder.isEmpty())
        return {};
    QString rest = path.mid(2);
    while (rest.startsWith(QLatin1Char('/')))
        rest.remove(0, 1);
    QString joined = folder.endsWith(QLatin1Char('/')) ? folder + rest : folder + QLatin1Char('/') + rest;
    while (joined.contains(QStringLiteral("//")))
        joined.replace(QStringLiteral("//"), QStringLiteral("/"));
    if (joined.size() > 1 && joined.endsWith(QLatin1Char('/')))
        joined.chop(1);
    return joined;
}

QString WrapperDrives::windowsPathForHostPath(const QString &hostPath) const
{
    const QFileInfo info(hostPath);
    const QString canonical = info.exists() ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath());
    for (char letter = 'c'; letter <= 'z'; ++letter) {
        const QString folder = hostFolderForDrive(QLatin1Char(letter));
        if (folder.isEmpty())
            continue;
        QString rest;
        if (folder == QLatin1String("/"))
            rest = canonical.mid(1);
        else if (canonical == folder)
            rest.clear();
        else if (canonical.startsWith(folder + QLatin1Char('/')))
            rest = canonical.mid(folder.size() + 1);
        else
            continue;
        rest.replace(QLatin1Char('/'), QLatin1Char('\\'));
        return QString(QLatin1Char(letter)).toUpper() + QStringLiteral(":\\") + rest;
    }
    QString rest = canonical;
    rest.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return QStringLiteral("Z:") + rest;
}
