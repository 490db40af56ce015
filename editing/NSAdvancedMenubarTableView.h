#pragma once

#include "editing/NSEditableTableView.h"
#include "editing/NSAdvancedMenubarTableModel.h"

#include <QVariantList>

// The thin view of NSAdvancedMenubarTableModel in the advanced description window.
class NSAdvancedMenubarTableView : public NSEditableTableView
{
    Q_OBJECT
public:
    explicit NSAdvancedMenubarTableView(QWidget *parent = nullptr);

    // Clears the selection and shows a copy of the list.
    void reloadMenubarWithNewValue(const QVariantList &list);
    QVariantList menubarWithActualValue() const { return m_model.menubar(); }
    NSAdvancedMenubarTableModel &tableModel() { return m_model; }
    void setDefaultMenubarItems() { clearSelection(); m_model.setDefaultMenubarItems(); }
    void moveItemUp();
    void moveItemDown();
private:
    NSAdvancedMenubarTableModel m_model;
};
