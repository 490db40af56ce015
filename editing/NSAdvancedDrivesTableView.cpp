#include "editing/NSAdvancedDrivesTableView.h"

#include "editing/NSChoiceItemDelegate.h"

NSAdvancedDrivesTableView::NSAdvancedDrivesTableView(QWidget *parent)
    : NSEditableTableView(parent)
{
    setEditableModel(&m_model);
    setItemDelegateForColumn(NSAdvancedDrivesTableModel::KindColumn,
                             new NSChoiceItemDelegate(NSAdvancedDrivesTableModel::driveTypeNames(), this));
}

void NSAdvancedDrivesTableView::reloadDrivesWithNewValue(const QVariantList &list)
{
    clearSelection();
    m_model.setDrives(list);
}
