#pragma once

#include <QFont>
#include <QString>

// Fonts for interfaces laid out in points, where a point is one
// device-independent pixel whatever the screen's dots per inch.
class QRXFonts
{
public:
    // The system font at `points` interface points.
    static QFont systemFontOfSize(double points, bool bold = false);

    // Condenses `font` so that `text` fits in `width` points: first by
    // stretching it narrower, and where the font engine cannot stretch, by
    // making it smaller. Answers whether it changed the font; a text that
    // already fits leaves it as it was.
    static bool adjustExpansionToFitWidth(QFont &font, const QString &text, double width);
};
