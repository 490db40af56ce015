#pragma once

#include "editing/NSEditableTableView.h"
#include "editing/NSWSIExtraFilesTableModel.h"

// The extra files table of the description editor. With a known wrapper a
// destination is chosen from the wrapper's files rather than typed.
class NSWSIExtraFilesTable : public NSEditableTableView
{
    Q_OBJECT
public:
    explicit NSWSIExtraFilesTable(QWidget *parent = nullptr);

    NSWSIExtraFilesTableModel &tableModel() { return m_model; }
    QVariantList array() const { return m_model.array(); }
    void setArray(const QVariantList &files) { m_model.setArray(files); }
    QVariantList beforeArray() const { return m_model.beforeArray(); }
    QVariantList afterArray() const { return m_model.afterArray(); }
    const QString &portPath() const { return m_portPath; }
    void setPortPath(const QString &portPath) { m_portPath = portPath; }

    void setAutorunOnOffForFileAction() { m_model.setAutorunOnOffForFileAtRow(selectedRow()); }
    // Chooses the destination of the row inside the wrapper; false when the
    // panel was cancelled.
    bool chooseDestinyAtRow(int row);

    using NSEditableTableView::edit;

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;

private:
    NSWSIExtraFilesTableModel m_model;
    QString m_portPath;
};
