#pragma once

#include "editing/NSEditableTableModel.h"

#include <QVariantList>

// The files an installation downloads besides the game: where each comes
// from, where it goes (or that it is run instead) and whether it comes
// before or after the Windows installer. "Before" rows stand first.
class NSWSIExtraFilesTableModel : public NSEditableTableModel
{
    Q_OBJECT
public:
    enum Column { OriginColumn = 0, DestinyColumn = 1, OrderColumn = 2 };

    using NSEditableTableModel::NSEditableTableModel;

    const QVariantList &array() const { return m_files; }
    void setArray(const QVariantList &files);
    QVariantList beforeArray() const;
    QVariantList afterArray() const;
    void reorderTable();
    // Turns the row's autorun on or off.
    void setAutorunOnOffForFileAtRow(int row);
    void setDestinyAtRow(int row, const QString &destiny);
    // Whether the destination of the row may be changed: only when its
    // autorun is a flag that is off.
    bool canEditDestinyAtRow(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    // New rows always go at the end, whatever is selected.
    int addItemAfterRow(int selectedRow) override;
    void removeItemsAtRows(const QList<int> &rows) override;

private:
    QVariantList filesWithOrder(const QString &order) const;

    QVariantList m_files;
};
