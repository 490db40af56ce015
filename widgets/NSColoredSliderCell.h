#pragma once

#include <QSlider>

class QPainter;

// A horizontal slider with a thin flat bar: a light grey track and a dark grey
// part up to the value; the knob is the style's. A vertical one is the style's.
class NSColoredSliderCell : public QSlider
{
    Q_OBJECT

public:
    explicit NSColoredSliderCell(QWidget *parent = nullptr);
    explicit NSColoredSliderCell(Qt::Orientation orientation, QWidget *parent = nullptr);

    // Draws the bar into the rectangle: the track from its origin across its
    // width, 5 points high, and the filled part over it.
    void drawBarInside(QPainter *painter, const QRectF &rect) const;
    // The filled part's width: the value's share of the slider's width less
    // the 8 points that the knob's ends take.
    double filledBarWidth() const;

    static QColor trackColor();
    static QColor filledColor();

protected:
    void paintEvent(QPaintEvent *event) override;
};
