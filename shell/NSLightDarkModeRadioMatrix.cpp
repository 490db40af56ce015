#include "shell/NSLightDarkModeRadioMatrix.h"

#include "platform/Localization.h"
#include "platform/NSNotificationCenter.h"
#include "platform/NotificationNames.h"
#include "platform/ui/QRXAppearance.h"
#include "platform/QRXComputerInformation.h"
#include "platform/UserDefaults.h"
#include "shell/MGThemeResources.h"

#include <QAbstractButton>

NSLightDarkModeRadioMatrix::NSLightDarkModeRadioMatrix(QWidget *parent)
    : NSRadioButtonsMatrix(parent)
{
}

QStringList NSLightDarkModeRadioMatrix::checkBoxesItems() const
{
    return {MGLocalized("Light mode"), MGLocalized("Dark mode"), MGLocalized("System mode")};
}

double NSLightDarkModeRadioMatrix::checkBoxMinWidth() const
{
    return widthFittingWidestTitle(checkBoxesItems());
}

std::optional<int> NSLightDarkModeRadioMatrix::radioButtonSelectedItemOnStart() const
{
    const QString mode = lightDarkMode();
    if (mode == lightMode)
        return 0;
    if (mode == darkMode)
        return 1;
    if (mode == systemMode)
        return 2;
    return QRXComputerInformation::isSystemAppearanceAvailable() ? 2 : 0;
}

QAbstractButton *NSLightDarkModeRadioMatrix::buttonAtRow(int row, int column, double width, int index)
{
    QAbstractButton *button = NSRadioButtonsMatrix::buttonAtRow(row, column, width, index);
    if (index == 1)
        button->setEnabled(QRXComputerInformation::isDarkAppearanceAvailable());
    else if (index == 2)
        button->setEnabled(QRXComputerInformation::isSystemAppearanceAvailable());
    return button;
}

void NSLightDarkModeRadioMatrix::unselectOtherButtons(QAbstractButton *sender)
{
    NSRadioButtonsMatrix::unselectOtherButtons(sender);
    static const QString modes[] = {lightMode, darkMode, systemMode};
    QString mode = defaultLightDarkMode();
    const std::optional<int> selected = selectedRadioButtonIndex();
    if (selected && *selected >= 0 && *selected < 3)
        mode = modes[*selected];
    UserDefaults::setObject(mode, MGThemeResources::lightDarkModeKey);
    UserDefaults::synchronize();
    NSNotificationCenter::defaultCenter()->postNotificationName(UpdateThemeComponents);
}

QString NSLightDarkModeRadioMatrix::defaultLightDarkMode()
{
    return QRXComputerInformation::isSystemAppearanceAvailable() ? systemMode : lightMode;
}

QString NSLightDarkModeRadioMatrix::lightDarkMode()
{
    return UserDefaults::stringForKey(MGThemeResources::lightDarkModeKey, defaultLightDarkMode());
}

QString NSLightDarkModeRadioMatrix::appearanceNameForMode(const QString &mode)
{
    if (mode == lightMode)
        return QRXAppearance::NSAppearanceNameAqua;
    if (mode == darkMode)
        return QRXComputerInformation::isSystemAppearanceAvailable() ? QRXAppearance::NSAppearanceNameDarkAqua
                                                                     : QRXAppearance::NSAppearanceNameVibrantDark;
    return {};
}

void NSLightDarkModeRadioMatrix::beginWithWindowAppearance()
{
    if (!QRXComputerInformation::isDarkAppearanceAvailable())
        return;
    QRXAppearance::setApplicationAppearance(appearanceNameForMode(lightDarkMode()));
}
