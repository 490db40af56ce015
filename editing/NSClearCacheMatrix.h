#pragma once

#include "widgets/NSButtonsMatrix.h"

#include <QStringList>

// The check boxes of the cache cleaner's alert: one per cache, none ticked.
class NSClearCacheMatrix : public NSButtonsMatrix
{
    Q_OBJECT

public:
    explicit NSClearCacheMatrix(QWidget *parent = nullptr);

    QStringList checkBoxesItems() const override;
    double checkBoxMinWidth() const override { return 200.0; }
    double checkBoxHeight() const override { return 20.0; }
};
