#pragma once

#include "server/NSGoogleAnalytics.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

// The library model: the ports installed on this computer (the local list of
// {"Name", "Path"} records, kept in the user default "App List"), the
// catalogue list of the server, and the filtered list the library views show.
//
// Callers reach it from the main thread and from background queues, so every
// list sits behind one lock. Background work (the first scan, the orderings,
// the catalogue fetch) holds the lists' shared state, never the model: a model
// destroyed while such work runs leaves the work to finish unseen, and the
// completions that would have reached the gone caller are dropped.
//
// The views follow the filtered list through the signals below, emitted on
// the main thread once array() holds the change: a change of the local list
// while the local list is shown (added, removed, refreshed, walked or sorted
// ports) reaches them without their asking.
class NSAppsArray : public QObject
{
    Q_OBJECT

public:
    using Block = std::function<void()>;

    static inline const QString appListKey = QStringLiteral("App List");
    static inline const QString mainFolderKey = QStringLiteral("Main Folder");
    static inline const QString autoOrderKey = QStringLiteral("Auto-order Apps List");
    // The bundles the library folders held when they were last walked, so
    // that a port taken off the list alone isn't listed again.
    static inline const QString bundlesInFoldersKey = QStringLiteral("Apps In Library Folders");
    static inline const QString nameKey = QStringLiteral("Name");
    static inline const QString pathKey = QStringLiteral("Path");
    // Only on the copies a size ordering works on; never stored.
    static inline const QString sizeKey = QStringLiteral("Size");
    // The name of a catalogue list entry.
    static inline const QString serverNameKey = QStringLiteral("name");

    enum Order : int { OrderByName = 0, OrderBySize = 1 };
    enum Tab : qint64 { TabLocal = 0, TabServer = 1 };

    NSAppsArray();
    ~NSAppsArray() override;
    NSAppsArray(const NSAppsArray &) = delete;
    NSAppsArray &operator=(const NSAppsArray &) = delete;

    // The entries the views show, as the last filtering left them.
    QVariantList array() const;
    // A copy of the local list, in display order; empty before the first load.
    QVariantList localAppsArray() const;
    // The catalogue list; nothing until fetched or after clearServerAppsArray().
    std::optional<QVariantList> serverAppsArray() const;
    void setServerAppsArray(const std::optional<QVariantList> &list);
    // Why the last fetch of the catalogue list gave nothing, in the user's
    // words; empty after a fetch that worked or when none was made.
    QString serverAppsFailure() const;
    // The list array() was last taken from: 0 local, 1 server.
    qint64 tabType() const;
    // The first listed port whose description names that catalogue id; null
    // when none does. Ids of 1 and below are no catalogue ids: every port
    // without one answers 1.
    QString pathOfLocalPortWithAppID(qint64 appID) const;

    // Makes sure "Main Folder" holds a list, then takes the local list from
    // "App List" (the completion runs before this returns) or, without one,
    // starts the first scan (the completion runs later on the main thread).
    void loadLocalAppsBlock(const Block &block);
    // Walks the library folders in the background and replaces the local list
    // with the wrappers found, in name order; saved, then the completion on
    // the main thread.
    void loadLocalAppsForTheFirstTimeBlock(const Block &block);

    // After the library folders changed from `previousFolders` to what "Main
    // Folder" holds now: the folders are walked in the background; the
    // wrappers found that aren't listed join the end of the local list, in
    // name order, and the ports that only a folder no longer listed held
    // leave it. A port added from outside every folder stays. Saved, then the
    // completion on the main thread. Without a stored list, a first scan.
    void rescanLibraryFoldersChangedFrom(const QStringList &previousFolders, const Block &block);

    // What a walk for new bundles found, for whoever watches the folders.
    struct FoldersWalk
    {
        // Whether bundles joined the local list.
        bool listChanged = false;
        // The folders walked, library folders and folders inside them.
        QStringList folders;
        // Bundles in them that are still being made: a ".app" with no
        // launcher, or a wrapper with no Info.plist yet.
        QStringList unfinishedBundles;
        // Nothing joined because `held` said so: the walk is to be made again.
        bool held = false;
    };
    // The bundles that appeared in the library folders since they were last
    // walked join the local list (with a stored list only: else nothing
    // happens): in their places when the list is in name order, else at its
    // end, and then in the automatic order if there is one. Those the folders
    // held before, listed or not, are left as they are. Walked in the
    // background; saved when something joined, then the completion on the
    // main thread. While `held` answers YES (a port is being built in a
    // library folder, and would be listed half made) nothing joins; any thread.
    void addBundlesNewInLibraryFolders(const std::function<void(const FoldersWalk &walk)> &block,
                                       const std::function<bool()> &held = {});

    // Order 0 by name, 1 by size (largest first); saving the order makes it the
    // automatic one and saves the list. The completion runs on the main
    // thread; for any other order nothing happens and it never runs.
    void reorderLocalAppsArrayBy(int order, bool savingOrder, const Block &block);
    void reorderLocalAppsArrayByNameWithBlock(const Block &block);
    void reorderLocalAppsArrayBySizeWithBlock(const Block &block);
    void disableLocalAppsArrayAutoOrder();
    // Writes the local list to "App List"; false when it couldn't be written.
    bool saveLocalAppList();

    // Fetches the catalogue list off the main thread when it is missing or
    // empty and the catalogue host is reachable; the completion runs on the
    // main thread.
    void loadServerAppsBlock(const Block &block);
    // Where the catalogue list's fetch is told; nowhere until handed.
    void setAnalytics(const NSGoogleAnalytics &analytics) { m_analytics = analytics; }
    // Fills array() from the server list (tab 1) or the local list (any other
    // tab), keeping the entries whose name holds every search term. The
    // completion runs later on the main thread.
    void loadToArrayAppsFromTab(qint64 tab, const QString &keywords, const Block &block);

    // Lists the bundle and the custom-EXE bundles inside it, each unless its
    // path is listed; saved. Without an automatic order the completion runs
    // before this returns, with one after the re-ordering on the main thread.
    void addLocalPort(const QString &path, const Block &block);
    // Takes the first record of the path off the list (the bundle stays on
    // disk); saved, then the completion. A null path does nothing at all.
    void removeLocalPort(const QString &path, const Block &block);
    // A drag in the classic list: `to` counts positions before the removal.
    // Always ends the automatic order.
    void moveLocalPortAtIndex(qint64 from, qint64 to);
    // Makes the record of the path anew (after a rename); saved.
    void refreshLocalPortAtPath(const QString &path, bool isCustomEXE);

    // Asks whether to remove the port from the list only or from the disk too,
    // and runs the action unless the user cancels.
    // A bundle is deleted only when it really lies inside one of the library
    // folders ("Main Folder"); a link listed as the port is removed itself.
    // A refusal or a failed deletion is told and keeps the port listed.
    // Stopping the port and deleting it may take seconds: on the main thread
    // only where the caller can wait; `removing` runs just before, once the
    // user has chosen the disk. Any thread: the questions are thread-safe.
    static void shouldRemoveLocalPort(const QString &path, const Block &action, const Block &removing = {});
    // Whether the bundle, followed through any links, lies inside a library folder.
    static bool isInsideLibraryFolder(const QString &bundlePath);
    void clearServerAppsArray();
    // Asks, then ends the processes of this user's running wrappers, listed or
    // not. Other Wine programs, and wrappers that don't run, are left alone.
    // Ending a wrapper's Wine server waits for it: that runs on a queue of its
    // own, and `blockInTheEnd` follows on the main thread, whatever the answer.
    void askToKillAllWineskinProcesses(const Block &blockInTheEnd = {});

    // The record of a bundle: its Info.plist's "CFBundleName" for a wrapper,
    // else (and when that is missing) its file name without the extension.
    static QVariantMap generateDictionaryForWrapper(const QString &path, bool isCustomEXE);
    // The records of the custom-EXE bundles directly inside the wrapper.
    static QVariantList pathsOfCustomEXEsInWrapper(const QString &wrapperPath);
    // The folders a first scan walks when "Main Folder" holds none.
    static QStringList defaultMainFolders();
    // Narrows which running wrappers askToKillAllWineskinProcesses may stop
    // (an empty filter lets all through). Tests keep it to their own folders:
    // the other wrappers running on the machine aren't theirs to end.
    static void setRunningWrapperFilter(std::function<bool(const QString &bundle)> filter);

    // The lists and their lock, shared with the background work.
    struct State;

signals:
    // Rows of array(): `count` entries now stand at `first`.
    void entriesInserted(int first, int count);
    // `count` entries that stood at `first` are gone.
    void entriesRemoved(int first, int count);
    // The `count` entries at `first` are the same ports or catalogue entries
    // with other records (a new name, say).
    void entriesChanged(int first, int count);
    // array() is another list: another tab, another search, another order.
    void entriesReset();

private:
    // Makes `shown` the filtered list of that tab and tells the views how it
    // differs from the one before; main thread.
    void showEntries(qint64 tab, const QVariantList &shown);
    // The local list changed: when it is the list shown, it is filtered
    // again by the last search. From any thread; the change is shown on the
    // main one.
    void followLocalList();
    // The order stored as the automatic one, when there is one.
    static std::optional<int> storedAutoOrder();
    // Sorts the local list by the user's automatic order, if any, saves it
    // and then runs `block`.
    void saveLocalAppListInStoredOrder(const Block &block);
    // Once a start, when the stored list is read.
    static void removeStaleTrackersOfPorts(const QVariantList &records);

    std::shared_ptr<State> m_state;
    NSGoogleAnalytics m_analytics = NSGoogleAnalytics::silent();
};
