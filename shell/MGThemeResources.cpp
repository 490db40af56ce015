#include "shell/MGThemeResources.h"
#include "shell/ShellLog.h"

#include "platform/AppInfo.h"
#include "platform/Localization.h"
#include "platform/PropertyList.h"
#include "platform/QRXAlert.h"
#include "widgets/NSColorHex.h"
#include "platform/QRXFileManager.h"
#include "platform/RegisteredHook.h"
#include "platform/SystemPaths.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSaveFile>

#include <algorithm>

#include <ctime>

#include <sys/stat.h>

namespace {

RegisteredHook<QString()> bundleFolderOverride{"MGThemeResources::setBundleThemesFolderForTesting"};

QString joined(const QString &folder, const QString &component)
{
    return folder + QLatin1Char('/') + component;
}

bool isRegularFile(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// The file as it stands: which file it is, its size and when it was
// last written or replaced; empty when it can't be told, or when it was
// written so lately that a write in place within the clock's same tick
// would leave all of that as it is.
QByteArray fileIdentity(const QString &path)
{
    // The program's own themes are built into it and never change.
    if (path.startsWith(QLatin1String(":/")))
        return QByteArrayLiteral("built in");
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    if (now.tv_sec - status.st_mtim.tv_sec < 2)
        return {};
    return QByteArray::number(quint64(status.st_dev)) + ':' + QByteArray::number(quint64(status.st_ino)) + ':'
           + QByteArray::number(qint64(status.st_size)) + ':' + QByteArray::number(qint64(status.st_mtim.tv_sec)) + '.'
           + QByteArray::number(qint64(status.st_mtim.tv_nsec)) + ':' + QByteArray::number(qint64(status.st_ctim.tv_sec))
           + '.' + QByteArray::number(qint64(status.st_ctim.tv_nsec));
}

// The pictures read last, by path, with the file they were read from. The
// window, its buttons and the grid each read the theme as they are made and
// again when told the theme changed, most often with nothing changed; decoding
// a picture costs more than the rest of a start's reading of the theme.
struct ReadThemeImage
{
    QByteArray identity;
    QImage image;
};
QMutex readThemeImagesMutex;
QHash<QString, ReadThemeImage> readThemeImages;
constexpr qsizetype kReadThemeImagesKept = 16;

bool isFolder(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

// File names inside a theme folder are ours, but they are path components all
// the same.
bool isValidFileName(const QString &fileName)
{
    return MGThemeResources::isValidThemeName(fileName);
}

// Built-in files may be resources, which the file manager's copy can't read,
// and a copy of a resource is read-only: the user's copy must stay editable.
bool copyThemeFile(const QString &source, const QString &destination)
{
    if (QFileInfo::exists(destination))
        return false;
    if (!QFile::copy(source, destination))
        return false;
    QFile::setPermissions(destination, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                           | QFileDevice::ReadOther);
    return true;
}

QStringList themeFoldersIn(const QString &folder)
{
    QStringList names;
    // Hidden entries are never themes: a name can't begin with ".".
    const QStringList entries = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QString &entry : entries)
        if (MGThemeResources::isValidThemeName(entry) && isFolder(joined(folder, entry)))
            names.append(entry);
    return names;
}

void refuseName(const QString &message)
{
    QRXAlert::showAlertOfType(AlertTypeError, message);
}

}

QString MGThemeResources::defaultTheme()
{
    return QStringLiteral("Dive Vazizu");
}

QString MGThemeResources::activeTheme()
{
    const QString stored = UserDefaults::stringForKey(activeThemeKey, defaultTheme());
    if (stored.isEmpty())
        return defaultTheme();
    if (!isValidThemeName(stored)) {
        // Read while drawing: said once per stored value, not at every paint.
        static QMutex warnedMutex;
        static QString warned;
        QMutexLocker locker(&warnedMutex);
        if (warned != stored) {
            warned = stored;
            qCWarning(shellLog, "The stored active theme \"%s\" isn't a theme name; \"%s\" is used instead.", qPrintable(stored),
                     qPrintable(defaultTheme()));
        }
        return defaultTheme();
    }
    return stored;
}

bool MGThemeResources::setActiveTheme(const QString &name)
{
    QString message;
    if (!isValidThemeName(name, &message)) {
        refuseName(message);
        return false;
    }
    // A theme that can't be made (its place is taken by a file, say) would be
    // an active theme without pictures that no edit could reach.
    if (!isFolder(pathForBundleThemeFolderNamed(name)) && !isFolder(pathForLibraryThemeFolderNamed(name))
        && !createNewThemeNamed(name))
        return false;
    UserDefaults::setObject(name, activeThemeKey);
    UserDefaults::synchronize();
    return true;
}

QStringList MGThemeResources::themesList()
{
    QStringList names = themeFoldersIn(pathForLibraryThemesFolder()) + themeFoldersIn(pathForBundleThemesFolder());
    QStringList unique;
    for (const QString &name : names)
        if (!unique.contains(name))
            unique.append(name);
    std::sort(unique.begin(), unique.end(), [](const QString &a, const QString &b) {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
    return unique;
}

bool MGThemeResources::isBuiltInTheme(const QString &name)
{
    return isValidThemeName(name) && isFolder(pathForBundleThemeFolderNamed(name));
}

bool MGThemeResources::hasUserFolder(const QString &name)
{
    return isValidThemeName(name) && isFolder(pathForLibraryThemeFolderNamed(name));
}

bool MGThemeResources::createNewThemeNamed(const QString &name)
{
    const QString folder = pathForLibraryThemeFolderNamed(name);
    if (folder.isEmpty() || !QRXFileManager::createDirectoryAtPath(folder) || !isPathInsideLibraryThemesFolder(folder))
        return false;
    for (const QString &file : {windowImageFileName, smallButtonImageFileName, bigButtonImageFileName, dockImageFileName}) {
        const QString destination = joined(folder, file);
        if (isPathInsideLibraryThemesFolder(destination))
            copyThemeFile(pathForDefaultBundleThemeFileNamed(file), destination);
    }
    // The lookup copies the default theme's colours into the new folder.
    saveThemeProperties(themePropertiesForTheme(name), name);
    return true;
}

QVariantMap MGThemeResources::themeProperties()
{
    return themePropertiesForTheme(activeTheme());
}

QVariantMap MGThemeResources::themePropertiesForTheme(const QString &name)
{
    const QString path = pathForThemeFileNamed(themePropertiesFileName, name);
    if (!isRegularFile(path))
        return builtInThemeProperties();
    return PropertyList::readDictionaryFromFile(path).valueOr(QVariantMap());
}

QVariantMap MGThemeResources::builtInThemeProperties()
{
    return {
        {gridTextColorKey, NSColorHex::hexColorString(Qt::black)},
        {bigButtonTextColorKey, NSColorHex::hexColorString(Qt::white)},
        {smallButtonTextColorKey, NSColorHex::hexColorString(Qt::white)},
        {backgroundColorKey, NSColorHex::hexColorString(QColor(10, 24, 33))},
        {progressBarColorKey, NSColorHex::hexColorString(QColor(65, 155, 248))},
    };
}

QColor MGThemeResources::themeColorNamed(const QString &key, const QColor &fallback)
{
    const QColor color = NSColorHex::colorFromValue(themeProperties().value(key));
    return color.isValid() ? color : fallback;
}

bool MGThemeResources::saveThemeProperties(const QVariantMap &properties)
{
    return saveThemeProperties(properties, activeTheme());
}

bool MGThemeResources::saveThemeProperties(const QVariantMap &properties, const QString &theme)
{
    const QString path = pathForLibraryThemeFileNamed(themePropertiesFileName, theme);
    if (path.isEmpty() || !isPathInsideLibraryThemesFolder(path))
        return false;
    // The list replaces the old one atomically, so a failed write keeps it.
    return PropertyList::writeToFile(path, properties).ok();
}

QImage MGThemeResources::themeImageNamed(const QString &fileName)
{
    return themeImageNamed(fileName, activeTheme());
}

QImage MGThemeResources::themeImageNamed(const QString &fileName, const QString &theme)
{
    const QString path = pathForThemeFileNamed(fileName, theme);
    if (!isRegularFile(path))
        return {};
    const QByteArray identity = fileIdentity(path);
    if (!identity.isEmpty()) {
        QMutexLocker locker(&readThemeImagesMutex);
        const auto read = readThemeImages.constFind(path);
        if (read != readThemeImages.constEnd() && read->identity == identity)
            return read->image;
    }
    // By content: "window.jpg" may well hold PNG data.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QImage image = QImage::fromData(file.readAll());
    if (!identity.isEmpty() && fileIdentity(path) == identity) {
        QMutexLocker locker(&readThemeImagesMutex);
        if (readThemeImages.size() >= kReadThemeImagesKept && !readThemeImages.contains(path))
            readThemeImages.clear();
        readThemeImages.insert(path, ReadThemeImage{identity, image});
    }
    return image;
}

bool MGThemeResources::saveThemeImage(const QImage &image, const QString &fileName)
{
    return saveThemeImage(image, fileName, activeTheme());
}

bool MGThemeResources::saveThemeImage(const QImage &image, const QString &fileName, const QString &theme)
{
    const QString path = pathForLibraryThemeFileNamed(fileName, theme);
    if (path.isEmpty() || !isPathInsideLibraryThemesFolder(path))
        return false;
    QImage picture = image;
    if (picture.isNull()) {
        picture = QImage(25, 25, QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
    }
    // Written whole and atomically: a failed write keeps the old picture.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!picture.save(&file, "PNG")) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool MGThemeResources::removeThemeNamed(const QString &name)
{
    if (!hasUserFolder(name)) {
        QRXAlert::showAlertOfType(AlertTypeError, MGLocalized("You can't remove a built-in theme."));
        return false;
    }
    const QString question =
        MGLocalized("Are you sure that you want to remove the \"%1\" theme? That action can't be undone.").arg(name);
    if (!QRXAlert::showBooleanAlertOfType(AlertTypeWarning, question, false))
        return false;
    const QString folder = pathForLibraryThemeFolderNamed(name);
    // Never anything but one theme folder of the user's.
    if (!isPathInsideLibraryThemesFolder(folder))
        return false;
    const bool removed = QRXFileManager::removeItemAtPath(folder).ok();
    setActiveTheme(defaultTheme());
    return removed;
}

bool MGThemeResources::renameThemeNamed(const QString &name)
{
    if (!hasUserFolder(name)) {
        QRXAlert::showAlertOfType(AlertTypeError, MGLocalized("You can't rename a built-in theme."));
        return false;
    }
    const QString newName = QRXAlert::inputDialogWithTitle(
        MGLocalized("Rename theme"), MGLocalized("Which should be the new name of \"%1\"?").arg(name), name);
    if (newName.isEmpty())
        return false;
    QString message;
    if (!isValidThemeName(newName, &message)) {
        refuseName(message);
        return false;
    }
    // A user folder named like a built-in theme would be hidden behind it.
    if (isBuiltInTheme(newName) && !hasUserFolder(newName)) {
        QRXAlert::showAlertOfType(AlertTypeError, MGLocalized("There is already a theme with that name!"));
        return false;
    }
    const QString source = pathForLibraryThemeFolderNamed(name);
    const QString destination = pathForLibraryThemeFolderNamed(newName);
    bool moved = false;
    if (isPathInsideLibraryThemesFolder(source) && isPathInsideLibraryThemesFolder(destination))
        moved = QRXFileManager::moveItemAtPath(source, destination).ok();
    // A name already taken keeps both themes; the one of that name becomes active.
    if (moved || hasUserFolder(newName))
        setActiveTheme(newName);
    return moved;
}

QString MGThemeResources::pathForThemeFileNamed(const QString &fileName, const QString &theme)
{
    const QString bundleFile = pathForBundleThemeFileNamed(fileName, theme);
    const QString userFile = pathForLibraryThemeFileNamed(fileName, theme);
    if (bundleFile.isEmpty() || userFile.isEmpty())
        return {};
    if (isRegularFile(bundleFile))
        return bundleFile;
    if (isRegularFile(userFile))
        return userFile;
    const QString defaultFile = pathForDefaultBundleThemeFileNamed(fileName);
    const QFileInfo userFolder(QFileInfo(userFile).absolutePath());
    if (isRegularFile(defaultFile) && userFolder.isDir() && userFolder.isWritable()
        && isPathInsideLibraryThemesFolder(userFile))
        copyThemeFile(defaultFile, userFile);
    return userFile;
}

QString MGThemeResources::pathForLibraryThemesFolder()
{
    return SystemPaths::applicationSupportFolder(AppInfo::applicationName()) + QStringLiteral("/Themes");
}

QString MGThemeResources::pathForLibraryThemeFolderNamed(const QString &theme)
{
    if (!isValidThemeName(theme))
        return {};
    return joined(pathForLibraryThemesFolder(), theme);
}

QString MGThemeResources::pathForLibraryThemeFileNamed(const QString &fileName, const QString &theme)
{
    const QString folder = pathForLibraryThemeFolderNamed(theme);
    if (folder.isEmpty() || !isValidFileName(fileName))
        return {};
    return joined(folder, fileName);
}

QString MGThemeResources::pathForBundleThemesFolder()
{
    const auto folder = bundleFolderOverride.get();
    return folder ? (*folder)() : QStringLiteral(":/Themes");
}

QString MGThemeResources::pathForBundleThemeFolderNamed(const QString &theme)
{
    if (!isValidThemeName(theme))
        return {};
    return joined(pathForBundleThemesFolder(), theme);
}

QString MGThemeResources::pathForBundleThemeFileNamed(const QString &fileName, const QString &theme)
{
    const QString folder = pathForBundleThemeFolderNamed(theme);
    if (folder.isEmpty() || !isValidFileName(fileName))
        return {};
    return joined(folder, fileName);
}

QString MGThemeResources::pathForDefaultBundleThemeFileNamed(const QString &fileName)
{
    return pathForBundleThemeFileNamed(fileName, defaultTheme());
}

bool MGThemeResources::isValidThemeName(const QString &name, QString *message)
{
    QString reason;
    if (name.isEmpty())
        reason = MGLocalized("A theme needs a name.");
    else if (name.contains(QLatin1Char('/')) || name.contains(QChar(0)) || name.startsWith(QLatin1Char('.')))
        reason = MGLocalized("A theme name can't contain \"/\" or begin with \".\". Please choose another name.");
    if (message)
        *message = reason;
    return reason.isEmpty();
}

bool MGThemeResources::isPathInsideLibraryThemesFolder(const QString &path)
{
    const QString themes = QFileInfo(pathForLibraryThemesFolder()).canonicalFilePath();
    if (themes.isEmpty() || !QDir::isAbsolutePath(path))
        return false;
    const QFileInfo item(QDir::cleanPath(path));
    const QString parent = QFileInfo(item.absolutePath()).canonicalFilePath();
    if (parent == themes)
        return isValidThemeName(item.fileName());
    // A file of a theme: its folder must be a real folder directly inside.
    const QFileInfo folder(item.absolutePath());
    if (folder.isSymLink() || !folder.isDir() || !isValidFileName(item.fileName()))
        return false;
    return QFileInfo(folder.absolutePath()).canonicalFilePath() == themes && isValidThemeName(folder.fileName());
}

void MGThemeResources::setBundleThemesFolderForTesting(const QString &folder)
{
    bundleFolderOverride.set(folder.isEmpty() ? RegisteredHook<QString()>::Function() : [folder] { return folder; });
}
