#include "library/NSAppsArray.h"

#include "library/NSAppData.h"
#include "model/NSPortManager.h"
#include "model/NSWineRegistry.h"
#include "model/NSWorkspaceWineskin.h"
#include "platform/DispatchQueue.h"
#include "platform/Localization.h"
#include "platform/PropertyList.h"
#include "platform/QRXAlert.h"
#include "platform/QRXArray.h"
#include "platform/QRXFileManager.h"
#include "platform/RegisteredHook.h"
#include "platform/QRXString.h"
#include "platform/ServiceSettings.h"
#include "platform/SystemPaths.h"
#include "platform/SystemTexts.h"
#include "platform/UserDefaults.h"
#include "server/NSMarrowgateClient.h"
#include "server/NSWebUtilities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QThread>
#include <QUrl>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <vector>

struct NSAppsArray::State
{
    mutable QMutex mutex;
    std::optional<QVariantList> local;
    std::optional<QVariantList> server;
    QVariantList array;
    qint64 tabType = TabLocal;
    // The search terms array() was last filtered by.
    QStringList terms;
    QString serverFailure;
    // Held from the copy of the list to its write, so that two saves from
    // two threads reach the disk in the order they copied it.
    QMutex saveMutex;
    // Cleared on the main thread when the model goes; the main-thread ends of
    // background work check it there, so nothing reaches a gone caller.
    std::atomic<bool> alive{true};
};

namespace {

using StatePointer = std::shared_ptr<NSAppsArray::State>;

const QString kLauncher = QStringLiteral("/Contents/MacOS/WineskinLauncher");
const QString kCustomExe = QStringLiteral("/Contents/MacOS/CustomEXE");

RegisteredHook<bool(const QString &bundle)> runningWrapperFilter{"NSAppsArray::setRunningWrapperFilter"};

// Posts the work to the main thread, where it runs only while the model lives.
void dispatchWhileAlive(const StatePointer &state, std::function<void()> work)
{
    DispatchQueue::dispatchBlockInMainQueue([state, work = std::move(work)] {
        if (state->alive.load())
            work();
    });
}

void runIfSet(const NSAppsArray::Block &block)
{
    if (block)
        block();
}

QString pathOf(const QVariant &record)
{
    return record.toMap().value(NSAppsArray::pathKey).toString();
}

// A record's identity for the scan's "already listed" test: its name and path.
QString identityOf(const QVariantMap &record)
{
    return record.value(NSAppsArray::nameKey).toString() + QChar(0) + record.value(NSAppsArray::pathKey).toString();
}

enum class ItemKind { Link, Folder, Other };

struct Item
{
    QString name;
    ItemKind kind;
};

ItemKind kindOfItem(const QByteArray &folder, const char *name, unsigned char type)
{
    switch (type) {
    case DT_LNK:
        return ItemKind::Link;
    case DT_DIR:
        return ItemKind::Folder;
    case DT_UNKNOWN:
        break;
    default:
        return ItemKind::Other;
    }
    // Some file systems don't say in the listing; lstat never follows the link.
    const QByteArray path = folder + '/' + name;
    struct stat status;
    if (::lstat(path.constData(), &status) != 0)
        return ItemKind::Other;
    if (S_ISLNK(status.st_mode))
        return ItemKind::Link;
    return S_ISDIR(status.st_mode) ? ItemKind::Folder : ItemKind::Other;
}

// The items of a folder as the file system lists them, hidden ones too, each
// with its kind as the listing tells it (links are links, never followed).
// Nothing for a folder that is missing or can't be read.
std::vector<Item> itemsOfFolder(const QString &folder, const QString &prefix)
{
    std::vector<Item> items;
    const QByteArray encoded = QFile::encodeName(folder);
    DIR *directory = ::opendir(encoded.constData());
    if (!directory)
        return items;
    while (const dirent *entry = ::readdir(directory)) {
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        items.push_back({prefix + QFile::decodeName(name), kindOfItem(encoded, name, entry->d_type)});
    }
    ::closedir(directory);
    return items;
}

// The records one library folder contributes, in the order found. A wrapper
// or Boxer bundle ends the walk down its branch; hidden folders and every
// symbolic link are passed by, so a wrapper's "z:" drive (a link to "/")
// never leads the walk out of the library. The walk's folders and the
// ".app" bundles without a launcher are noted when asked for.
QVariantList scanLibraryFolder(QString folder, const StatePointer &state, NSAppsArray::FoldersWalk *walk = nullptr)
{
    QVariantList found;
    if (folder.isEmpty())
        return found;
    if (!folder.endsWith(QLatin1Char('/')))
        folder.append(QLatin1Char('/'));
    std::vector<Item> work = itemsOfFolder(folder, QString());
    if (walk)
        walk->folders.append(folder);
    // The list grows while it is walked: the contents of each folder entered
    // join its end.
    for (size_t index = 0; index < work.size(); ++index) {
        if (!state->alive.load())
            break;
        const Item item = work[index];
        const QString path = folder + item.name;
        if (item.kind == ItemKind::Link)
            continue;
        if (item.name.endsWith(QStringLiteral(".app"))) {
            if (!QRXFileManager::regularFileExistsAtPath(path + kLauncher)) {
                if (walk && item.kind == ItemKind::Folder)
                    walk->unfinishedBundles.append(path);
                continue;
            }
            found.append(NSAppsArray::generateDictionaryForWrapper(path, false));
            found.append(NSAppsArray::pathsOfCustomEXEsInWrapper(path));
        } else if (item.name.endsWith(QStringLiteral(".boxer"))) {
            found.append(NSAppsArray::generateDictionaryForWrapper(path, false));
        } else if (item.kind == ItemKind::Folder) {
            const QString ownName = item.name.mid(item.name.lastIndexOf(QLatin1Char('/')) + 1);
            if (ownName.startsWith(QLatin1Char('.')))
                continue;
            std::vector<Item> inside = itemsOfFolder(path, item.name + QLatin1Char('/'));
            if (walk)
                walk->folders.append(path);
            work.insert(work.end(), std::make_move_iterator(inside.begin()), std::make_move_iterator(inside.end()));
        }
    }
    return found;
}

QStringList pathsOfRecords(const QVariantList &records)
{
    QStringList paths;
    for (const QVariant &record : records)
        paths.append(pathOf(record));
    return paths;
}

// Remembers what the library folders hold now (off the main thread: the
// settings file is flushed to the disk).
void storeBundlesInFolders(const QVariantList &found)
{
    UserDefaults::setObject(pathsOfRecords(found), NSAppsArray::bundlesInFoldersKey);
}

// New records go where the list's order puts them: among the others when it
// is in name order, else after them.
void appendKeepingNameOrder(QVariantList &list, const QVariantList &added)
{
    QVariantList sorted = list;
    QRXArray::sortAlphabeticallyByKey(sorted, NSAppsArray::nameKey, true);
    const bool inNameOrder = sorted == list;
    list.append(added);
    if (inNameOrder)
        QRXArray::sortAlphabeticallyByKey(list, NSAppsArray::nameKey, true);
}

// The list, and with it what the folders held when `found` is given: one
// write, since every write of the settings file waits for the disk.
bool saveState(const StatePointer &state, const std::optional<QVariantList> &found = std::nullopt)
{
    QMutexLocker saving(&state->saveMutex);
    QVariantList list;
    {
        QMutexLocker locker(&state->mutex);
        list = state->local.value_or(QVariantList());
    }
    QList<std::pair<QString, QVariant>> values{{NSAppsArray::appListKey, list}};
    if (found)
        values.append({NSAppsArray::bundlesInFoldersKey, pathsOfRecords(*found)});
    return UserDefaults::setObjectsAndSynchronize(values);
}

// Whether the path lies inside one of the folders, as they are written.
bool liesInsideAnyFolder(const QString &path, const QStringList &folders)
{
    const QString cleaned = QDir::cleanPath(path);
    for (const QString &folder : folders) {
        if (folder.isEmpty())
            continue;
        const QString cleanedFolder = QDir::cleanPath(folder);
        if (cleaned.startsWith(cleanedFolder.endsWith(QLatin1Char('/')) ? cleanedFolder : cleanedFolder + QLatin1Char('/')))
            return true;
    }
    return false;
}

// The entries of `source` whose name under `key` holds every term.
QVariantList filteredBy(const QVariantList &source, const QStringList &terms, const QString &key)
{
    if (terms.isEmpty())
        return source;
    QVariantList kept;
    for (const QVariant &entry : source) {
        if (QRXString::matchesWithSearchTerms(entry.toMap().value(key).toString(), terms))
            kept.append(entry);
    }
    return kept;
}

// What makes two records one entry: a port's bundle, a catalogue entry's id.
QString entryKeyOf(const QVariant &record)
{
    const QVariantMap map = record.toMap();
    const QVariant path = map.value(NSAppsArray::pathKey);
    return path.isValid() ? path.toString() : map.value(QStringLiteral("id")).toString();
}

// How a shown list became another, in the one step a view can follow; a
// change of more than one run of rows is a new list.
struct Difference
{
    enum Kind { None, Inserted, Removed, Changed, Reset } kind = None;
    int first = 0;
    int count = 0;
};

Difference differenceOf(const QVariantList &before, const QVariantList &after)
{
    const qsizetype common = std::min(before.size(), after.size());
    qsizetype prefix = 0;
    while (prefix < common && before.at(prefix) == after.at(prefix))
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < common - prefix && before.at(before.size() - 1 - suffix) == after.at(after.size() - 1 - suffix))
        ++suffix;
    if (before.size() == after.size()) {
        if (prefix == before.size())
            return {};
        const qsizetype end = before.size() - suffix;
        for (qsizetype row = prefix; row < end; ++row) {
            if (entryKeyOf(before.at(row)) != entryKeyOf(after.at(row)))
                return {Difference::Reset};
        }
        return {Difference::Changed, int(prefix), int(end - prefix)};
    }
    if (prefix + suffix == before.size())
        return {Difference::Inserted, int(prefix), int(after.size() - before.size())};
    if (prefix + suffix == after.size())
        return {Difference::Removed, int(prefix), int(before.size() - after.size())};
    return {Difference::Reset};
}

// Whether "Main Folder" is absent or still the single text of older versions.
bool mainFoldersNeedDefault()
{
    const QVariant stored = UserDefaults::objectForKey(NSAppsArray::mainFolderKey);
    return !stored.isValid() || stored.typeId() == QMetaType::QString;
}

} // namespace

NSAppsArray::NSAppsArray()
    : m_state(std::make_shared<State>())
{
}

NSAppsArray::~NSAppsArray()
{
    m_state->alive.store(false);
}

QVariantList NSAppsArray::array() const
{
    QMutexLocker locker(&m_state->mutex);
    return m_state->array;
}

QVariantList NSAppsArray::localAppsArray() const
{
    QMutexLocker locker(&m_state->mutex);
    return m_state->local.value_or(QVariantList());
}

std::optional<QVariantList> NSAppsArray::serverAppsArray() const
{
    QMutexLocker locker(&m_state->mutex);
    return m_state->server;
}

void NSAppsArray::setServerAppsArray(const std::optional<QVariantList> &list)
{
    QMutexLocker locker(&m_state->mutex);
    m_state->server = list;
}

QString NSAppsArray::pathOfLocalPortWithAppID(qint64 appID) const
{
    if (appID <= 1)
        return {};
    for (const QVariant &record : localAppsArray()) {
        const QString path = record.toMap().value(pathKey).toString();
        if (!path.isEmpty() && NSAppData::getIdentifierOfAppAtPath(path) == appID)
            return path;
    }
    return {};
}

QString NSAppsArray::serverAppsFailure() const
{
    QMutexLocker locker(&m_state->mutex);
    return m_state->serverFailure;
}

qint64 NSAppsArray::tabType() const
{
    QMutexLocker locker(&m_state->mutex);
    return m_state->tabType;
}

QStringList NSAppsArray::defaultMainFolders()
{
    const QString applications = SystemPaths::applicationsFolder() + QLatin1Char('/');
    if (QRXFileManager::directoryExistsAtPath(SystemPaths::gamesFolder()))
        return {SystemPaths::gamesFolder() + QLatin1Char('/'), applications};
    return {applications};
}

void NSAppsArray::loadLocalAppsBlock(const Block &block)
{
    if (mainFoldersNeedDefault()) {
        UserDefaults::setObject(defaultMainFolders(), mainFolderKey);
        UserDefaults::synchronize();
    }
    if (!UserDefaults::hasKey(appListKey)) {
        loadLocalAppsForTheFirstTimeBlock(block);
        return;
    }
    bool removeStaleTrackers = false;
    {
        QMutexLocker locker(&m_state->mutex);
        if (!m_state->local) {
            QVariantList records;
            // Only records that name a bundle: anything else in the stored list couldn't be shown or opened.
            for (const QVariant &entry : UserDefaults::arrayForKey(appListKey)) {
                if (!pathOf(entry).isEmpty())
                    records.append(entry.toMap());
            }
            m_state->local = records;
            removeStaleTrackers = true;
        }
    }
    // Not shown yet: whoever loads it shows it.
    if (removeStaleTrackers)
        removeStaleTrackersOfPorts(localAppsArray());
    runIfSet(block);
}

void NSAppsArray::removeStaleTrackersOfPorts(const QVariantList &records)
{
    // A program killed while it had a port's registries open left their
    // trackers behind, and nothing else ever takes them away.
    QStringList errors;
    for (const QVariant &record : records) {
        const Result<void> removed = NSWineRegistry::removeStaleTrackersOfWrapper(pathOf(record));
        if (!removed)
            errors.append(removed.message());
    }
    if (!errors.isEmpty())
        QRXAlert::showAlertOfType(AlertTypeError, errors.join(QLatin1Char('\n')));
}

void NSAppsArray::loadLocalAppsForTheFirstTimeBlock(const Block &block)
{
    // Emptied here rather than on the queue: a port added before the scan
    // starts would otherwise be wiped with the old list.
    {
        QMutexLocker locker(&m_state->mutex);
        m_state->local = QVariantList();
    }
    const QStringList folders = UserDefaults::objectForKey(mainFolderKey).toStringList();
    StatePointer state = m_state;
    DispatchQueue::dispatchQueueWithName(DispatchQueue::queueLabel(QStringLiteral("loadLocalAppsFirstTime")),
                                         DispatchQueue::PriorityNormal, false, [this, state, folders, block] {
        QVariantList found;
        for (const QString &folder : folders)
            found.append(scanLibraryFolder(folder, state));
        {
            QMutexLocker locker(&state->mutex);
            QVariantList &local = *state->local;
            QSet<QString> listed;
            for (const QVariant &record : std::as_const(local))
                listed.insert(identityOf(record.toMap()));
            for (const QVariant &record : std::as_const(found)) {
                const QString identity = identityOf(record.toMap());
                if (!listed.contains(identity)) {
                    listed.insert(identity);
                    local.append(record);
                }
            }
        }
        {
            QMutexLocker locker(&state->mutex);
            QRXArray::sortAlphabeticallyByKey(*state->local, nameKey, true);
        }
        // Stored here, not on the main thread: the settings file is flushed
        // to the disk, which can take a loaded disk a good part of a second.
        if (state->alive.load()) {
            saveState(state, found);
        }
        // The model lives here: dispatchWhileAlive runs this only then.
        dispatchWhileAlive(state, [this, block] {
            followLocalList();
            runIfSet(block);
        });
    });
}

void NSAppsArray::rescanLibraryFoldersChangedFrom(const QStringList &previousFolders, const Block &block)
{
    // No stored list: the first scan walks the folders as they are now.
    if (!UserDefaults::hasKey(appListKey)) {
        loadLocalAppsBlock(block);
        return;
    }
    // The stored list is taken first, so the ports listed before are kept.
    loadLocalAppsBlock({});
    const QStringList folders = UserDefaults::objectForKey(mainFolderKey).toStringList();
    StatePointer state = m_state;
    DispatchQueue::dispatchQueueWithName(DispatchQueue::queueLabel(QStringLiteral("rescanLibraryFolders")),
                                         DispatchQueue::PriorityNormal, false, [this, state, folders, previousFolders, block] {
        QVariantList found;
        for (const QString &folder : folders)
            found.append(scanLibraryFolder(folder, state));
        QRXArray::sortAlphabeticallyByKey(found, nameKey, true);
        storeBundlesInFolders(found);
        dispatchWhileAlive(state, [this, state, found, previousFolders, block] {
            // The folders as they are when the walk ends: a later change may
            // have finished its own walk first, and must not be undone here.
            const QStringList current = UserDefaults::objectForKey(mainFolderKey).toStringList();
            {
                QMutexLocker locker(&state->mutex);
                if (!state->local)
                    state->local = QVariantList();
                QVariantList kept;
                QSet<QString> listed;
                for (const QVariant &record : std::as_const(*state->local)) {
                    const QString path = pathOf(record);
                    if (liesInsideAnyFolder(path, previousFolders) && !liesInsideAnyFolder(path, current))
                        continue;
                    kept.append(record);
                    listed.insert(path);
                }
                for (const QVariant &record : found) {
                    const QString path = pathOf(record);
                    if (!listed.contains(path) && liesInsideAnyFolder(path, current)) {
                        listed.insert(path);
                        kept.append(record);
                    }
                }
                state->local = kept;
            }
            // The model lives here: dispatchWhileAlive runs this only then.
            saveLocalAppListInStoredOrder(block);
        });
    });
}

void NSAppsArray::addBundlesNewInLibraryFolders(const std::function<void(const FoldersWalk &walk)> &block,
                                                 const std::function<bool()> &held)
{
    // Without a stored list the first scan lists whatever the folders hold:
    // the walk only tells what they are.
    const bool listStored = UserDefaults::hasKey(appListKey);
    if (listStored)
        loadLocalAppsBlock({});
    const QStringList folders = UserDefaults::objectForKey(mainFolderKey).toStringList();
    StatePointer state = m_state;
    DispatchQueue::dispatchQueueWithName(DispatchQueue::queueLabel(QStringLiteral("addBundlesNewInLibraryFolders")),
                                         DispatchQueue::PriorityNormal, false, [this, state, folders, listStored, block, held] {
        FoldersWalk walk;
        QVariantList found;
        for (const QString &folder : folders)
            found.append(scanLibraryFolder(folder, state, &walk));
        // A wrapper whose copy hasn't brought its Info.plist yet would be
        // listed under its file name: it waits for the rest of its copy.
        QVariantList complete;
        for (const QVariant &record : std::as_const(found)) {
            const QString path = pathOf(record);
            const bool insideBundle = QFileInfo(path).absolutePath().endsWith(QStringLiteral(".app"));
            if (path.endsWith(QStringLiteral(".app")) && !insideBundle
                && !QRXFileManager::regularFileExistsAtPath(path + QStringLiteral("/Contents/Info.plist")))
                walk.unfinishedBundles.append(path);
            else
                complete.append(record);
        }
        walk.held = held && held();
        if (!listStored || walk.held) {
            dispatchWhileAlive(state, [walk, block] {
                if (block)
                    block(walk);
            });
            return;
        }
        // Without a note of what the folders held (a list kept by an older
        // version), whatever isn't listed is new.
        const QStringList noted = UserDefaults::objectForKey(bundlesInFoldersKey).toStringList();
        const QSet<QString> before(noted.cbegin(), noted.cend());
        QVariantList added;
        {
            QMutexLocker locker(&state->mutex);
            if (!state->local)
                state->local = QVariantList();
            QSet<QString> listed;
            for (const QVariant &record : std::as_const(*state->local))
                listed.insert(pathOf(record));
            for (const QVariant &record : std::as_const(complete)) {
                const QString path = pathOf(record);
                if (!listed.contains(path) && !before.contains(path)) {
                    listed.insert(path);
                    added.append(record);
                }
            }
            appendKeepingNameOrder(*state->local, added);
        }
        if (!state->alive.load())
            return;
        storeBundlesInFolders(complete);
        UserDefaults::synchronize();
        walk.listChanged = !added.isEmpty();
        dispatchWhileAlive(state, [this, walk, block] {
            const auto done = [walk, block] {
                if (block)
                    block(walk);
            };
            // The model lives here: dispatchWhileAlive runs this only then.
            if (walk.listChanged)
                saveLocalAppListInStoredOrder(done);
            else
                done();
        });
    });
}

std::optional<int> NSAppsArray::storedAutoOrder()
{
    const QVariant stored = UserDefaults::objectForKey(autoOrderKey);
    if (!stored.isValid())
        return std::nullopt;
    return stored.toInt();
}

void NSAppsArray::reorderLocalAppsArrayBy(int order, bool savingOrder, const Block &block)
{
    if (savingOrder) {
        UserDefaults::setObject(order, autoOrderKey);
        UserDefaults::synchronize();
    }
    const Block afterwards = [this, savingOrder, block] {
        // On the main thread, where the model is known to live.
        if (savingOrder)
            saveLocalAppList();
        runIfSet(block);
    };
    if (order == OrderByName)
        reorderLocalAppsArrayByNameWithBlock(afterwards);
    else if (order == OrderBySize)
        reorderLocalAppsArrayBySizeWithBlock(afterwards);
}

void NSAppsArray::reorderLocalAppsArrayByNameWithBlock(const Block &block)
{
    StatePointer state = m_state;
    DispatchQueue::dispatchQueueWithName(DispatchQueue::queueLabel(QStringLiteral("reoderAppsByName")),
                                         DispatchQueue::PriorityNormal, false, [this, state, block] {
        {
            QMutexLocker locker(&state->mutex);
            if (state->local)
                QRXArray::sortAlphabeticallyByKey(*state->local, nameKey, true);
        }
        // The model lives here: dispatchWhileAlive runs this only then.
        dispatchWhileAlive(state, [this, block] {
            followLocalList();
            runIfSet(block);
        });
    });
}

void NSAppsArray::reorderLocalAppsArrayBySizeWithBlock(const Block &block)
{
    StatePointer state = m_state;
    DispatchQueue::dispatchQueueWithName(DispatchQueue::queueLabel(QStringLiteral("reoderAppsBySize")),
                                         DispatchQueue::PriorityNormal, false, [this, state, block] {
        QVariantList measured;
        {
            QMutexLocker locker(&state->mutex);
            measured = state->local.value_or(QVariantList());
        }
        // The bundles are measured outside the lock: a library can take long.
        std::vector<std::pair<qint64, QVariantMap>> sized;
        sized.reserve(measured.size());
        for (const QVariant &entry : std::as_const(measured)) {
            QVariantMap record = entry.toMap();
            const qint64 size = QRXFileManager::sizeOfDirectoryAtPath(record.value(pathKey).toString());
            record.insert(sizeKey, size);
            sized.emplace_back(size, record);
        }
        std::stable_sort(sized.begin(), sized.end(),
                         [](const auto &left, const auto &right) { return left.first > right.first; });
        {
            QMutexLocker locker(&state->mutex);
            // Ports added or removed while the bundles were measured keep
            // their change: the sorted records still listed first, then the
            // ones added meanwhile, in their order.
            const QVariantList current = state->local.value_or(QVariantList());
            QSet<QString> currentPaths;
            for (const QVariant &record : current)
                currentPaths.insert(pathOf(record));
            QSet<QString> measuredPaths;
            QVariantList ordered;
            for (auto &[size, record] : sized) {
                record.remove(sizeKey);
                const QString path = record.value(pathKey).toString();
                measuredPaths.insert(path);
                if (currentPaths.contains(path))
                    ordered.append(record);
            }
            for (const QVariant &record : current) {
                if (!measuredPaths.contains(pathOf(record)))
                    ordered.append(record);
            }
            if (state->local)
                state->local = ordered;
        }
        // The model lives here: dispatchWhileAlive runs this only then.
        dispatchWhileAlive(state, [this, block] {
            followLocalList();
            runIfSet(block);
        });
    });
}

void NSAppsArray::disableLocalAppsArrayAutoOrder()
{
    UserDefaults::removeObjectForKey(autoOrderKey);
    UserDefaults::synchronize();
}

bool NSAppsArray::saveLocalAppList()
{
    return saveState(m_state);
}

void NSAppsArray::loadServerAppsBlock(const Block &block)
{
    StatePointer state = m_state;
    DispatchQueue::dispatchQueueWithName(DispatchQueue::queueLabel(QStringLiteral("loadServerApps")),
                                         DispatchQueue::PriorityNormal, false, [state, block, analytics = m_analytics] {
        bool missing = true;
        {
            QMutexLocker locker(&state->mutex);
            missing = !state->server || state->server->isEmpty();
        }
        if (missing) {
            const QString host = QUrl(ServiceSettings::catalogueServerURL()).host();
            if (NSWebUtilities::isWebsiteAvailable(host)) {
                Result<QVariantList> list = NSMarrowgateClient::serverAppsList(analytics);
                QMutexLocker locker(&state->mutex);
                state->serverFailure = list.message();
                state->server = list ? std::optional<QVariantList>(std::move(list).value()) : std::nullopt;
            }
        }
        dispatchWhileAlive(state, [block] { runIfSet(block); });
    });
}

void NSAppsArray::loadToArrayAppsFromTab(qint64 tab, const QString &keywords, const Block &block)
{
    const bool server = tab == TabServer;
    const QString key = server ? serverNameKey : nameKey;
    const QStringList terms = keywords.isEmpty() ? QStringList() : QRXString::searchTermsWithString(keywords);
    const auto filter = [this, server, key, terms] {
        QMutexLocker locker(&m_state->mutex);
        m_state->terms = terms;
        return filteredBy((server ? m_state->server : m_state->local).value_or(QVariantList()), terms, key);
    };
    // The shown list changes where its views live, so that the rows a
    // signal names are the rows they find.
    if (QThread::currentThread() == thread()) {
        showEntries(tab, filter());
        dispatchWhileAlive(m_state, [block] { runIfSet(block); });
        return;
    }
    QMetaObject::invokeMethod(this, [this, tab, filter, block] {
        showEntries(tab, filter());
        runIfSet(block);
    }, Qt::QueuedConnection);
}

void NSAppsArray::showEntries(qint64 tab, const QVariantList &shown)
{
    QVariantList before;
    qint64 tabBefore = 0;
    {
        QMutexLocker locker(&m_state->mutex);
        before = std::exchange(m_state->array, shown);
        tabBefore = std::exchange(m_state->tabType, tab);
    }
    if (tabBefore != tab) {
        emit entriesReset();
        return;
    }
    const Difference difference = differenceOf(before, shown);
    switch (difference.kind) {
    case Difference::None:
        break;
    case Difference::Inserted:
        emit entriesInserted(difference.first, difference.count);
        break;
    case Difference::Removed:
        emit entriesRemoved(difference.first, difference.count);
        break;
    case Difference::Changed:
        emit entriesChanged(difference.first, difference.count);
        break;
    case Difference::Reset:
        emit entriesReset();
        break;
    }
}

void NSAppsArray::followLocalList()
{
    if (QThread::currentThread() != thread()) {
        // Dropped with the model if it goes first.
        QMetaObject::invokeMethod(this, [this] { followLocalList(); }, Qt::QueuedConnection);
        return;
    }
    QVariantList shown;
    qint64 tab = TabLocal;
    {
        QMutexLocker locker(&m_state->mutex);
        if (m_state->tabType == TabServer)
            return;
        tab = m_state->tabType;
        shown = filteredBy(m_state->local.value_or(QVariantList()), m_state->terms, nameKey);
    }
    showEntries(tab, shown);
}

void NSAppsArray::addLocalPort(const QString &path, const Block &block)
{
    // The bundle is read before the lock is taken; only the list change holds it.
    QVariantList candidates;
    if (!path.isEmpty()) {
        candidates.append(generateDictionaryForWrapper(path, false));
        candidates.append(pathsOfCustomEXEsInWrapper(path));
    }
    {
        QMutexLocker locker(&m_state->mutex);
        if (!m_state->local)
            m_state->local = QVariantList();
        QSet<QString> listed;
        for (const QVariant &record : std::as_const(*m_state->local))
            listed.insert(pathOf(record));
        for (const QVariant &record : std::as_const(candidates)) {
            if (!listed.contains(pathOf(record)))
                m_state->local->append(record);
        }
    }
    saveLocalAppListInStoredOrder(block);
}

void NSAppsArray::saveLocalAppListInStoredOrder(const Block &block)
{
    // An order this version doesn't know would never finish its ordering,
    // and the list would stay unsaved: it counts as no automatic order.
    const std::optional<int> order = storedAutoOrder();
    if (order == OrderByName || order == OrderBySize) {
        reorderLocalAppsArrayBy(*order, false, [this, block] {
            saveLocalAppList();
            followLocalList();
            runIfSet(block);
        });
        return;
    }
    saveLocalAppList();
    followLocalList();
    runIfSet(block);
}

void NSAppsArray::removeLocalPort(const QString &path, const Block &block)
{
    if (path.isNull())
        return;
    {
        QMutexLocker locker(&m_state->mutex);
        if (m_state->local) {
            const auto found = std::find_if(m_state->local->begin(), m_state->local->end(),
                                            [&](const QVariant &record) { return pathOf(record) == path; });
            if (found != m_state->local->end())
                m_state->local->erase(found);
        }
    }
    saveLocalAppList();
    followLocalList();
    runIfSet(block);
}

void NSAppsArray::moveLocalPortAtIndex(qint64 from, qint64 to)
{
    bool moved = false;
    if (from != to) {
        QMutexLocker locker(&m_state->mutex);
        // Indexes from a drag that no longer match the list move nothing.
        if (m_state->local && from >= 0 && from < m_state->local->size() && to >= 0) {
            const QVariant record = m_state->local->takeAt(from);
            const qint64 target = std::min<qint64>(to < from ? to : to - 1, m_state->local->size());
            m_state->local->insert(target, record);
            moved = true;
        }
    }
    if (moved) {
        saveLocalAppList();
        followLocalList();
    }
    disableLocalAppsArrayAutoOrder();
}

void NSAppsArray::refreshLocalPortAtPath(const QString &path, bool isCustomEXE)
{
    const QVariantMap record = generateDictionaryForWrapper(path, isCustomEXE);
    bool replaced = false;
    {
        QMutexLocker locker(&m_state->mutex);
        if (m_state->local) {
            for (QVariant &entry : *m_state->local) {
                if (pathOf(entry) == path) {
                    entry = record;
                    replaced = true;
                    break;
                }
            }
        }
    }
    if (replaced) {
        saveLocalAppList();
        followLocalList();
    }
}

void NSAppsArray::shouldRemoveLocalPort(const QString &path, const Block &action, const Block &removing)
{
    // The questions name the port; what goes from the disk is named as the folder it is.
    const QString portName = SystemTexts::portNameOfBundle(path);
    const QString folder = SystemTexts::portFolderOfBundle(path);
    const int answer = QRXAlert::runThreadSafeModalWithAlert([&](QRXModalAlert &alert) {
        alert.setMessageText(MGLocalized("Remove App"));
        alert.setInformativeText(
            MGLocalized("Do you want to remove \"%1\" only from the list or from the disk too?").arg(portName));
        alert.addButtonWithTitle(MGLocalized("List Only"));
        alert.addButtonWithTitle(MGLocalized("Remove from Disk"));
        alert.addButtonWithTitle(MGLocalized("Cancel"));
        alert.setAlertType(AlertTypeWarning);
    });
    if (answer == ModalResponseFirstButton) {
        runIfSet(action);
        return;
    }
    if (answer != ModalResponseSecondButton)
        return;
    if (!QRXAlert::showBooleanAlertOfType(
            AlertTypeWarning,
            MGLocalized("Are you sure that you want to remove \"%1\" permanently from the disk? That action cannot be "
                        "undone.")
                .arg(folder),
            false))
        return;
    // Only a bundle goes: a stored list entry that names a plain folder (or
    // the root) must not turn "remove this port" into wiping that folder.
    const QString bundle = QDir::cleanPath(path);
    if (!QDir::isAbsolutePath(bundle)
        || !(bundle.endsWith(QStringLiteral(".app")) || bundle.endsWith(QStringLiteral(".boxer")))) {
        runIfSet(action);
        return;
    }
    // A link listed as the port goes itself; what it leads to may be anything.
    const bool link = QFileInfo(bundle).isSymLink();
    if (!link && !isInsideLibraryFolder(bundle)) {
        QRXAlert::showAlertOfType(
            AlertTypeError,
            MGLocalized("\"%1\" isn't inside one of the library folders, so it wasn't removed from the disk.").arg(bundle));
        return;
    }
    runIfSet(removing);
    // Programs left running would go on in a prefix that is gone, out of
    // sight of everything that finds a port's processes by its bundle.
    if (!link && !NSWorkspaceWineskin::stopWrapperAndWait(bundle)) {
        QRXAlert::showAlertOfType(
            AlertTypeError,
            MGLocalized("\"%1\" is still running and couldn't be stopped, so it wasn't removed from the disk.").arg(portName));
        return;
    }
    QString error;
    bool removed = true;
    if (link) {
        removed = QFile::remove(bundle);
    } else if (const Result<void> gone = QRXFileManager::removeItemAtPath(bundle); !gone) {
        removed = false;
        error = gone.message();
    }
    if (!removed) {
        QRXAlert::showAlertOfType(AlertTypeError,
                                  MGLocalized("\"%1\" couldn't be removed from the disk. %2").arg(folder, error));
        return;
    }
    runIfSet(action);
}

bool NSAppsArray::isInsideLibraryFolder(const QString &bundlePath)
{
    QStringList folders = UserDefaults::objectForKey(mainFolderKey).toStringList();
    if (folders.isEmpty())
        folders = defaultMainFolders();
    // Where the bundle really is: a folder on the way that is a link may lead anywhere.
    const QString real = QFileInfo(bundlePath).canonicalFilePath();
    if (real.isEmpty())
        return false;
    for (const QString &folder : folders) {
        const QString realFolder = QFileInfo(folder).canonicalFilePath();
        if (!realFolder.isEmpty() && real.startsWith(realFolder.endsWith(QLatin1Char('/')) ? realFolder : realFolder + QLatin1Char('/')))
            return true;
    }
    return false;
}

void NSAppsArray::clearServerAppsArray()
{
    QMutexLocker locker(&m_state->mutex);
    m_state->server.reset();
}

void NSAppsArray::askToKillAllWineskinProcesses(const Block &blockInTheEnd)
{
    if (!QRXAlert::showBooleanAlertOfType(
            AlertTypeWarning, MGLocalized("This will kill all Wineskin related processes. Do you really want to do it?"),
            false)) {
        if (blockInTheEnd)
            DispatchQueue::dispatchBlockInMainQueue(blockInTheEnd);
        return;
    }
    // Wrapper by wrapper: a global sweep of every Wine process would also end
    // Wine programs that have nothing to do with this library.
    const auto allowed = runningWrapperFilter.get();
    QStringList wrappers;
    for (const QString &bundle : NSWorkspaceWineskin::runningWineskinApplications()) {
        if (!allowed || (*allowed)(bundle))
            wrappers.append(bundle);
    }
    // A listed wrapper that doesn't run has nothing to stop, and asking its
    // prefix's server to end would start one.
    for (const QVariant &record : localAppsArray()) {
        const QString path = pathOf(record);
        if (!path.isEmpty() && !wrappers.contains(path) && NSWorkspaceWineskin::isApplicationRunning(path))
            wrappers.append(path);
    }
    DispatchQueue::dispatchQueueWithName(DispatchQueue::queueLabel(QStringLiteral("killAllWineskinProcesses")),
                                         DispatchQueue::PriorityNormal, false, [wrappers, blockInTheEnd] {
        for (const QString &wrapper : wrappers)
            NSWorkspaceWineskin::terminateAllWineskinProcessesForWrapper(wrapper);
        if (blockInTheEnd)
            DispatchQueue::dispatchBlockInMainQueue(blockInTheEnd);
    });
}

void NSAppsArray::setRunningWrapperFilter(std::function<bool(const QString &)> filter)
{
    runningWrapperFilter.set(std::move(filter));
}

QVariantMap NSAppsArray::generateDictionaryForWrapper(const QString &path, bool isCustomEXE)
{
    Q_UNUSED(isCustomEXE); // the bundle itself tells what it is
    QString name;
    // The type and the settings the port's handle would read, without the
    // handle itself: it would read the prefix's registries, megabytes a
    // wrapper, for every bundle of a scan.
    QString portPath;
    if (!path.isEmpty() && NSPortManager::typeOfPortAtPath(path, &portPath) == PortManagerTypeWrapper) {
        // Only a regular file is read: a pipe there would hold the scan forever.
        name = PropertyList::readKeysFromFile(portPath + QStringLiteral("/Contents/Info.plist"), {QStringLiteral("CFBundleName")})
                   .valueOr(QVariantMap())
                   .value(QStringLiteral("CFBundleName"))
                   .toString();
    }
    // A blank name would leave an entry nobody can see or pick.
    if (name.trimmed().isEmpty())
        name = QFileInfo(path).completeBaseName();
    return {{nameKey, name}, {pathKey, path}};
}

QVariantList NSAppsArray::pathsOfCustomEXEsInWrapper(const QString &wrapperPath)
{
    QVariantList records;
    if (wrapperPath.isEmpty())
        return records;
    const QString folder = wrapperPath.endsWith(QLatin1Char('/')) ? wrapperPath.chopped(1) : wrapperPath;
    for (const Item &item : itemsOfFolder(folder, QString())) {
        // A link could name a bundle of some other wrapper, or none at all.
        if (item.kind != ItemKind::Folder)
            continue;
        const QString bundle = folder + QLatin1Char('/') + item.name;
        if (QRXFileManager::regularFileExistsAtPath(bundle + kCustomExe))
            records.append(generateDictionaryForWrapper(bundle, true));
    }
    return records;
}
