#include "editing/NSWSIExtraFilesTableModel.h"

#include "platform/Localization.h"

#include <QFont>

namespace {

const QString kOrigin = QStringLiteral("origin");
const QString kDestiny = QStringLiteral("destiny");
const QString kAutorun = QStringLiteral("autorun");
const QString kOrder = QStringLiteral("order");
const QString kBefore = QStringLiteral("Before");
const QString kAfter = QStringLiteral("After");

bool autorunIsOn(const QVariantMap &file)
{
    return file.value(kAutorun).toBool();
}

} // namespace

void NSWSIExtraFilesTableModel::setArray(const QVariantList &files)
{
    beginResetModel();
    m_files = files;
    endResetModel();
}

QVariantList NSWSIExtraFilesTableModel::filesWithOrder(const QString &order) const
{
    QVariantList files;
    for (const QVariant &file : m_files)
        if (file.toMap().value(kOrder).toString() == order)
            files.append(file);
    return files;
}

QVariantList NSWSIExtraFilesTableModel::beforeArray() const
{
    return filesWithOrder(kBefore);
}

QVariantList NSWSIExtraFilesTableModel::afterArray() const
{
    return filesWithOrder(kAfter);
}

void NSWSIExtraFilesTableModel::reorderTable()
{
    // A record of neither order (not written by this editor) is kept after
    // the others rather than lost from the table.
    QVariantList others;
    for (const QVariant &file : std::as_const(m_files)) {
        const QString order = file.toMap().value(kOrder).toString();
        if (order != kBefore && order != kAfter)
            others.append(file);
    }
    beginResetModel();
    m_files = beforeArray() + afterArray() + others;
    endResetModel();
}

void NSWSIExtraFilesTableModel::setAutorunOnOffForFileAtRow(int row)
{
    if (row < 0 || row >= m_files.size())
        return;
    QVariantMap file = m_files.at(row).toMap();
    file[kAutorun] = autorunIsOn(file) ? 0 : 1;
    m_files[row] = file;
    emit dataChanged(index(row, 0), index(row, OrderColumn));
}

void NSWSIExtraFilesTableModel::setDestinyAtRow(int row, const QString &destiny)
{
    if (row < 0 || row >= m_files.size())
        return;
    QVariantMap file = m_files.at(row).toMap();
    file[kDestiny] = destiny;
    m_files[row] = file;
    reorderTable();
}

bool NSWSIExtraFilesTableModel::canEditDestinyAtRow(int row) const
{
    if (row < 0 || row >= m_files.size())
        return false;
    const QVariant autorun = m_files.at(row).toMap().value(kAutorun);
    return autorun.isValid() && !autorun.toBool();
}

int NSWSIExtraFilesTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_files.size());
}

int NSWSIExtraFilesTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant NSWSIExtraFilesTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_files.size())
        return {};
    const QVariantMap file = m_files.at(index.row()).toMap();
    if (role == Qt::FontRole && index.column() == OriginColumn && autorunIsOn(file)) {
        QFont bold;
        bold.setPointSizeF(12.0);
        bold.setBold(true);
        return bold;
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (index.column()) {
    case OriginColumn:
        return file.value(kOrigin);
    case DestinyColumn:
        return autorunIsOn(file) ? QString() : file.value(kDestiny);
    case OrderColumn:
        return file.value(kOrder);
    }
    return {};
}

QVariant NSWSIExtraFilesTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case OriginColumn:
        return MGLocalized("Origin");
    case DestinyColumn:
        return MGLocalized("Destination");
    case OrderColumn:
        return MGLocalized("Order");
    }
    return {};
}

Qt::ItemFlags NSWSIExtraFilesTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = NSEditableTableModel::flags(index);
    if (index.column() != DestinyColumn || canEditDestinyAtRow(index.row()))
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool NSWSIExtraFilesTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= m_files.size() || role != Qt::EditRole)
        return false;
    const QString text = value.toString();
    QVariantMap file = m_files.at(index.row()).toMap();
    switch (index.column()) {
    case OriginColumn:
        file[kOrigin] = text;
        break;
    case DestinyColumn:
        if (!canEditDestinyAtRow(index.row()))
            return false;
        file[kDestiny] = text;
        break;
    case OrderColumn:
        if (text != kBefore && text != kAfter)
            return false;
        file[kOrder] = text;
        break;
    default:
        return false;
    }
    m_files[index.row()] = file;
    reorderTable();
    return true;
}

int NSWSIExtraFilesTableModel::addItemAfterRow(int)
{
    const int position = int(m_files.size());
    beginInsertRows({}, position, position);
    m_files.append(QVariantMap{{kOrigin, QStringLiteral("http://")},
                               {kAutorun, 0},
                               {kDestiny, QStringLiteral("C:/")},
                               {kOrder, kAfter}});
    endInsertRows();
    return position;
}

void NSWSIExtraFilesTableModel::removeItemsAtRows(const QList<int> &rows)
{
    for (auto row = rows.crbegin(); row != rows.crend(); ++row) {
        if (*row < 0 || *row >= m_files.size())
            continue;
        beginRemoveRows({}, *row, *row);
        m_files.removeAt(*row);
        endRemoveRows();
    }
}
