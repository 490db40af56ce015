#pragma once

#include <QString>

// The program's own folders in the shared temporary folder. Every running
// instance that makes one holds a lock file there (".marrowgate.<pid>.lock",
// hidden and unlike the folders' names) for as long as it runs, and names
// each folder it makes after its process id ("marrowgate-<pid>-<kind>-XXXXXX"),
// so that clearing the temporary folder can tell the entries of a running
// instance from those an ended one left.
class TemporaryEntries
{
public:
    // What every entry of the program in the temporary folder begins with.
    static inline const QString kEntryPrefix = QStringLiteral("marrowgate-");

    // Whether a name in the temporary folder is one of the program's: a
    // folder it made or an instance's lock file.
    static bool isEntryName(const QString &name);

    // A QTemporaryDir template in the temporary folder for this instance; the
    // instance's lock is taken first. An empty kind leaves it out.
    static QString entryTemplate(const QString &kind);

    // Whether the entry (a name in `folder`) belongs to an instance that is
    // still running: its lock file is held by a live process. Entries without
    // an instance's id belong to none.
    static bool isHeldByRunningInstance(const QString &folder, const QString &entryName);

    // The instance's lock file name for a process id.
    static QString lockFileName(qint64 processId);
};
