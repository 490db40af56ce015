#pragma once

#include <QString>
#include <QStringList>

// The removable media mounted now (a disc, a memory stick): the folders a
// Mac lists in "/Volumes/" apart from the startup disk. Here the mount points
// under /media and /run/media read from the mount table; a mount of the root
// file system (its device, or a path that resolves to "/") is never one.
class RemovableVolumes
{
public:
    // Their mount points, each ending in "/", in the table's order.
    static QStringList mountedVolumes();

    // The same from the text of a mount table (the format of /proc/self/mounts,
    // blanks and other characters escaped as "\ooo") for media mounted under
    // the given roots (each ending in "/").
    static QStringList volumesInMountTable(const QString &mountTable, const QStringList &mediaRoots);

    // Tests point the lookup at a mount table and media roots of their own;
    // empty values restore the system's.
    static void setMountTableSource(const QString &mountTableFile, const QStringList &mediaRoots);
};
