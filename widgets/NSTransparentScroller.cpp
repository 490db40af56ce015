#include "widgets/NSTransparentScroller.h"

#include <QPainter>
#include <QStyleOptionSlider>

NSTransparentScroller::NSTransparentScroller(QWidget *parent)
    : NSTransparentScroller(Qt::Vertical, parent)
{
}

NSTransparentScroller::NSTransparentScroller(Qt::Orientation orientation, QWidget *parent)
    : QScrollBar(orientation, parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAutoFillBackground(false);
}

void NSTransparentScroller::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_ScrollBarSlider;
    style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, this);
}
