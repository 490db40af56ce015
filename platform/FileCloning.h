#pragma once

#include "platform/Result.h"

#include <QString>
#include <QStringList>

#include <functional>

// Copies that share the file system's blocks where it can: a clone of each
// file (ioctl FICLONE) on file systems with reflinks, else a copy made inside
// the kernel (copy_file_range), else a plain copy. Each copy is a file of its
// own: writing to it never changes the original, so a copy is never a hard
// link or a symbolic link to the original.
class FileCloning
{
public:
    // A new file at `destination` (which must not exist) with the bytes and
    // mode of the regular file at `source`; the reason otherwise.
    static Result<void> copyFile(const QString &source, const QString &destination);

    // A folder tree copied into `destination` (made when missing): folders,
    // regular files as copyFile() copies them, and symbolic links with the
    // target `linkTarget` gives for the source's target (the same target when
    // not given). Entries whose path relative to `source` is in `skipped` are
    // left out. Anything else than these three kinds fails the copy, with
    // the reason; what was copied so far stays for the caller to remove.
    static Result<void> copyTree(const QString &source, const QString &destination, const QStringList &skipped = {},
                                 const std::function<QString(const QString &)> &linkTarget = {});
};
