#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Clears the caches the user ticks in an alert and says what it cleared. Only
// the program's own caches: the shared temporary folder of the system is never
// emptied, only the program's own entries in it that no running instance
// holds; the library folder keeps the user's joystick mappings and themes;
// links are removed as links, never followed, so nothing outside a cache is
// touched.
class MGCacheCleaner
{
public:
    struct CacheFolder
    {
        QString title; // the check box's English title
        QString path;
        // Not a folder of its own but the program's entries in the shared
        // temporary folder.
        bool temporaryEntries = false;
        // Entries of the folder that are the user's own, not caches.
        QStringList keptEntries = {};
    };

    // What clearing one cache did.
    struct Outcome
    {
        bool removedAll = true;
        // Temporary entries left because a running instance holds them.
        int entriesInUse = 0;
    };

    static constexpr const char *kWineskinLibraryFolder = "Wineskin library folder";
    static constexpr const char *kMarrowgateLibraryFolder = "Marrowgate library folder";
    static constexpr const char *kWinetricksFolder = "Winetricks folder";
    static constexpr const char *kMarrowgateLocalCache = "Marrowgate local cache";
    static constexpr const char *kMarrowgateTemporaryFolder = "Marrowgate temporary folder";
    // The library folder's entries that hold the user's joystick mappings and themes.
    static inline const QStringList kKeptLibraryEntries = {QStringLiteral("Joysticks"), QStringLiteral("Themes")};

    // Asks which caches to clear and clears them, on the calling thread.
    static void clearCaches();

    // The caches in the alert's order, for the current home folder.
    static QList<CacheFolder> cacheFolders();
    // Empties one cache; a missing folder stays missing. Whether all of it went.
    static bool clearCacheFolder(const CacheFolder &folder);
    static Outcome clearCacheFolderWithOutcome(const CacheFolder &folder);
    // Removes a file, a link (not its target) or a folder with everything in
    // it, never following a link. Whether all of it went.
    static bool removeItemWithoutFollowingLinks(const QString &path);
};
