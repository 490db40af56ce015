#pragma once

#include <QImage>
#include <QList>

// The test that tells a damaged icon download: a picture with a fully
// transparent row. Any thread may call it.
class NSImageSuperImageClient
{
public:
    // YES when one of these rows exists in the image and every pixel of it is
    // fully transparent. Rows outside the image never count, so an empty image
    // answers NO.
    static bool isImageTransparentAtOneOfHorizontalLines(const QImage &image, const QList<int> &lines);
};
