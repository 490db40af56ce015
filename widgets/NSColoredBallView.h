#pragma once

#include <QColor>
#include <QWidget>

// A filled ellipse, such as the coloured dot of a list of actions.
class NSColoredBallView : public QWidget
{
    Q_OBJECT

public:
    explicit NSColoredBallView(QWidget *parent = nullptr);

    // Not set (invalid): nothing is drawn.
    QColor fillColor() const { return m_fillColor; }
    void setFillColor(const QColor &fillColor);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fillColor;
};
