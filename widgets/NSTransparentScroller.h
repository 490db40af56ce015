#pragma once

#include <QScrollBar>

// Scroller styles, by the numbers the platform gives them.
enum NSScrollerStyle : int { NSScrollerStyleLegacy = 0, NSScrollerStyleOverlay = 1 };

// A scroll bar that draws only its knob, over whatever lies behind it.
class NSTransparentScroller : public QScrollBar
{
    Q_OBJECT

public:
    explicit NSTransparentScroller(QWidget *parent = nullptr);
    explicit NSTransparentScroller(Qt::Orientation orientation, QWidget *parent = nullptr);

    NSScrollerStyle scrollerStyle() const { return NSScrollerStyleOverlay; }

protected:
    void paintEvent(QPaintEvent *event) override;
};
