#include "widgets/NSToolbarItemMGButton.h"

NSToolbarItemMGButton::NSToolbarItemMGButton(QWidget *parent)
    : QToolButton(parent)
{
    setMinimumSize(minSize());
    setMaximumSize(maxSize());
}
