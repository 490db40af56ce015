#include "widgets/ThemeTextColors.h"

#include "widgets/NSColorHex.h"
#include "widgets/ThemeColorKeys.h"
#include "platform/NSNotificationCenter.h"
#include "platform/NotificationNames.h"

#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kLeastReadableContrast = 3.0;

double relativeLuminance(const QColor &color)
{
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = color.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

} // namespace

double ThemeTextColors::contrastRatio(const QColor &first, const QColor &second)
{
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor ThemeTextColors::readableOn(const QColor &background)
{
    const QColor light(240, 244, 248);
    const QColor dark(20, 20, 20);
    return contrastRatio(light, background) >= contrastRatio(dark, background) ? light : dark;
}

QColor ThemeTextColors::legibleOn(const QColor &wanted, const QColor &background)
{
    if (wanted.isValid() && contrastRatio(wanted, background) >= kLeastReadableContrast)
        return wanted;
    return readableOn(background);
}

QColor ThemeTextColors::themeBackground(const QVariantMap &themeProperties)
{
    const QColor color = NSColorHex::colorFromValue(themeProperties.value(ThemeColorKeys::backgroundColorKey));
    return color.isValid() ? color : QColor(10, 24, 33);
}

QColor ThemeTextColors::textOverThemePicture(const QVariantMap &themeProperties)
{
    return readableOn(themeBackground(themeProperties));
}

void ThemeTextColors::keepReadableOverThemePicture(QWidget *widget, const std::function<QVariantMap()> &themeProperties)
{
    const auto apply = [widget, themeProperties] {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText, textOverThemePicture(themeProperties ? themeProperties() : QVariantMap()));
        widget->setPalette(palette);
    };
    apply();
    NSNotificationCenter::defaultCenter()->addObserver(UpdateThemeComponents, widget, [apply](const QVariant &) { apply(); });
}
