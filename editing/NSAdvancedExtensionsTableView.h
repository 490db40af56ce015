#pragma once

#include "editing/NSEditableTableView.h"
#include "editing/NSAdvancedExtensionsTableModel.h"

#include <QVariantList>

// The thin view of NSAdvancedExtensionsTableModel in the advanced description window.
class NSAdvancedExtensionsTableView : public NSEditableTableView
{
    Q_OBJECT
public:
    explicit NSAdvancedExtensionsTableView(QWidget *parent = nullptr);

    // Clears the selection and shows a copy of the list.
    void reloadExtensionsWithNewValue(const QVariantList &list);
    QVariantList extensionsWithActualValue() const { return m_model.extensions(); }
    NSAdvancedExtensionsTableModel &tableModel() { return m_model; }
    void setDefaultExtensions() { clearSelection(); m_model.setDefaultExtensions(); }
private:
    NSAdvancedExtensionsTableModel m_model;
};
