#include "widgets/NSColoredBallView.h"

#include <QPainter>
#include <QPainterPath>

NSColoredBallView::NSColoredBallView(QWidget *parent)
    : QWidget(parent)
{
}

void NSColoredBallView::setFillColor(const QColor &fillColor)
{
    m_fillColor = fillColor;
    update();
}

void NSColoredBallView::paintEvent(QPaintEvent *event)
{
    if (m_fillColor.isValid()) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath ellipse;
        ellipse.addEllipse(QRectF(rect()));
        painter.fillPath(ellipse, m_fillColor);
    }
    QWidget::paintEvent(event);
}
