#include "editing/NSAdvancedMenubarTableModel.h"

#include "model/MenuScriptCommand.h"
#include "platform/Localization.h"
#include "platform/ServiceSettings.h"

#include <QBrush>
#include <QColor>

namespace {

const QString kType = QStringLiteral("type");
const QString kName = QStringLiteral("name");
const QString kDesc = QStringLiteral("desc");
const QString kApp = QStringLiteral("App");
const QString kHelp = QStringLiteral("Help");

QString openCommand(const QString &address)
{
    return QStringLiteral("open \"%1\"").arg(address);
}

} // namespace

QVariantMap NSAdvancedMenubarTableModel::menubarItemWithName(const QString &name, const QString &menu,
                                                             const QString &action)
{
    return {{kType, menu}, {kName, name}, {kDesc, action}};
}

QVariantList NSAdvancedMenubarTableModel::defaultMenubarItems()
{
    const QString site = ServiceSettings::wrapperToolSiteURL();
    return {
        menubarItemWithName(QStringLiteral("Wineskin Website"), kApp, openCommand(site + QStringLiteral("tiki-index.php"))),
        menubarItemWithName(QStringLiteral("Eject Disc"), kApp, QStringLiteral("wine eject")),
        menubarItemWithName(QStringLiteral("Task Manager"), kApp,
                            QStringLiteral("wine start \"C:\\windows\\system32\\taskmgr.exe\"")),
        menubarItemWithName(QStringLiteral("Forceful Quit"), kApp, QStringLiteral("wineserver -k")),
        menubarItemWithName(QStringLiteral("Wineskin FAQ"), kHelp,
                            openCommand(site + QStringLiteral("tiki-index.php?page=FAQ"))),
        menubarItemWithName(QStringLiteral("Wineskin Manual"), kHelp,
                            openCommand(site + QStringLiteral("tiki-index.php?page=Manual"))),
        menubarItemWithName(QStringLiteral("Wineskin Support Forum"), kHelp,
                            openCommand(site + QStringLiteral("tiki-view_forum.php?forumId=1"))),
        menubarItemWithName(QStringLiteral("Marrowgate Forum"), kHelp,
                            openCommand(ServiceSettings::catalogueServerURL() + QStringLiteral("smf"))),
    };
}

bool NSAdvancedMenubarTableModel::isWritableCommand(const QString &command)
{
    return MenuScriptCommand::scriptCommandFor(command).has_value();
}

void NSAdvancedMenubarTableModel::setMenubar(const QVariantList &menubar)
{
    m_menubar = menubar;
    reorderMenubarTable();
}

void NSAdvancedMenubarTableModel::setDefaultMenubarItems()
{
    setMenubar(defaultMenubarItems());
}

void NSAdvancedMenubarTableModel::reorderMenubarTable()
{
    QVariantList apps;
    QVariantList helps;
    for (const QVariant &item : std::as_const(m_menubar)) {
        const QString type = item.toMap().value(kType).toString();
        if (type == kApp)
            apps.append(item);
        else if (type == kHelp)
            helps.append(item);
    }
    beginResetModel();
    m_menubar = apps + helps;
    endResetModel();
}

int NSAdvancedMenubarTableModel::moveItem(int row, int offset)
{
    const int target = row + offset;
    if (row < 0 || row >= m_menubar.size() || target < 0 || target >= m_menubar.size())
        return -1;
    m_menubar.swapItemsAt(row, target);
    reorderMenubarTable();
    return target;
}

int NSAdvancedMenubarTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_menubar.size());
}

int NSAdvancedMenubarTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant NSAdvancedMenubarTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_menubar.size())
        return {};
    const QVariantMap item = m_menubar.at(index.row()).toMap();
    const bool writable = isWritableCommand(item.value(kDesc).toString());
    if (index.column() == CommandColumn && !writable) {
        if (role == Qt::ForegroundRole)
            return QBrush(Qt::red);
        if (role == Qt::ToolTipRole)
            return MGLocalized("This command is not one the wrapper menu runs; it will not be written into the wrapper.");
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (index.column()) {
    case MenuColumn:
        return item.value(kType);
    case TitleColumn:
        return item.value(kName);
    case CommandColumn:
        return item.value(kDesc);
    }
    return {};
}

QVariant NSAdvancedMenubarTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case MenuColumn:
        return MGLocalized("Menu");
    case TitleColumn:
        return MGLocalized("Title");
    case CommandColumn:
        return MGLocalized("Command");
    }
    return {};
}

Qt::ItemFlags NSAdvancedMenubarTableModel::flags(const QModelIndex &index) const
{
    return NSEditableTableModel::flags(index) | Qt::ItemIsEditable;
}

bool NSAdvancedMenubarTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= m_menubar.size() || role != Qt::EditRole)
        return false;
    const QString text = value.toString();
    QVariantMap item = m_menubar.at(index.row()).toMap();
    switch (index.column()) {
    case MenuColumn:
        if (text != kApp && text != kHelp)
            return false;
        item[kType] = text;
        break;
    case TitleColumn:
        item[kName] = text;
        break;
    case CommandColumn:
        item[kDesc] = text;
        break;
    default:
        return false;
    }
    // An entry that changes menu joins the end of its new group.
    if (item.value(kType) != m_menubar.at(index.row()).toMap().value(kType)) {
        m_menubar.removeAt(index.row());
        m_menubar.append(item);
    } else {
        m_menubar[index.row()] = item;
    }
    reorderMenubarTable();
    return true;
}

int NSAdvancedMenubarTableModel::addItemAfterRow(int selectedRow)
{
    const bool selected = selectedRow >= 0 && selectedRow < m_menubar.size();
    QString menu = kApp;
    if (selected)
        menu = m_menubar.at(selectedRow).toMap().value(kType).toString();
    else if (!m_menubar.isEmpty())
        menu = m_menubar.last().toMap().value(kType).toString();
    const int position = selected ? selectedRow + 1 : int(m_menubar.size());
    m_menubar.insert(position, menubarItemWithName(QStringLiteral("New Item"), menu,
                                                   QStringLiteral("(Wine function here)")));
    reorderMenubarTable();
    return position;
}

void NSAdvancedMenubarTableModel::removeItemsAtRows(const QList<int> &rows)
{
    for (auto row = rows.crbegin(); row != rows.crend(); ++row) {
        if (*row < 0 || *row >= m_menubar.size())
            continue;
        beginRemoveRows({}, *row, *row);
        m_menubar.removeAt(*row);
        endRemoveRows();
    }
}
