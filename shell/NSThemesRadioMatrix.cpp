#include "shell/NSThemesRadioMatrix.h"

#include "shell/MGThemeResources.h"

NSThemesRadioMatrix::NSThemesRadioMatrix(QWidget *parent)
    : NSRadioButtonsMatrix(parent)
{
}

QStringList NSThemesRadioMatrix::checkBoxesItems() const
{
    return MGThemeResources::themesList();
}

double NSThemesRadioMatrix::checkBoxMinWidth() const
{
    return widthFittingWidestTitle(checkBoxesItems());
}

std::optional<int> NSThemesRadioMatrix::radioButtonSelectedItemOnStart() const
{
    // The buttons follow the sorted list, so the index is the list's.
    QStringList themes = checkBoxesItems();
    const qsizetype index = themes.indexOf(MGThemeResources::activeTheme());
    if (index < 0)
        return std::nullopt;
    return int(index);
}
