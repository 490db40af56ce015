#pragma once

#include "editing/NSEditableTableView.h"
#include "editing/NSAdvancedDrivesTableModel.h"

#include <QVariantList>

// The thin view of NSAdvancedDrivesTableModel in the advanced description window.
class NSAdvancedDrivesTableView : public NSEditableTableView
{
    Q_OBJECT
public:
    explicit NSAdvancedDrivesTableView(QWidget *parent = nullptr);

    // Clears the selection and shows a copy of the list.
    void reloadDrivesWithNewValue(const QVariantList &list);
    QVariantList drivesWithActualValue() const { return m_model.drives(); }
    NSAdvancedDrivesTableModel &tableModel() { return m_model; }
    void setDefaultDrives() { clearSelection(); m_model.setDefaultDrives(); }
private:
    NSAdvancedDrivesTableModel m_model;
};
