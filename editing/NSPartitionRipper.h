#pragma once

#include "platform/Result.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <functional>

// Copies a hybrid disc (one with an Apple partition map) whole, byte for
// byte, into an ISO image file. The discs come from `lsblk`; a disc's name
// reaches `dd` only when it is one of the block devices listed there and a
// plain device name, and a copy that fails leaves no image behind.
class NSPartitionRipper
{
public:
    // Asks for the disc and starts the copy. Any thread: the questions and the
    // panel are thread-safe, and the listing waits for its tools, so a window
    // calls it on a queue.
    static void ripWindowsPartition();
    // The discs with an Apple partition map: device name -> "name (device)".
    static QMap<QString, QString> rippableDiscsList();
    // Asks where to save the image and copies the disc there in the background.
    static void ripDiscWithID(const QString &identifier, const QString &name);

    // The same list read from `lsblk --json` output: the whole devices whose
    // partition table is "mac", named after their last named partition.
    // Without udev lsblk leaves the table type empty: `probe` then reads it
    // from the device, when given.
    using TableTypeProbe = std::function<QString(const QString &identifier)>;
    static QMap<QString, QString> rippableDiscsFromLsblkJson(const QByteArray &json, const TableTypeProbe &probe = {});
    // The partition table type `blkid` reads from the device itself.
    static QString probedPartitionTableType(const QString &identifier);
    // A device name that can be joined to "/dev/" as it stands.
    static bool isPlainDeviceName(const QString &identifier);
    // Whether the name is a plain device name, listed by `lsblk` with an Apple
    // partition map, and a block device.
    static bool isListedDisc(const QString &identifier);

    // Copies the device into the image with `dd`, through a file beside the
    // image that replaces it only when the copy succeeded; `progress` gets the
    // bytes copied so far, from the copying thread. A failure removes the
    // partial copy and gives its reason.
    static Result<void> copyDevice(const QString &devicePath, const QString &imagePath,
                                   const std::function<void(qint64 copied, qint64 total)> &progress);

    // Tests: where device names lead ("/dev" unless set), and what counts as a
    // listed disc (the real check when unset).
    static void setDeviceFolder(const QString &folder);
    static void setListedDiscCheck(std::function<bool(const QString &identifier)> check);
};
