#pragma once

#include <QColor>
#include <QVariantMap>

#include <functional>

class QWidget;

// Text colours that read on a theme's pictures. The window and the library's
// shelves are drawn with the theme's pictures, whose tone the theme's
// background colour gives; a text drawn straight on them takes its colour
// from there rather than from the desktop's palette.
class ThemeTextColors
{
public:
    // The contrast of two colours as the web's accessibility guidelines
    // measure it, from 1 (the same) to 21 (black and white).
    static double contrastRatio(const QColor &first, const QColor &second);
    // Near white on a dark background, near black on a light one.
    static QColor readableOn(const QColor &background);
    // The wanted colour where it stands out from the background enough to be
    // read (3:1, the guidelines' least for large text), else readableOn().
    static QColor legibleOn(const QColor &wanted, const QColor &background);

    // The theme's background colour, or the built-in one when it has none.
    static QColor themeBackground(const QVariantMap &themeProperties);
    // The colour of the texts drawn straight on the theme's window picture.
    static QColor textOverThemePicture(const QVariantMap &themeProperties);

    // Gives the widget's texts that colour now and again at every
    // "UpdateThemeComponents", for as long as the widget lives.
    static void keepReadableOverThemePicture(QWidget *widget, const std::function<QVariantMap()> &themeProperties);
};
