#pragma once

#include "widgets/NSButtonsMatrix.h"

// The kinds of Wine an engine can be built from; "Wine" is on at start.
class NSWineBasedTypeRadioMatrix : public NSRadioButtonsMatrix
{
    Q_OBJECT

public:
    enum Item : int { CrossOverItem = 0, CrossOverGamesItem = 1, WineItem = 2, WineStagingItem = 3 };

    explicit NSWineBasedTypeRadioMatrix(QWidget *parent = nullptr);

    QStringList checkBoxesItems() const override;
    std::optional<int> radioButtonSelectedItemOnStart() const override { return WineItem; }
    double checkBoxMinWidth() const override;

    // The EngineType of a selected item; plain Wine without a selection.
    static int engineTypeForItem(std::optional<int> item);
};
