#pragma once

#include "widgets/NSButtonsMatrix.h"

// The radio list of the themes, the active one on.
class NSThemesRadioMatrix : public NSRadioButtonsMatrix
{
    Q_OBJECT

public:
    explicit NSThemesRadioMatrix(QWidget *parent = nullptr);

    QStringList checkBoxesItems() const override;
    double checkBoxMinWidth() const override;
    std::optional<int> radioButtonSelectedItemOnStart() const override;
};
