#include "editing/NSAdvancedMenubarTableView.h"

#include "editing/NSChoiceItemDelegate.h"

NSAdvancedMenubarTableView::NSAdvancedMenubarTableView(QWidget *parent)
    : NSEditableTableView(parent)
{
    setEditableModel(&m_model);
    setItemDelegateForColumn(NSAdvancedMenubarTableModel::MenuColumn,
                             new NSChoiceItemDelegate({QStringLiteral("App"), QStringLiteral("Help")}, this));
}

void NSAdvancedMenubarTableView::reloadMenubarWithNewValue(const QVariantList &list)
{
    clearSelection();
    m_model.setMenubar(list);
}

void NSAdvancedMenubarTableView::moveItemUp()
{
    const int moved = m_model.moveItem(selectedRow(), -1);
    if (moved >= 0)
        selectOnlyRow(moved);
}

void NSAdvancedMenubarTableView::moveItemDown()
{
    const int moved = m_model.moveItem(selectedRow(), 1);
    if (moved >= 0)
        selectOnlyRow(moved);
}
