#pragma once

#include <QColor>
#include <QWidget>

// A flat progress bar: a track and a filled part with rounded left corners, in
// colours its owner gives. It has no animation; an indeterminate bar is full.
class QRXProgressBar : public QWidget
{
    Q_OBJECT

public:
    explicit QRXProgressBar(QWidget *parent = nullptr);

    quint64 minValue() const { return m_minValue; }
    void setMinValue(quint64 minValue);
    quint64 value() const { return m_value; }
    void setValue(quint64 value);
    quint64 maxValue() const { return m_maxValue; }
    void setMaxValue(quint64 maxValue);
    bool indeterminate() const { return m_indeterminate; }
    void setIndeterminate(bool indeterminate);

    // Setting a colour doesn't redraw: the owner asks for that.
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color) { m_backgroundColor = color; }
    QColor fillColor() const { return m_fillColor; }
    void setFillColor(const QColor &color) { m_fillColor = color; }

    // Where the filled part ends, in whole points from the left; the full
    // width when the bar is drawn full, 0 when it draws nothing.
    int filledWidth() const;

    QSize sizeHint() const override { return QSize(200, 12); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    quint64 m_minValue = 0;
    quint64 m_value = 0;
    quint64 m_maxValue = 100;
    bool m_indeterminate = false;
    QColor m_backgroundColor = QColor(0, 0, 0);
    QColor m_fillColor = QColor(Qt::cyan);
};
