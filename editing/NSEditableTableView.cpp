#include "editing/NSEditableTableView.h"

#include "editing/NSEditableTableModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>

NSEditableTableView::NSEditableTableView(QWidget *parent)
    : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
}

void NSEditableTableView::setEditableModel(NSEditableTableModel *model)
{
    m_model = model;
    setModel(model);
}

QList<int> NSEditableTableView::selectedRowList() const
{
    QList<int> rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex &index : selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

int NSEditableTableView::selectedRow() const
{
    const QList<int> rows = selectedRowList();
    return rows.isEmpty() ? -1 : rows.first();
}

void NSEditableTableView::selectOnlyRow(int row)
{
    if (!selectionModel())
        return;
    selectionModel()->clearSelection();
    if (row >= 0 && m_model && row < m_model->rowCount())
        selectionModel()->select(m_model->index(row, 0),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void NSEditableTableView::addItem()
{
    if (m_model && m_model->canAddRows())
        m_model->addItemAfterRow(selectedRow());
}

void NSEditableTableView::removeItem()
{
    const QList<int> rows = selectedRowList();
    if (!m_model || rows.isEmpty())
        return;
    m_model->removeItemsAtRows(rows);
    selectOnlyRow(rows.first() - 1);
}

void NSEditableTableView::keyPressEvent(QKeyEvent *event)
{
    const bool command = event->modifiers() & Qt::ControlModifier;
    if (event->key() == Qt::Key_Delete && !command) {
        if (!isEditingCell() && !selectedRowList().isEmpty()) {
            removeItem();
            return;
        }
        if (selectedRowList().isEmpty())
            QApplication::beep();
    } else if (command && event->key() == Qt::Key_Equal) {
        if (m_model && m_model->canAddRows()) {
            addItem();
            return;
        }
    } else if (command && event->key() == Qt::Key_Minus) {
        removeItem();
        return;
    }
    QTableView::keyPressEvent(event);
}
