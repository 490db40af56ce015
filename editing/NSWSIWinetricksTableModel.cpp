#include "editing/NSWSIWinetricksTableModel.h"

#include "platform/Localization.h"

#include <QFont>

namespace {

const QString kSeparator = QStringLiteral(" | ");
const QString kVideoCards = QStringLiteral("VC:");

} // namespace

const QStringList &NSWSIWinetricksTableModel::videoCardFamilies()
{
    static const QStringList families{QStringLiteral("ATI/AMD"), QStringLiteral("Intel HD"),
                                      QStringLiteral("Intel Iris"), QStringLiteral("NVIDIA")};
    return families;
}

void NSWSIWinetricksTableModel::setArray(const QStringList &winetricks)
{
    beginResetModel();
    m_winetricks = winetricks;
    if (!m_winetricks.contains(installAppMarker))
        m_winetricks.append(installAppMarker);
    endResetModel();
}

QString NSWSIWinetricksTableModel::stringWithVideoCardFamilies(const QList<bool> &checked)
{
    QStringList names;
    for (int family = 0; family < videoCardFamilies().size(); ++family)
        if (family < checked.size() && checked.at(family))
            names << videoCardFamilies().at(family);
    return kVideoCards + names.join(QLatin1Char(','));
}

QList<bool> NSWSIWinetricksTableModel::videoCardFamiliesOfEntry(const QString &entry)
{
    QList<bool> checked(videoCardFamilies().size(), true);
    if (!entry.contains(kVideoCards))
        return checked;
    for (const QString &part : entry.split(kSeparator))
        if (part.contains(kVideoCards))
            for (int family = 0; family < videoCardFamilies().size(); ++family)
                checked[family] = part.contains(videoCardFamilies().at(family));
    return checked;
}

QString NSWSIWinetricksTableModel::entryWithVideoCardFamilies(const QString &entry, const QList<bool> &checked)
{
    const bool all = !checked.contains(false);
    QStringList parts = entry.split(kSeparator);
    if (!entry.contains(kVideoCards)) {
        if (!all)
            parts.append(stringWithVideoCardFamilies(checked));
    } else {
        for (int part = 1; part < parts.size(); ++part) {
            if (!parts.at(part).contains(kVideoCards))
                continue;
            if (all)
                parts.removeAt(part--);
            else
                parts[part] = stringWithVideoCardFamilies(checked);
        }
    }
    return parts.join(kSeparator);
}

int NSWSIWinetricksTableModel::insertItemAfterRow(int selectedRow, const QString &entry)
{
    const int position = selectedRow >= 0 && selectedRow < m_winetricks.size() ? selectedRow + 1
                                                                               : int(m_winetricks.size());
    beginInsertRows({}, position, position);
    m_winetricks.insert(position, entry);
    endInsertRows();
    return position;
}

void NSWSIWinetricksTableModel::replaceItemAtIndex(int first, int second)
{
    if (first < 0 || second < 0 || first >= m_winetricks.size() || second >= m_winetricks.size())
        return;
    m_winetricks.swapItemsAt(first, second);
    emit dataChanged(index(qMin(first, second), 0), index(qMax(first, second), 0));
}

void NSWSIWinetricksTableModel::setEntryAtRow(int row, const QString &entry)
{
    if (row < 0 || row >= m_winetricks.size())
        return;
    m_winetricks[row] = entry;
    emit dataChanged(index(row, 0), index(row, 0));
}

int NSWSIWinetricksTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_winetricks.size());
}

int NSWSIWinetricksTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant NSWSIWinetricksTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_winetricks.size())
        return {};
    const QString entry = m_winetricks.at(index.row());
    if (role == Qt::FontRole && (entry == installAppMarker || isEngineChange(entry))) {
        QFont bold;
        bold.setPointSizeF(12.0);
        bold.setBold(true);
        return bold;
    }
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return QString(entry).replace(kVideoCards, MGLocalized("Video Cards:"));
    return {};
}

QVariant NSWSIWinetricksTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section == 0)
        return MGLocalized("Winetricks");
    return {};
}

Qt::ItemFlags NSWSIWinetricksTableModel::flags(const QModelIndex &index) const
{
    return NSEditableTableModel::flags(index) | Qt::ItemIsEditable;
}

bool NSWSIWinetricksTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= m_winetricks.size() || role != Qt::EditRole)
        return false;
    const QString entry = m_winetricks.at(index.row());
    const QString text = value.toString().replace(MGLocalized("Video Cards:"), kVideoCards);
    if (entry == installAppMarker || (isEngineChange(entry) && !isEngineChange(text)))
        return false;
    setEntryAtRow(index.row(), text);
    return true;
}

int NSWSIWinetricksTableModel::addItemAfterRow(int selectedRow)
{
    return insertItemAfterRow(selectedRow, MGLocalized("<insert winetrick>"));
}

void NSWSIWinetricksTableModel::removeItemsAtRows(const QList<int> &rows)
{
    for (auto row = rows.crbegin(); row != rows.crend(); ++row) {
        if (*row < 0 || *row >= m_winetricks.size() || m_winetricks.at(*row) == installAppMarker)
            continue;
        beginRemoveRows({}, *row, *row);
        m_winetricks.removeAt(*row);
        endRemoveRows();
    }
}
