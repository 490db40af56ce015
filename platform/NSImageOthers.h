#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <functional>

// Image helpers shared by the port model, the catalogue client and the icon
// tools. They work on QImage, so any thread may call them.
class NSImageOthers
{
public:
    // An image fitted into a square: its size in points (the pixels' logical
    // size, through the device pixel ratio) and the square it sits centred in,
    // in points from its top-left corner.
    struct FramedImage
    {
        QImage image;
        QSizeF size;
        QRectF alignmentRect;
    };

    // imageByFramingImageResizing(image, resizing, 512).
    static FramedImage imageByFramingImageResizing(const QImage &image, bool resizing);
    // Fits the image into a square of `size` pixels, which is size / scale
    // points: the longer side becomes the square's side, the shorter follows in
    // proportion, and the alignment rectangle becomes the square around it.
    // Without `resizing` the pixels are kept and only the size and alignment
    // change; with it, the answer is a new square image (size pixels a side)
    // with the picture drawn centred. A null image counts as 1 x 1.
    static FramedImage imageByFramingImageResizing(const QImage &image, bool resizing, int size);
    static FramedImage imageByFramingImageResizing(const QImage &image, bool resizing, int size, double scale);

    // A new image of the given size: a circle at (36, 37) from the top-left,
    // 440 x 440 (the icon circle of a 512 x 512 icon), filled with the colour,
    // and the picture clipped to it. Cutting, the whole picture is shrunk into
    // the circle; not cutting, the picture is taken as 512 x 512 and keeps its
    // scale, losing what lies outside the circle.
    static QImage circularImageWithSize(const QImage &image, const QSize &size, const QColor &backgroundColor,
                                        bool cuttingImage);

    // The platform's icon for an application, made once and kept.
    static QImage applicationGenericIcon();
    // Where the generic icon comes from when the icon theme has none: the
    // window layer's style, registered at start.
    static void setGenericIconFallback(std::function<QImage(int side)> source);

    // The main screen's backing scale (1 on a standard screen, 2 on a
    // double-density one), as last read on the main thread.
    static double mainScreenScale();

    // The image as PNG in standard Base64; kept here for its callers, the
    // work is NSImageBase64's.
    static QString base64EncodedStringOptimizingImage(const QImage &image, bool optimize);
};
