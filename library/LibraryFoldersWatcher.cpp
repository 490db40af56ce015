#include "library/LibraryFoldersWatcher.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

LibraryFoldersWatcher::LibraryFoldersWatcher(QObject *parent)
    : QObject(parent)
{
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &LibraryFoldersWatcher::contentsChanged);
}

void LibraryFoldersWatcher::watch(const QStringList &folders, const QStringList &unfinishedBundles)
{
    QSet<QString> wanted;
    for (const QString &folder : folders)
        wanted.insert(QDir::cleanPath(folder));
    // The launcher lies in "Contents/MacOS": each level is watched once it is there.
    for (const QString &bundle : unfinishedBundles) {
        for (const QString &level : {QString(), QStringLiteral("/Contents"), QStringLiteral("/Contents/MacOS")}) {
            const QString path = QDir::cleanPath(bundle + level);
            if (!QFileInfo(path).isDir())
                break;
            wanted.insert(path);
        }
    }
    QStringList gone;
    for (const QString &path : m_watcher.directories()) {
        if (!wanted.remove(path))
            gone.append(path);
    }
    if (!gone.isEmpty())
        m_watcher.removePaths(gone);
    QStringList added;
    for (const QString &path : std::as_const(wanted)) {
        if (QFileInfo(path).isDir())
            added.append(path);
    }
    if (!added.isEmpty())
        m_watcher.addPaths(added);
}

void LibraryFoldersWatcher::alsoWatch(const QStringList &folders)
{
    const QStringList watched = m_watcher.directories();
    QStringList added;
    for (const QString &folder : folders) {
        const QString path = QDir::cleanPath(folder);
        if (!watched.contains(path) && !added.contains(path) && QFileInfo(path).isDir())
            added.append(path);
    }
    if (!added.isEmpty())
        m_watcher.addPaths(added);
}
