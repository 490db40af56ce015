#pragma once

#include <QAbstractTableModel>
#include <QList>

// A description table whose rows the user adds and removes with the shared
// keys of NSEditableTableView. Each table decides where a new row goes and
// which rows may never be removed.
class NSEditableTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Whether Ctrl+= adds a row to this table at all.
    virtual bool canAddRows() const { return true; }
    // Adds a row after `selectedRow` (-1 when none is selected) as the table
    // places new rows; the row it landed in, -1 when nothing was added.
    virtual int addItemAfterRow(int selectedRow) = 0;
    // Removes the rows that may go among `rows` (ascending).
    virtual void removeItemsAtRows(const QList<int> &rows) = 0;
};
