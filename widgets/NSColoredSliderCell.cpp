#include "widgets/NSColoredSliderCell.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionSlider>

#include <algorithm>

NSColoredSliderCell::NSColoredSliderCell(QWidget *parent)
    : NSColoredSliderCell(Qt::Horizontal, parent)
{
}

NSColoredSliderCell::NSColoredSliderCell(Qt::Orientation orientation, QWidget *parent)
    : QSlider(orientation, parent)
{
}

QColor NSColoredSliderCell::trackColor()
{
    return QColor::fromRgbF(0.7f, 0.7f, 0.7f);
}

QColor NSColoredSliderCell::filledColor()
{
    return QColor::fromRgbF(0.3f, 0.3f, 0.3f);
}

double NSColoredSliderCell::filledBarWidth() const
{
    const double span = double(maximum()) - double(minimum());
    // A slider with no range has nothing to fill.
    const double fraction = span > 0.0 ? (double(value()) - double(minimum())) / span : 0.0;
    return std::max(0.0, fraction * (width() - 8.0));
}

void NSColoredSliderCell::drawBarInside(QPainter *painter, const QRectF &rect) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    QPainterPath track;
    track.addRoundedRect(QRectF(rect.x(), rect.y(), rect.width(), 5.0), 2.5, 2.5);
    painter->fillPath(track, trackColor());
    const double filled = filledBarWidth();
    if (filled > 0.0) {
        QPainterPath part;
        part.addRoundedRect(QRectF(rect.x(), rect.y(), filled, 5.0), 2.5, 2.5);
        painter->fillPath(part, filledColor());
    }
    painter->restore();
}

void NSColoredSliderCell::paintEvent(QPaintEvent *event)
{
    if (orientation() != Qt::Horizontal) {
        QSlider::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    drawBarInside(&painter, QRectF(groove.x(), groove.center().y() - 2.0, groove.width(), 5.0));
    option.subControls = QStyle::SC_SliderHandle;
    style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
}
