#include "model/WrapperDriveLinks.h"

#include "model/NSWineRegistry.h"
#include "model/NSWineskinPortData.h"
#include "model/WrapperInputCheck.h"
#include "model/WrapperSettingsKeys.h"
#include "platform/Localization.h"
#include "platform/QRXFileManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

using namespace WrapperSettingsKeys;

namespace {

const QString kOwnDriveC = QStringLiteral("c:");
const QString kOwnDriveCPlace = QStringLiteral("../drive_c");

const QStringList &knownDriveTypes()
{
    static const QStringList types = {QStringLiteral("auto"), QStringLiteral("hd"), QStringLiteral("cdrom"),
                                      QStringLiteral("ramdisk"), QStringLiteral("floppy")};
    return types;
}

QString dosdevicesOf(const QString &prefix)
{
    return prefix + QStringLiteral("dosdevices");
}

// Where a drive leads, checked.
struct DrivePlace
{
    QString place;         // the target of the link in "dosdevices"
    QString folderToMake;  // the folder of the prefix a relative place names
    QString topLinkTarget; // the target of the link at the wrapper's top
};

std::optional<DrivePlace> checkedDrivePlace(const QString &place, const QString &prefix, const QString &wrapperPath)
{
    if (place.startsWith(QLatin1Char('/')))
        return DrivePlace{place, {}, place};
    if (!place.startsWith(QStringLiteral("../")))
        return std::nullopt;
    // Named folder by folder, none of them "." or "..", so that the system
    // resolves the same path that is checked here.
    const QStringList parts = place.mid(3).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return std::nullopt;
    for (const QString &part : parts) {
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            return std::nullopt;
    }
    const QString folder = prefix + parts.join(QLatin1Char('/'));
    if (!WrapperInputCheck::isPathInsideFolder(folder, wrapperPath))
        return std::nullopt;
    return DrivePlace{place, folder, QStringLiteral("Contents/Resources") + place.mid(2)};
}

bool replaceLink(const QString &link, const QString &target)
{
    if (QRXFileManager::symbolicLinkExistsAtPath(link) || QRXFileManager::itemExistsAtPath(link)) {
        if (!QFile::remove(link))
            return false;
    }
    return QRXFileManager::createSymbolicLinkAtPath(link, target).ok();
}

}

bool WrapperDriveLinks::clearDriveLinks(const QString &prefix, QStringList &failures)
{
    bool cleared = true;
    const QString dosdevices = dosdevicesOf(prefix);
    const QStringList entries = QDir(dosdevices).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString &entry : entries) {
        const QString path = dosdevices + QLatin1Char('/') + entry;
        // Wine keeps links there; a real folder is no drive of ours to remove.
        if (entry != kOwnDriveC && (QRXFileManager::symbolicLinkExistsAtPath(path) || QFileInfo(path).isFile())
            && !QFile::remove(path)) {
            failures.append(MGLocalized("The old drive link \"%1\" couldn't be removed.").arg(entry));
            cleared = false;
        }
    }
    return cleared;
}

bool WrapperDriveLinks::saveDrive(const QVariantMap &drive, const QString &prefix, const QString &wrapperPath,
                                  QVariantMap &types, QStringList &refusals)
{
    const QString name = NSWineskinPortData::stringWithObject(drive.value(driveLetter));
    const QString place = NSWineskinPortData::stringWithObject(drive.value(drivePlace));
    const auto letter = WrapperInputCheck::driveLetter(name);
    if (!letter) {
        refusals.append(MGLocalized("The drive \"%1\" wasn't set up: only the drives D: to Z: can be set.").arg(name));
        return true;
    }
    if (*letter == QLatin1Char('c')) {
        const QString ownLink = dosdevicesOf(prefix) + QLatin1Char('/') + kOwnDriveC;
        if (place != kOwnDriveCPlace) {
            refusals.append(MGLocalized("The drive C: is the wrapper's own and stays as it is."));
        } else if (!QRXFileManager::itemExistsAtPath(ownLink)
                   && !QRXFileManager::createSymbolicLinkAtPath(ownLink, kOwnDriveCPlace)) {
            refusals.append(MGLocalized("The link of the drive C: couldn't be made."));
            return false;
        }
        return true;
    }
    const auto checked = checkedDrivePlace(place, prefix, wrapperPath);
    if (!checked) {
        refusals.append(MGLocalized("The drive %1: wasn't set up: its place \"%2\" is neither a folder inside the wrapper nor an absolute path.")
                            .arg(letter->toUpper(), place));
        return true;
    }

    if (!replaceLink(dosdevicesOf(prefix) + QLatin1Char('/') + *letter + QLatin1Char(':'), checked->place)) {
        refusals.append(MGLocalized("The drive %1: wasn't set up: its link couldn't be made.").arg(letter->toUpper()));
        return false;
    }
    bool written = true;
    // A real folder where the top link would go is left alone.
    const QString topLink = wrapperPath + QStringLiteral("/drive_") + *letter;
    if ((QRXFileManager::symbolicLinkExistsAtPath(topLink) || !QRXFileManager::itemExistsAtPath(topLink))
        && !replaceLink(topLink, checked->topLinkTarget)) {
        refusals.append(MGLocalized("The link beside the wrapper's contents to the drive %1: couldn't be made.").arg(letter->toUpper()));
        written = false;
    }
    if (!checked->folderToMake.isEmpty() && !QDir().mkpath(checked->folderToMake)) {
        refusals.append(MGLocalized("The folder of the drive %1: couldn't be made.").arg(letter->toUpper()));
        written = false;
    }

    const QString type = NSWineskinPortData::stringWithObject(drive.value(driveType));
    if (type.isEmpty() || type == automaticDriveType)
        return written;
    if (!knownDriveTypes().contains(type)) {
        refusals.append(MGLocalized("The drive %1: was set up without its type \"%2\", which isn't auto, hd, cdrom, ramdisk or floppy.")
                            .arg(letter->toUpper(), type));
        return written;
    }
    types.insert(*letter + QStringLiteral(":"), QLatin1Char('"') + type + QLatin1Char('"'));
    return written;
}

QVariantList WrapperDriveLinks::drivesOfPrefix(const QString &prefix, const QString &driveTypeEntries)
{
    QVariantList drives;
    const QString dosdevices = dosdevicesOf(prefix);
    for (char letter = 'c'; letter <= 'z'; ++letter) {
        const QString lower = QChar::fromLatin1(letter) + QLatin1Char(':');
        QString link = dosdevices + QLatin1Char('/') + lower;
        if (!QRXFileManager::symbolicLinkExistsAtPath(link))
            link = dosdevices + QLatin1Char('/') + lower.toUpper();
        // A link to an unmounted disc, or to nothing any more, is no drive now.
        if (!QRXFileManager::symbolicLinkExistsAtPath(link) || !QFileInfo::exists(link))
            continue;
        const QString type = NSWineRegistry::getStringValueForKeyFromRegistryEntries(lower, driveTypeEntries);
        drives.append(QVariantMap{{driveLetter, QString(QChar::fromLatin1(letter).toUpper())},
                                  {driveType, type.isEmpty() ? automaticDriveType : type},
                                  {drivePlace, QRXFileManager::destinationOfSymbolicLinkAtPath(link)}});
    }
    return drives;
}
