#include "library/NSLibraryListModel.h"

#include "library/NSAppData.h"
#include "library/NSAppsArray.h"
#include "library/NSLibraryViewBase.h"

#include <QDataStream>
#include <QFileInfo>
#include <QMimeData>
#include <QPalette>

#include <algorithm>

namespace {

bool flag(const QVariantMap &record, const QString &key)
{
    const QVariant value = record.value(key);
    return value.isValid() && value.toBool();
}

} // namespace

NSLibraryListModel::NSLibraryListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void NSLibraryListModel::setAppsArray(const NSAppsArray *appsArray)
{
    if (appsArray == m_appsArray)
        return;
    if (m_appsArray)
        disconnect(m_appsArray, nullptr, this, nullptr);
    m_appsArray = appsArray;
    if (!appsArray)
        return;
    connect(appsArray, &NSAppsArray::entriesInserted, this, &NSLibraryListModel::insertEntries);
    connect(appsArray, &NSAppsArray::entriesRemoved, this, &NSLibraryListModel::removeEntries);
    connect(appsArray, &NSAppsArray::entriesChanged, this, &NSLibraryListModel::changeEntries);
    connect(appsArray, &NSAppsArray::entriesReset, this, &NSLibraryListModel::reload);
}

void NSLibraryListModel::insertEntries(int first, int count)
{
    const QVariantList entries = m_appsArray->array();
    // Rows that don't add up to the list (it was never taken) are taken whole.
    if (entries.size() != m_rows.size() + count || first < 0 || first > m_rows.size()) {
        reload();
        return;
    }
    beginInsertRows({}, first, first + count - 1);
    for (int row = first; row < first + count; ++row)
        m_rows.insert(row, entries.at(row));
    endInsertRows();
}

void NSLibraryListModel::removeEntries(int first, int count)
{
    if (m_appsArray->array().size() != m_rows.size() - count || first < 0 || first + count > m_rows.size()) {
        reload();
        return;
    }
    beginRemoveRows({}, first, first + count - 1);
    m_rows.remove(first, count);
    endRemoveRows();
}

void NSLibraryListModel::changeEntries(int first, int count)
{
    const QVariantList entries = m_appsArray->array();
    if (entries.size() != m_rows.size() || first < 0 || first + count > m_rows.size()) {
        reload();
        return;
    }
    for (int row = first; row < first + count; ++row)
        m_rows[row] = entries.at(row);
    emit dataChanged(index(first), index(first + count - 1));
}

void NSLibraryListModel::reload()
{
    beginResetModel();
    m_rows = m_appsArray ? m_appsArray->array() : QVariantList();
    m_tabType = m_appsArray ? m_appsArray->tabType() : 0;
    endResetModel();
}

QVariantMap NSLibraryListModel::recordAtRow(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).toMap() : QVariantMap();
}

QString NSLibraryListModel::rowText(const QVariantMap &record, bool serverList)
{
    const QString name = record.value(serverList ? NSAppsArray::serverNameKey : NSAppsArray::nameKey).toString();
    const QString shown = name.isEmpty() ? NSLibraryViewBase::noNamePlaceholder() : name;
    if (serverList)
        return shown;
    const QString path = record.value(NSAppsArray::pathKey).toString();
    if (path.isEmpty() || !QFileInfo::exists(path))
        return QStringLiteral("\u26A0\uFE0F %1").arg(shown);
    return shown;
}

QColor NSLibraryListModel::rowColor(const QVariantMap &record, bool serverList)
{
    if (!serverList)
        return Qt::white;
    if (NSLibraryViewBase::isRecentDate(record.value(QStringLiteral("created"))))
        return QColor(255, 165, 0);
    if (NSLibraryViewBase::isRecentDate(record.value(QStringLiteral("updated"))))
        return Qt::red;
    if (flag(record, QStringLiteral("vip")))
        return QColor(238, 203, 87);
    if (NSAppData::integerOfCatalogueValue(record.value(QStringLiteral("dependency"))).value_or(0) != 0)
        return Qt::green;
    if (flag(record, QStringLiteral("free")))
        return QPalette().color(QPalette::Active, QPalette::Highlight);
    if (flag(record, QStringLiteral("native")))
        return QColor(189, 122, 255);
    return Qt::white;
}

int NSLibraryListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant NSLibraryListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    const QVariantMap record = m_rows.at(index.row()).toMap();
    switch (role) {
    case Qt::DisplayRole:
        return rowText(record, isServerList());
    case Qt::ForegroundRole:
        return rowColor(record, isServerList());
    case Qt::UserRole:
        return record;
    default:
        return {};
    }
}

Qt::ItemFlags NSLibraryListModel::flags(const QModelIndex &index) const
{
    // Rows are never edited in place; drops land between rows.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled;
}

QStringList NSLibraryListModel::mimeTypes() const
{
    return {rowsMimeType};
}

QMimeData *NSLibraryListModel::mimeData(const QModelIndexList &indexes) const
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // The model's own address marks the drag as this list's: another
    // window's rows never reorder these.
    stream << quintptr(this);
    QList<int> rows;
    for (const QModelIndex &index : indexes)
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    stream << rows;
    auto *data = new QMimeData;
    data->setData(rowsMimeType, bytes);
    return data;
}

QList<int> NSLibraryListModel::ownDraggedRows(const QMimeData *data) const
{
    if (!data || !data->hasFormat(rowsMimeType))
        return {};
    QDataStream stream(data->data(rowsMimeType));
    quintptr source = 0;
    QList<int> rows;
    stream >> source >> rows;
    if (stream.status() != QDataStream::Ok || source != quintptr(this))
        return {};
    return rows;
}

Qt::DropActions NSLibraryListModel::supportedDragActions() const
{
    return Qt::MoveAction | Qt::LinkAction;
}

Qt::DropActions NSLibraryListModel::supportedDropActions() const
{
    return Qt::MoveAction | Qt::CopyAction | Qt::LinkAction;
}

bool NSLibraryListModel::canDropMimeData(const QMimeData *data, Qt::DropAction, int, int, const QModelIndex &) const
{
    if (isServerList() || (m_reorderAllowed && !m_reorderAllowed()))
        return false;
    return data && data->hasFormat(rowsMimeType);
}

bool NSLibraryListModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                                      const QModelIndex &parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    const QList<int> rows = ownDraggedRows(data);
    if (rows.isEmpty() || rows.first() >= m_rows.size())
        return true;
    // On a row: before it; below the last row: at the end.
    int to = parent.isValid() ? parent.row() : row;
    if (to < 0 || to > m_rows.size())
        to = int(m_rows.size());
    if (m_rowMoved)
        m_rowMoved(rows.first(), to);
    return true;
}
