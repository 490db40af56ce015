#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

// The drives of a Wineskin wrapper: one link per drive in its prefix's
// "dosdevices" folder ("d:" to "../drive_d" or "/"), and one at the top of the
// wrapper ("drive_d") that shows the drive beside the bundle's contents.
//
// The wrapper's own drive C: stays as it is, so that what the program puts on
// drive C (markers, batch launchers) stays inside the wrapper. A drive from a
// description is D: to Z:, and leads into a folder of the prefix that lies
// inside the wrapper ("../" and the folder's path) or to an absolute path.
class WrapperDriveLinks
{
public:
    // Removes every drive link of the prefix but C:. False, with a line in
    // `failures` for each, when some link couldn't be removed.
    [[nodiscard]] static bool clearDriveLinks(const QString &prefix, QStringList &failures);
    // Links one DriveRecord. Its value name ("d:") and quoted type go into
    // `types` when it has a type other than "auto"; a record, or a type, that
    // can't be used adds a line to `refusals`. False when a link or folder of
    // the drive couldn't be made, also told in `refusals`.
    [[nodiscard]] static bool saveDrive(const QVariantMap &drive, const QString &prefix, const QString &wrapperPath,
                          QVariantMap &types, QStringList &refusals);

    // The drives the prefix's links make, C: to Z: in order, as DriveRecords:
    // the upper-case letter, the type the entries of "[Software\\Wine\\Drives]"
    // give it ("auto" when they give none) and the link's target as written.
    // A letter whose link leads to nothing that exists, or whose entry isn't
    // a link, is no drive.
    static QVariantList drivesOfPrefix(const QString &prefix, const QString &driveTypeEntries);
};
