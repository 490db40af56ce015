#pragma once

#include <QToolButton>

// A toolbar button of one fixed size, 80 x 25 points.
class NSToolbarItemMGButton : public QToolButton
{
    Q_OBJECT

public:
    explicit NSToolbarItemMGButton(QWidget *parent = nullptr);

    QSize minSize() const { return QSize(80, 25); }
    QSize maxSize() const { return QSize(80, 25); }
    QSize sizeHint() const override { return maxSize(); }
    QSize minimumSizeHint() const override { return minSize(); }
};
