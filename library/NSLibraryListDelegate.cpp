#include "library/NSLibraryListDelegate.h"

#include <QPainter>

namespace {

constexpr int kRowPadding = 3;
constexpr int kTextIndent = 6;

} // namespace

QSize NSLibraryListDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QSize size = QStyledItemDelegate::sizeHint(option, index);
    return QSize(size.width() + kTextIndent, size.height() + 2 * kRowPadding);
}

void NSLibraryListDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem shifted = option;
    shifted.rect.adjust(kTextIndent, 0, 0, 0);
    // The row's colour stays its own when selected: it tells what the entry is.
    const QVariant colour = index.data(Qt::ForegroundRole);
    if (colour.canConvert<QColor>())
        shifted.palette.setColor(QPalette::HighlightedText, colour.value<QColor>());
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, option.palette.color(QPalette::Active, QPalette::Highlight).darker(140));
    shifted.state &= ~QStyle::State_Selected;
    QStyledItemDelegate::paint(painter, shifted, index);
}
