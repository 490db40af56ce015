#include "platform/QRXFonts.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {

double logicalDotsPerInch()
{
    const QScreen *screen = qobject_cast<QGuiApplication *>(QCoreApplication::instance())
        ? QGuiApplication::primaryScreen()
        : nullptr;
    const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    return dpi > 0.0 ? dpi : 96.0;
}

// Narrower than half its width a text is no longer read at a glance.
constexpr int MinimumStretch = 50;

double widthOf(const QFont &font, const QString &text)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

} // namespace

QFont QRXFonts::systemFontOfSize(double points, bool bold)
{
    QFont font = QGuiApplication::font();
    // Qt's points follow the screen's dots per inch; ours are pixels.
    font.setPointSizeF(points * 72.0 / logicalDotsPerInch());
    font.setBold(bold);
    return font;
}

bool QRXFonts::adjustExpansionToFitWidth(QFont &font, const QString &text, double width)
{
    if (text.isEmpty() || width <= 0.0)
        return false;
    const double natural = widthOf(font, text);
    if (natural <= width)
        return false;
    const double ratio = width / natural;

    // Hinting rounds every glyph, so the proportional guess may still be a
    // little wide: narrow it step by step from there.
    QFont condensed = font;
    const int unstretched = font.stretch() == QFont::AnyStretch ? int(QFont::Unstretched) : font.stretch();
    int stretch = std::max(MinimumStretch, int(std::floor(unstretched * ratio)));
    condensed.setStretch(stretch);
    while (widthOf(condensed, text) > width && stretch > MinimumStretch) {
        stretch = std::max(MinimumStretch, stretch - 2);
        condensed.setStretch(stretch);
    }
    if (widthOf(condensed, text) > width) {
        // The font engine could not stretch enough: a smaller size instead.
        condensed = font;
        const bool inPoints = font.pointSizeF() > 0.0;
        double size = (inPoints ? font.pointSizeF() : double(font.pixelSize())) * ratio;
        for (int step = 0; step < 40 && size >= 1.0; ++step, size *= 0.97) {
            if (inPoints)
                condensed.setPointSizeF(size);
            else
                condensed.setPixelSize(std::max(1, int(size)));
            if (widthOf(condensed, text) <= width)
                break;
        }
    }
    font = condensed;
    return true;
}
