#include "platform/NSImageSuperImageClient.h"

bool NSImageSuperImageClient::isImageTransparentAtOneOfHorizontalLines(const QImage &image, const QList<int> &lines)
{
    if (image.isNull() || !image.hasAlphaChannel())
        return false;
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    const int width = pixels.width();
    for (const int y : lines) {
        if (y < 0 || y >= pixels.height())
            continue;
        const QRgb *row = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        int x = 0;
        while (x < width && qAlpha(row[x]) == 0)
            ++x;
        if (x == width)
            return true;
    }
    return false;
}
