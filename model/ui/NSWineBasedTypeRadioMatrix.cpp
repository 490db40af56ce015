#include "model/ui/NSWineBasedTypeRadioMatrix.h"

#include "model/NSWineskinEngine.h"

NSWineBasedTypeRadioMatrix::NSWineBasedTypeRadioMatrix(QWidget *parent)
    : NSRadioButtonsMatrix(parent)
{
}

QStringList NSWineBasedTypeRadioMatrix::checkBoxesItems() const
{
    // Product names, not translated; sorted they keep this order.
    return {QStringLiteral("CrossOver"), QStringLiteral("CrossOver Games"), QStringLiteral("Wine"),
            QStringLiteral("Wine Staging")};
}

double NSWineBasedTypeRadioMatrix::checkBoxMinWidth() const
{
    return widthFittingWidestTitle(checkBoxesItems());
}

int NSWineBasedTypeRadioMatrix::engineTypeForItem(std::optional<int> item)
{
    switch (item.value_or(WineItem)) {
    case CrossOverItem:
        return EngineTypeCrossOver;
    case CrossOverGamesItem:
        return EngineTypeCrossOverGames;
    case WineStagingItem:
        return EngineTypeWineStaging;
    default:
        return EngineTypeWine;
    }
}
