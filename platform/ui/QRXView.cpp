#include "platform/ui/QRXView.h"

#include <QPainter>

QRXView::QRXView(QWidget *parent)
    : QWidget(parent)
{
}

void QRXView::setBackgroundImage(const QImage &image)
{
    m_backgroundImage = image;
    update();
}

void QRXView::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (m_backgroundImage.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), m_backgroundImage);
}
