#pragma once

#include <QList>
#include <QTableView>

class NSEditableTableModel;

// The keys every editable description table shares: Delete removes the
// selected rows unless a cell is being edited (a beep without a selection),
// Ctrl+= adds a row where the table's model puts it, Ctrl+- removes. After a
// removal the row above the first removed one is selected.
class NSEditableTableView : public QTableView
{
    Q_OBJECT
public:
    explicit NSEditableTableView(QWidget *parent = nullptr);

    void setEditableModel(NSEditableTableModel *model);
    NSEditableTableModel *editableModel() const { return m_model; }

    // The selected rows, ascending.
    QList<int> selectedRowList() const;
    // The first selected row, -1 when none.
    int selectedRow() const;
    void selectOnlyRow(int row);
    bool isEditingCell() const { return state() == QAbstractItemView::EditingState; }

    virtual void addItem();
    virtual void removeItem();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    NSEditableTableModel *m_model = nullptr;
};
