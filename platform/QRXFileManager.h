#pragma once

#include "platform/Result.h"

#include <QFileDevice>
#include <QImage>
#include <QString>

#include <optional>

// File shortcuts that answer with a success flag, or the work done or the
// reason it wasn't, instead of throwing.
class QRXFileManager
{
public:
    enum ChecksumKind { ChecksumSHA1 = 8, ChecksumSHA256 = 10 };

    // The file's digest in lower-case hexadecimal; empty when it can't be read.
    static QString checksum(int kind, const QString &path);
    // Digests compared as text, whatever the case of their hexadecimal digits.
    static bool digestsMatch(const QString &first, const QString &second);

    // Both follow symbolic links.
    static bool directoryExistsAtPath(const QString &path);
    static bool regularFileExistsAtPath(const QString &path);

    // Folders are copied whole; symbolic links are copied as links. Fails when
    // the destination exists.
    static Result<void> copyItemAtPath(const QString &source, const QString &destination);
    static Result<void> moveItemAtPath(const QString &source, const QString &destination);
    // A folder goes with everything in it; a link goes, never what it points to.
    static Result<void> removeItemAtPath(const QString &path);
    static Result<void> createDirectoryAtPath(const QString &path);
    // Whether this user may write into the file or folder.
    static bool isWritableFileAtPath(const QString &path);
    // The path as the file manager shows it to the user: here the path itself,
    // the home folder written as "~". The separator is unused here.
    static QString userReadablePathForItemAtPath(const QString &path, const QString &joinedByString);
    // Gives a file or folder a custom icon in the file manager; NO where the
    // file manager has no such icons.
    static bool setCustomIconForPath(const QImage &image, const QString &path);
    // The custom icon the file manager shows for a file or folder; a null
    // image where there is none.
    static QImage customIconForPath(const QString &path);

    // The text of a regular file read as ASCII; nothing when it isn't a
    // regular file, can't be read, or holds a byte beyond 7 bits.
    static std::optional<QString> asciiTextAtPath(const QString &path);

    // Links are not followed by these: a link that leads nowhere is an item.
    static bool itemExistsAtPath(const QString &path);
    static bool symbolicLinkExistsAtPath(const QString &path);
    // The target as the link stores it, relative or absolute; null for no link.
    static QString destinationOfSymbolicLinkAtPath(const QString &path);
    // Fails when something stands at the path.
    static Result<void> createSymbolicLinkAtPath(const QString &path, const QString &destination);
    // The path with every existing folder on the way resolved through its
    // links and every ".." applied to what it resolved to, as the system will
    // open it; null for a relative path, or when a link on the way leads nowhere.
    static QString resolvedPath(const QString &absolutePath);

    // The mode of the file or folder itself: a link is refused, never followed,
    // so that what it points to keeps its own mode.
    static bool setPermissionsOfItemAtPath(const QString &path, QFileDevice::Permissions permissions);

    // The bytes of the regular files in the folder and all its subfolders;
    // links are counted as links, never followed (a wrapper's "z:" drive
    // leads to "/"). 0 for nothing at the path; a regular file is its size.
    static qint64 sizeOfDirectoryAtPath(const QString &path);
};
