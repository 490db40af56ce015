#pragma once

#include <QImage>
#include <QString>

// Images as the Base64 PNG text that port descriptions store as icons. Any
// thread may call it.
class NSImageBase64
{
public:
    // The image as PNG in standard Base64, squeezed by optipng when asked (and
    // when optipng is installed); empty for an image that can't be encoded.
    static QString base64EncodedStringOptimizingImage(const QImage &image, bool optimize);
};
