#pragma once

#include <QColor>
#include <QFrame>

// A box drawn as a filled rounded rectangle (radius 10) in its fill colour,
// with no border and no title; what lies behind shows at the corners.
class NSColoredBox : public QFrame
{
    Q_OBJECT

public:
    explicit NSColoredBox(QWidget *parent = nullptr);

    // Not set (invalid): nothing is drawn.
    QColor fillColor() const { return m_fillColor; }
    void setFillColor(const QColor &fillColor);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fillColor;
};
