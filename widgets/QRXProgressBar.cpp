#include "widgets/QRXProgressBar.h"

#include <QPainter>
#include <QPainterPath>

QRXProgressBar::QRXProgressBar(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void QRXProgressBar::setMinValue(quint64 minValue)
{
    m_minValue = minValue;
    update();
}

void QRXProgressBar::setValue(quint64 value)
{
    m_value = value;
    update();
}

void QRXProgressBar::setMaxValue(quint64 maxValue)
{
    m_maxValue = maxValue;
    update();
}

void QRXProgressBar::setIndeterminate(bool indeterminate)
{
    m_indeterminate = indeterminate;
    update();
}

int QRXProgressBar::filledWidth() const
{
    const int x1 = width();
    if (m_value <= m_minValue && !m_indeterminate)
        return 0;
    if (m_indeterminate || m_value >= m_maxValue)
        return x1;
    // Here minValue < value < maxValue, so the span is never zero; the product
    // is taken wide enough for any 64-bit values.
    const unsigned __int128 done = static_cast<unsigned __int128>(x1 > 0 ? x1 : 0) * (m_value - m_minValue);
    return static_cast<int>(done / (m_maxValue - m_minValue));
}

void QRXProgressBar::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (m_value <= m_minValue && !m_indeterminate)
        return;
    const int x0 = 0;
    const int y0 = 0;
    const int x1 = width();
    const int y1 = height();
    QPainter painter(this);
    painter.fillRect(QRect(x0, y0, x1 - x0, y1 - y0), m_backgroundColor);

    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(x0, y0, x1 - x0, y1 - y0), 4.0, 4.0);
    painter.fillPath(rounded, m_fillColor);

    const int x = filledWidth();
    if (x < x1) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillRect(QRect(x, y0, x1 - x, y1 - y0), m_backgroundColor);
    }
}
