#pragma once

#include <QStyledItemDelegate>

// Draws the classic list's rows: a name a row in the row's own colour, with
// room around it to read and to aim a drop between two rows.
class NSLibraryListDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
