#include "publishing/NSSourcesMatrix.h"

NSSourcesMatrix::NSSourcesMatrix(QWidget *parent)
    : NSButtonsMatrix(parent)
{
}
