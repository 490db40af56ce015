#pragma once

#include <QImage>
#include <QString>

// Image helpers shared by the port model, the catalogue client and the icon
// tools. They work on QImage, so any thread may call them.
class NSImageOthers
{
public:
    // The image as PNG in standard Base64, squeezed by optipng when asked (and
    // when optipng is installed); empty for an image that can't be encoded.
    static QString base64EncodedStringOptimizingImage(const QImage &image, bool optimize);
};
