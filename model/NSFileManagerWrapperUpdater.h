#pragma once

#include <QString>

// The file operations a wrapper update needs beyond the platform's own.
class NSFileManagerWrapperUpdater
{
public:
    // Removes the item even where its folders were left read-only: the folders
    // of what is removed get their owner's read, write and search bits first,
    // nothing for the group or others, and a link's target is never changed.
    // Whether the item was removed.
    [[nodiscard]] static bool forceRemoveItemAtPath(const QString &path);

    // Swaps two items of one file system at once, so that neither path stands
    // empty in between; where the file system can't, through a third name
    // beside `path`, with the first move undone when the second fails.
    [[nodiscard]] static bool exchangeItemAtPath(const QString &path, const QString &otherPath);
};
