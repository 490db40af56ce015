#include "editing/MGCacheCleaner.h"

#include "editing/NSClearCacheMatrix.h"
#include "platform/AppInfo.h"
#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "platform/SystemPaths.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

QList<MGCacheCleaner::CacheFolder> MGCacheCleaner::cacheFolders()
{
    const QString name = AppInfo::applicationName();
    return {
        {QString::fromLatin1(kWineskinLibraryFolder), SystemPaths::applicationSupportFolder(QStringLiteral("Wineskin"))},
        {QString::fromLatin1(kMarrowgateLibraryFolder), SystemPaths::applicationSupportFolder(name)},
        {QString::fromLatin1(kWinetricksFolder), SystemPaths::winetricksCacheFolder()},
        {QString::fromLatin1(kMarrowgateLocalCache), SystemPaths::cachesFolder(name)},
        {QString::fromLatin1(kMarrowgateTemporaryFolder), SystemPaths::temporaryFolder(), true},
    };
}

bool MGCacheCleaner::removeItemWithoutFollowingLinks(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isDir())
        return QFile::remove(path);
    bool removedAll = true;
    const QStringList entries =
        QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries)
        removedAll = removeItemWithoutFollowingLinks(path + QLatin1Char('/') + entry) && removedAll;
    return removedAll && QDir().rmdir(path);
}

namespace {

bool removeEntriesOfFolder(const QString &folder, const QString &namePrefix, bool ownEntriesOnly)
{
    bool removedAll = true;
    const QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        if (!entry.startsWith(namePrefix))
            continue;
        const QString path = folder + entry;
        // Another user's folder of the same name isn't this program's to remove.
        if (ownEntriesOnly && QFileInfo(path).ownerId() != ::getuid())
            continue;
        removedAll = MGCacheCleaner::removeItemWithoutFollowingLinks(path) && removedAll;
    }
    return removedAll;
}

} // namespace

bool MGCacheCleaner::clearCacheFolder(const CacheFolder &folder)
{
    QString path = folder.path;
    if (!path.endsWith(QLatin1Char('/')))
        path.append(QLatin1Char('/'));
    // The temporary folder is shared with every other program: only the
    // program's own entries in it are cleared.
    if (folder.temporaryEntries)
        return removeEntriesOfFolder(path, QString::fromLatin1(kTemporaryEntryPrefix), true);

    const QString item = folder.path.endsWith(QLatin1Char('/')) ? folder.path.chopped(1) : folder.path;
    const QFileInfo info(item);
    if (!info.exists() && !info.isSymLink())
        return true;
    if (removeItemWithoutFollowingLinks(item))
        return QDir().mkdir(item);
    // What couldn't go stays; the rest is removed entry by entry.
    if (info.isSymLink())
        return false;
    return removeEntriesOfFolder(path, QString(), false);
}

void MGCacheCleaner::clearCaches()
{
    const QList<CacheFolder> folders = cacheFolders();
    QStringList selected;
    const int answer = QRXAlert::runThreadSafeModalWithAlert([&](QRXModalAlert &alert) {
        alert.setMessageText(MGLocalized("Clear Marrowgate Caches"));
        alert.setInformativeText(
            MGLocalized("Select which caches do you wish to remove. Remember: that action can't be undone."));
        alert.addButtonWithTitle(MGLocalized("Clear"));
        alert.addButtonWithTitle(MGLocalized("Cancel"));
        auto *matrix = new NSClearCacheMatrix;
        matrix->setGeometry(0, 0, int(matrix->checkBoxMinWidth()), int(matrix->checkBoxHeight() * folders.size()));
        matrix->reloadButtonsMatrix();
        // The alert drops the list when answered: its choice is followed as it changes.
        for (QAbstractButton *box : matrix->checkBoxes()) {
            QObject::connect(box, &QAbstractButton::toggled, matrix,
                             [matrix, &selected] { selected = matrix->selectedCheckBoxesItems(); });
        }
        alert.setAccessoryView(matrix);
    });
    if (answer != ModalResponseFirstButton)
        return;
    if (selected.isEmpty()) {
        QRXAlert::showAlertOfType(AlertTypeError, MGLocalized("You need to select at least one item of the list to clear."));
        return;
    }
    for (const QString &title : std::as_const(selected)) {
        for (const CacheFolder &folder : folders) {
            if (MGLocalized(folder.title) == title)
                clearCacheFolder(folder);
        }
    }
}
