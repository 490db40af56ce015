#include "editing/NSAdvancedDrivesTableView.h"

NSAdvancedDrivesTableView::NSAdvancedDrivesTableView(QWidget *parent)
    : NSEditableTableView(parent)
{
    setEditableModel(&m_model);
}

void NSAdvancedDrivesTableView::reloadDrivesWithNewValue(const QVariantList &list)
{
    clearSelection();
    m_model.setDrives(list);
}
