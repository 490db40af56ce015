#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>

// Tells when the library folders' contents change while the program runs:
// a bundle copied or moved into one of them, or into a folder inside them,
// and each step of a bundle's copy until it is complete (its folder, its
// "Contents", its program folder), since a copy makes the bundle's folder
// long before its launcher.
class LibraryFoldersWatcher : public QObject
{
    Q_OBJECT

public:
    explicit LibraryFoldersWatcher(QObject *parent = nullptr);

    // Watches these folders and these unfinished bundles from now on, and
    // nothing watched before.
    void watch(const QStringList &folders, const QStringList &unfinishedBundles);
    // Watches these folders too, keeping what is watched: a walk of them
    // that starts now misses nothing copied in while it runs.
    void alsoWatch(const QStringList &folders);
    QStringList watchedFolders() const { return m_watcher.directories(); }

signals:
    void contentsChanged();

private:
    QFileSystemWatcher m_watcher;
};
