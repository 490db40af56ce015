#include "model/NSPathUtilities.h"

#include "model/NSPortDataLoader.h"
#include "model/NSPortManager.h"
#include "model/PortKind.h"
#include "platform/QRXFileManager.h"
#include "platform/QRXVersion.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString firstFolder(const QStringList &candidates)
{
    for (const QString &candidate : candidates)
        if (QRXFileManager::directoryExistsAtPath(candidate))
            return candidate;
    return {};
}

QString firstFile(const QStringList &candidates)
{
    for (const QString &candidate : candidates)
        if (QRXFileManager::regularFileExistsAtPath(candidate))
            return candidate;
    return {};
}

QString withTrailingSlash(const QString &path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

}

QString NSPathUtilities::winePrefixForPortAtPath(const QString &wrapperPath)
{
    if (wrapperPath.isEmpty())
        return {};
    return firstFolder({wrapperPath + QStringLiteral("/Contents/SharedSupport/CrossOverGames/support/default/"),
                        wrapperPath + QStringLiteral("/Contents/Resources/")});
}

QString NSPathUtilities::wineskinLauncherBinForPortAtPath(const QString &wrapperPath)
{
    return wrapperPath + QStringLiteral("/Contents/MacOS/WineskinLauncher");
}

QString NSPathUtilities::wineskinAppBinaryForPortAtPath(const QString &wrapperPath)
{
    return wrapperPath + QStringLiteral("/Wineskin.app/Contents/MacOS/Wineskin");
}

QString NSPathUtilities::wineskinFrameworkBinForPortAtPath(const QString &wrapperPath)
{
    switch (NSPortDataLoader::portTypeForWrapper(wrapperPath)) {
    case PortKindWineskinNew:
    case PortKindWineskin:
        return wrapperPath + QStringLiteral("/Contents/Frameworks/bin/Wineskin");
    case PortKindWineskinOld:
        return wrapperPath + QStringLiteral("/Contents/MacOS/Wineskin");
    case PortKindCXSkin:
    case PortKindCXZ:
        return wrapperPath + QStringLiteral("/Contents/MacOS/CXSkin");
    case PortKindOldCXEx:
    case PortKindCXEx:
        return wrapperPath + QStringLiteral("/Contents/MacOS/CXEx");
    default:
        return {};
    }
}

QString NSPathUtilities::winetricksBinaryForPortAtPath(const QString &wrapperPath)
{
    switch (NSPortDataLoader::portTypeForWrapper(wrapperPath)) {
    case PortKindWineskinNew:
        return isNewWineskinWrapperUsingNewWinetricksLocation(wrapperPath)
            ? wrapperPath + QStringLiteral("/Contents/Resources/winetricks")
            : wrapperPath + QStringLiteral("/Wineskin.app/Contents/Resources/winetricks");
    case PortKindWineskin:
    case PortKindWineskinOld:
        return QRXFileManager::directoryExistsAtPath(wrapperPath + QStringLiteral("/Wineskin.app"))
            ? wrapperPath + QStringLiteral("/Wineskin.app/Contents/Resources/winetricks")
            : wrapperPath + QStringLiteral("/WineskinSettings.app/Contents/Resources/Winetricks/winetricks");
    case PortKindCXSkin:
    case PortKindCXZ:
    case PortKindOldCXEx:
        return wrapperPath + QStringLiteral("/Contents/CXWinetricks.app/Contents/MacOS/winetricks");
    case PortKindCXEx:
        return wrapperPath + QStringLiteral("/Contents/CXExSettings.app/Contents/MacOS/winetricks");
    default:
        return {};
    }
}

QString NSPathUtilities::wineBundleBinFolderForPortAtPath(const QString &wrapperPath)
{
    return firstFolder({wrapperPath + QStringLiteral("/Contents/Frameworks/wswine.bundle/bin"),
                        wrapperPath + QStringLiteral("/Contents/Resources/WineskinEngine.bundle/Wine/bin")});
}

QString NSPathUtilities::wineBundleShareFolderForPortAtPath(const QString &wrapperPath)
{
    return firstFolder({wrapperPath + QStringLiteral("/Contents/Frameworks/wswine.bundle/share"),
                        wrapperPath + QStringLiteral("/Contents/Resources/WineskinEngine.bundle/Wine/share")});
}

QString NSPathUtilities::x11PreferencesPlistForPortAtPath(const QString &wrapperPath)
{
    if (wrapperPath.isEmpty())
        return {};
    return firstFile({wrapperPath + QStringLiteral("/Contents/Resources/WSX11Prefs.plist"),
                      wrapperPath + QStringLiteral("/Contents/Resources/WineskinEngine.bundle/X11/WSX11Prefs.plist")});
}

bool NSPathUtilities::isNewWineskinWrapperUsingNewWinetricksLocation(const QString &wrapperPath)
{
    const auto manager = NSPortManager::managerForPortAtPath(wrapperPath);
    const QString version = manager ? manager->wineskinWrapperVersion() : QString();
    if (version.isNull())
        return false;
    return QRXVersion::compareVersionString(QString(version).remove(QStringLiteral("Wineskin-")), QStringLiteral("2.8.8"))
        != QRXVersion::FirstIsLower;
}

QString NSPathUtilities::getMacPathForWindowsDrive(QChar letter, const QString &wrapperPath)
{
    const QString prefix = winePrefixForPortAtPath(wrapperPath);
    if (prefix.isEmpty())
        return {};
    const QString drive = prefix + QStringLiteral("dosdevices/") + letter.toLower() + QLatin1Char(':');
    // A dangling link is no drive, and neither is anything that isn't a link.
    const QFileInfo info(drive);
    if (!info.exists() || !info.isSymLink())
        return {};
    const QString link = QRXFileManager::destinationOfSymbolicLinkAtPath(drive);
    if (link.isEmpty())
        return {};
    return withTrailingSlash(link.startsWith(QStringLiteral("../")) ? prefix + link.mid(3) : link);
}

QString NSPathUtilities::getMacPathForWindowsPath(const QString &windowsPath, const QString &wrapperPath)
{
    if (windowsPath.size() < 2)
        return {};
    const QString path = QString(windowsPath).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.startsWith(QStringLiteral("Z:")))
        return path.mid(2);
    const QString drive = getMacPathForWindowsDrive(path.at(0), wrapperPath);
    if (drive.isEmpty())
        return {};
    QString macPath = drive + path.mid(2);
    return macPath.replace(QStringLiteral("//"), QStringLiteral("/"));
}

QString NSPathUtilities::getWindowsPathForMacPath(const QString &macPath, const QString &wrapperPath)
{
    for (char letter = 'C'; letter <= 'Z'; ++letter) {
        if (!wrapperPath.isNull()) {
            const QString drive = getMacPathForWindowsDrive(QLatin1Char(letter), wrapperPath);
            if (!drive.isEmpty() && macPath.startsWith(drive))
                return QLatin1Char(letter) + QStringLiteral(":/") + macPath.mid(drive.size());
        } else {
            const QString marker = QStringLiteral("drive_") + QChar::fromLatin1(letter).toLower() + QLatin1Char('/');
            const qsizetype found = macPath.indexOf(marker);
            if (found >= 0)
                return QLatin1Char(letter) + QStringLiteral(":/") + macPath.mid(found + marker.size());
        }
    }
    return QStringLiteral("Z:") + macPath;
}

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

bool NSPathUtilities::isPathCompatibleWithStruct(const QString &givenPath, const QString &givenPattern)
{
    if (givenPattern.isEmpty())
        return true;
    const QString pattern = QString(givenPattern).replace(QStringLiteral("%ProgramFiles%"), QStringLiteral("C:/*")).toLower();
    const QString path = givenPath.toLower();
    const QStringList pieces = pattern.split(QLatin1Char('*'));
    if (pieces.size() == 1)
        return path == pattern;
    if (pieces.size() == 2)
        return (pieces[0].isEmpty() || path.startsWith(pieces[0])) && (pieces[1].isEmpty() || path.endsWith(pieces[1]));

    // Each piece binds to its leftmost place; there is no backtracking.
    qsizetype cursor = 0;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QString &piece = pieces[i];
        if (piece.isEmpty()) {
            if (i == pieces.size() - 1)
                return true;
            continue;
        }
        if (i > 0) {
            const qsizetype found = path.indexOf(piece, cursor);
            cursor = found < 0 ? path.size() : found;
        }
        if (!QStringView(path).mid(cursor).startsWith(piece))
            return false;
        cursor += piece.size();
    }
    return cursor == path.size();
}

QStringList NSPathUtilities::filesCompatibleWithStructure(const QString &pattern, const QString &givenFolder)
{
    if (givenFolder.isEmpty())
        return {};
    const QString folder = withTrailingSlash(givenFolder);
    if (!QRXFileManager::directoryExistsAtPath(folder))
        return {};

    QStringList candidates{folder};
    QString lastSegment = pattern;
    const qsizetype slash = pattern.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0) {
        candidates = filesCompatibleWithStructure(pattern.left(slash), folder);
        lastSegment = pattern.mid(slash + 1);
        if (candidates.isEmpty())
            return {};
    }

    QStringList matches;
    for (const QString &candidate : candidates) {
        if (!QRXFileManager::directoryExistsAtPath(candidate))
            continue;
        const QDir directory(candidate);
        for (const QString &entry : directory.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                                        QDir::NoSort)) {
            if (isPathCompatibleWithStruct(entry, lastSegment))
                matches.append(withTrailingSlash(candidate) + entry);
        }
    }
    return matches;
}

QString NSPathUtilities::portPathOfExeFile(const QString &path)
{
    const qsizetype app = path.indexOf(QStringLiteral(".app"));
    if (app < 0)
        return {};
    const QString wrapper = path.left(app) + QStringLiteral(".app");
    return QRXFileManager::regularFileExistsAtPath(wineskinLauncherBinForPortAtPath(wrapper)) ? wrapper : QString();
}
