#pragma once

#include <QColor>
#include <QString>

class QVariant;

// Colours as the hexadecimal texts that themes store: "RRGGBB", or "RRGGBBAA"
// with an alpha; a leading "#" is allowed, any case.
class NSColorHex
{
public:
    // An invalid colour for a text that is no such colour.
    static QColor colorWithHexColorString(const QString &text);
    // Six upper-case digits; the alpha is dropped.
    static QString hexColorString(const QColor &color);
    // A colour value of a theme dictionary: a hexadecimal text or a colour.
    static QColor colorFromValue(const QVariant &value);
};
