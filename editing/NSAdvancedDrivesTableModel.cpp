#include "editing/NSAdvancedDrivesTableModel.h"

#include "model/WrapperInputCheck.h"
#include "platform/Localization.h"

#include <QRegularExpression>

namespace {

const QString kName = QStringLiteral("name");
const QString kTypeName = QStringLiteral("typeName");
const QString kPlace = QStringLiteral("place");

struct DriveKind
{
    const char *code;
    const char *shown;
};

constexpr DriveKind kKinds[] = {
    {"auto", "Auto"}, {"hd", "HD"}, {"cdrom", "CD-ROM"}, {"ramdisk", "Shared"}, {"floppy", "Floppy"},
};

QVariantMap driveRecord(QChar letter, const QString &kind, const QString &place)
{
    return {{kName, QString(letter)}, {kTypeName, kind}, {kPlace, place}};
}

} // namespace

void NSAdvancedDrivesTableModel::setDrives(const QVariantList &drives)
{
    beginResetModel();
    m_drives = drives;
    endResetModel();
}

void NSAdvancedDrivesTableModel::setDefaultDrives()
{
    setDrives({driveRecord(QLatin1Char('C'), QStringLiteral("auto"), QStringLiteral("../drive_c")),
               driveRecord(QLatin1Char('Z'), QStringLiteral("auto"), QStringLiteral("/"))});
}

bool NSAdvancedDrivesTableModel::isDriveLetterInUse(const QString &letter) const
{
    for (const QVariant &drive : m_drives)
        if (drive.toMap().value(kName).toString() == letter)
            return true;
    return false;
}

QString NSAdvancedDrivesTableModel::driveTypeWithDriveTypeCode(const QString &code)
{
    for (const DriveKind &kind : kKinds)
        if (code == QLatin1String(kind.code))
            return QString::fromLatin1(kind.shown);
    return QStringLiteral("Auto");
}

QString NSAdvancedDrivesTableModel::driveTypeCodeWithDriveType(const QString &shownName)
{
    for (const DriveKind &kind : kKinds)
        if (shownName == QLatin1String(kind.shown))
            return QString::fromLatin1(kind.code);
    return QStringLiteral("auto");
}

QStringList NSAdvancedDrivesTableModel::driveTypeNames()
{
    QStringList names;
    for (const DriveKind &kind : kKinds)
        names << QString::fromLatin1(kind.shown);
    return names;
}

bool NSAdvancedDrivesTableModel::isAcceptablePlace(const QString &place)
{
    static const QRegularExpression pattern(QStringLiteral("\\A(?:(\\.\\.)?(/|(/[^/]+)*/?))\\z"));
    return pattern.match(place).hasMatch();
}

int NSAdvancedDrivesTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_drives.size());
}

int NSAdvancedDrivesTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant NSAdvancedDrivesTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_drives.size() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const QVariantMap drive = m_drives.at(index.row()).toMap();
    switch (index.column()) {
    case KindColumn:
        return driveTypeWithDriveTypeCode(drive.value(kTypeName).toString());
    case LetterColumn:
        return drive.value(kName);
    case PlaceColumn:
        return drive.value(kPlace);
    }
    return {};
}

QVariant NSAdvancedDrivesTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case KindColumn:
        return MGLocalized("Type");
    case LetterColumn:
        return MGLocalized("Letter");
    case PlaceColumn:
        return MGLocalized("Path");
    }
    return {};
}

Qt::ItemFlags NSAdvancedDrivesTableModel::flags(const QModelIndex &index) const
{
    return NSEditableTableModel::flags(index) | Qt::ItemIsEditable;
}

bool NSAdvancedDrivesTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= m_drives.size() || role != Qt::EditRole)
        return false;
    const QString text = value.toString();
    QVariantMap drive = m_drives.at(index.row()).toMap();
    switch (index.column()) {
    case KindColumn:
        drive[kTypeName] = driveTypeCodeWithDriveType(text);
        break;
    case LetterColumn: {
        // The writer's own letter rule, less C, which every prefix has.
        const std::optional<QChar> letter = WrapperInputCheck::driveLetter(text);
        if (!letter || *letter == QLatin1Char('c') || isDriveLetterInUse(text.toUpper()))
            return false;
        drive[kName] = text.toUpper();
        break;
    }
    case PlaceColumn:
        if (!isAcceptablePlace(text))
            return false;
        drive[kPlace] = text;
        break;
    default:
        return false;
    }
    m_drives[index.row()] = drive;
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), 2));
    return true;
}

int NSAdvancedDrivesTableModel::addItemAfterRow(int)
{
    int position = 0;
    while (position < m_drives.size()
           && m_drives.at(position).toMap().value(kName).toString() == QString(QChar(u'C' + position)))
        ++position;
    const QChar letter(u'C' + position);
    if (letter > QLatin1Char('Z'))
        return -1;
    beginInsertRows({}, position, position);
    m_drives.insert(position, driveRecord(letter, QStringLiteral("auto"),
                                          QStringLiteral("../drive_") + letter.toLower()));
    endInsertRows();
    return position;
}

void NSAdvancedDrivesTableModel::removeItemsAtRows(const QList<int> &rows)
{
    for (auto row = rows.crbegin(); row != rows.crend(); ++row) {
        if (*row < 0 || *row >= m_drives.size())
            continue;
        if (m_drives.at(*row).toMap().value(kName).toString() == QLatin1String("C"))
            continue;
        beginRemoveRows({}, *row, *row);
        m_drives.removeAt(*row);
        endRemoveRows();
    }
}
