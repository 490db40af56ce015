#pragma once

#include "editing/NSEditableTableModel.h"

#include <QVariantList>

// The entries a wrapper adds to its menu bar: all "App" entries, then all
// "Help" entries, each group in the user's order. A command the wrapper's
// menu scripts wouldn't carry is marked, so that the user sees it won't be
// written.
class NSAdvancedMenubarTableModel : public NSEditableTableModel
{
    Q_OBJECT
public:
    enum Column { MenuColumn = 0, TitleColumn = 1, CommandColumn = 2 };

    using NSEditableTableModel::NSEditableTableModel;

    static QVariantMap menubarItemWithName(const QString &name, const QString &menu, const QString &action);
    static QVariantList defaultMenubarItems();
    // Whether the wrapper's menu scripts take this command as it stands.
    static bool isWritableCommand(const QString &command);

    const QVariantList &menubar() const { return m_menubar; }
    void setMenubar(const QVariantList &menubar);
    void setDefaultMenubarItems();
    void reorderMenubarTable();
    // Moves the row by `offset` and regroups; the row it moved to before the
    // regrouping, -1 when it can't move.
    int moveItem(int row, int offset);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    int addItemAfterRow(int selectedRow) override;
    void removeItemsAtRows(const QList<int> &rows) override;

private:
    QVariantList m_menubar;
};
