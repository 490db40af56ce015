#include "widgets/NSColoredBox.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

NSColoredBox::NSColoredBox(QWidget *parent)
    : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAutoFillBackground(false);
}

void NSColoredBox::setFillColor(const QColor &fillColor)
{
    m_fillColor = fillColor;
    update();
}

void NSColoredBox::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    if (!m_fillColor.isValid())
        return;
    // One point in from every side, on whole points, so that the antialiased
    // edge lands on the pixel grid the same way at every size.
    const QRectF inset = QRectF(rect()).adjusted(1.0, 1.0, -1.0, -1.0);
    const double left = std::floor(inset.left()) + 0.5;
    const double top = std::floor(inset.top()) + 0.5;
    const double right = std::ceil(inset.right()) + 0.5;
    const double bottom = std::ceil(inset.bottom()) + 0.5;
    const int x0 = int(left);
    const int y0 = int(top);
    const int x1 = int(right);
    const int y1 = int(bottom);
    if (x1 <= x0 || y1 <= y0)
        return;
    QPainterPath path;
    path.addRoundedRect(QRectF(x0, y0, x1 - x0, y1 - y0), 10.0, 10.0);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, m_fillColor);
}
