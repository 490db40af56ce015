#include "editing/NSAdvancedExtensionsTableView.h"

NSAdvancedExtensionsTableView::NSAdvancedExtensionsTableView(QWidget *parent)
    : NSEditableTableView(parent)
{
    setEditableModel(&m_model);
}

void NSAdvancedExtensionsTableView::reloadExtensionsWithNewValue(const QVariantList &list)
{
    clearSelection();
    m_model.setExtensions(list);
}
