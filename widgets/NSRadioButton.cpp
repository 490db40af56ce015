#include "widgets/NSRadioButton.h"

NSRadioButton::NSRadioButton(QWidget *parent)
    : QRadioButton(parent)
{
}

NSRadioButton::NSRadioButton(const QString &text, QWidget *parent)
    : QRadioButton(text, parent)
{
}

void NSRadioButton::nextCheckState()
{
    setChecked(true);
}
