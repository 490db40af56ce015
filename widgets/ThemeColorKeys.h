#pragma once

#include <QString>

// Colour keys of a theme's "themeProperties.plist", each a hexadecimal colour
// text. The themed widgets read them; the theme resources own the files.
struct ThemeColorKeys
{
    static inline const QString gridTextColorKey = QStringLiteral("Grid text color");
    static inline const QString bigButtonTextColorKey = QStringLiteral("Big button text color");
    static inline const QString smallButtonTextColorKey = QStringLiteral("Small button text color");
    static inline const QString backgroundColorKey = QStringLiteral("Background color");
    static inline const QString progressBarColorKey = QStringLiteral("Progress bar color");
};
