#include "editing/MGCacheCleaner.h"

#include "editing/NSClearCacheMatrix.h"
#include "platform/AppInfo.h"
#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "platform/SystemPaths.h"
#include "platform/TemporaryEntries.h"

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
        {QString::fromLatin1(kMarrowgateLibraryFolder), SystemPaths::applicationSupportFolder(name), false,
         kKeptLibraryEntries},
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

struct EntryFilter
{
    QStringList keptEntries;
    // Only the program's entries of this user, and only those no running
    // instance holds.
    bool temporaryEntries = false;
};

MGCacheCleaner::Outcome removeEntriesOfFolder(const QString &folder, const EntryFilter &filter)
{
    MGCacheCleaner::Outcome outcome;
    const QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        if (filter.keptEntries.contains(entry))
            continue;
        const QString path = folder + entry;
        if (filter.temporaryEntries) {
            if (!TemporaryEntries::isEntryName(entry))
                continue;
            // Another user's folder of the same name isn't this program's to remove.
            if (QFileInfo(path).ownerId() != ::getuid())
                continue;
            if (TemporaryEntries::isHeldByRunningInstance(folder, entry)) {
                // The instances' lock files are no entries the user knows of.
                if (entry.startsWith(TemporaryEntries::kEntryPrefix))
                    ++outcome.entriesInUse;
                continue;
            }
            // An ended instance's lock goes with the look at it.
            if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
                continue;
        }
        outcome.removedAll = MGCacheCleaner::removeItemWithoutFollowingLinks(path) && outcome.removedAll;
    }
    return outcome;
}

} // namespace

bool MGCacheCleaner::clearCacheFolder(const CacheFolder &folder)
{
    return clearCacheFolderWithOutcome(folder).removedAll;
}

MGCacheCleaner::Outcome MGCacheCleaner::clearCacheFolderWithOutcome(const CacheFolder &folder)
{
    QString path = folder.path;
    if (!path.endsWith(QLatin1Char('/')))
        path.append(QLatin1Char('/'));
    // The temporary folder is shared with every other program and every
    // running instance: only the program's own entries that no instance
    // holds are cleared.
    if (folder.temporaryEntries)
        return removeEntriesOfFolder(path, {{}, true});

    const QString item = folder.path.endsWith(QLatin1Char('/')) ? folder.path.chopped(1) : folder.path;
    const QFileInfo info(item);
    if (!info.exists() && !info.isSymLink())
        return {};
    // A folder that keeps some of its entries is emptied entry by entry.
    if (!folder.keptEntries.isEmpty() && info.isDir() && !info.isSymLink())
        return removeEntriesOfFolder(path, {folder.keptEntries, false});
    if (removeItemWithoutFollowingLinks(item))
        return {QDir().mkdir(item), 0};
    // What couldn't go stays; the rest is removed entry by entry.
    if (info.isSymLink())
        return {false, 0};
    return removeEntriesOfFolder(path, {});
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
    QStringList cleared;
    QStringList unfinished;
    int entriesInUse = 0;
    bool keptLibraryEntries = false;
    for (const QString &title : std::as_const(selected)) {
        for (const CacheFolder &folder : folders) {
            if (MGLocalized(folder.title) != title)
                continue;
            const Outcome outcome = clearCacheFolderWithOutcome(folder);
            (outcome.removedAll ? cleared : unfinished).append(title);
            entriesInUse += outcome.entriesInUse;
            keptLibraryEntries = keptLibraryEntries || !folder.keptEntries.isEmpty();
        }
    }
    QStringList report;
    if (!cleared.isEmpty())
        report << MGLocalized("Cleared: %1.").arg(cleared.join(QStringLiteral(", ")));
    if (!unfinished.isEmpty())
        report << MGLocalized("Some files couldn't be removed from: %1.").arg(unfinished.join(QStringLiteral(", ")));
    if (keptLibraryEntries)
        report << MGLocalized("Your joystick mappings and themes were kept.");
    if (entriesInUse == 1)
        report << MGLocalized("An entry of the temporary folder was kept: a running %1 is using it.")
                      .arg(AppInfo::applicationName());
    else if (entriesInUse > 1)
        report << MGLocalized("%1 entries of the temporary folder were kept: a running %2 is using them.")
                      .arg(entriesInUse)
                      .arg(AppInfo::applicationName());
    QRXAlert::showAlertOfType(unfinished.isEmpty() ? AlertTypeInformation : AlertTypeWarning,
                              report.join(QLatin1Char('\n')));
}
