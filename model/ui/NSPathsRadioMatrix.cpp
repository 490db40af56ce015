#include "model/ui/NSPathsRadioMatrix.h"

NSPathsRadioMatrix::NSPathsRadioMatrix(QWidget *parent)
    : NSRadioButtonsMatrix(parent)
{
}

double NSPathsRadioMatrix::checkBoxMinWidth() const
{
    return widthFittingWidestTitle(m_possiblePaths);
}
