#include "platform/NSImageOthers.h"

#include "platform/DispatchQueue.h"
#include "platform/NSImageBase64.h"
#include "platform/RegisteredHook.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

namespace {

std::atomic<double> cachedScreenScale{0.0};

std::mutex genericIconMutex;
QImage genericIcon;
RegisteredHook<QImage(int side)> fallbackIconSource{"NSImageOthers::setGenericIconFallback"};

double readScreenScale()
{
    const QScreen *screen = qobject_cast<QGuiApplication *>(QCoreApplication::instance())
        ? QGuiApplication::primaryScreen()
        : nullptr;
    const double scale = screen ? screen->devicePixelRatio() : 1.0;
    return scale > 0.0 ? scale : 1.0;
}

// Main thread only: icons come from the icon theme, else from the window layer's style.
QImage makeGenericIcon()
{
    constexpr int side = 512;
    const QIcon icon = QIcon::fromTheme(QStringLiteral("application-x-executable"));
    if (!icon.isNull())
        return icon.pixmap(QSize(side, side)).toImage();
    const auto fallback = fallbackIconSource.get();
    return fallback ? (*fallback)(side) : QImage();
}

} // namespace

double NSImageOthers::mainScreenScale()
{
    if (DispatchQueue::isMainThread()) {
        const double scale = readScreenScale();
        cachedScreenScale.store(scale);
        return scale;
    }
    const double cached = cachedScreenScale.load();
    // Never read on the main thread yet: the screen list is only read here.
    return cached > 0.0 ? cached : readScreenScale();
}

NSImageOthers::FramedImage NSImageOthers::imageByFramingImageResizing(const QImage &image, bool resizing)
{
    return imageByFramingImageResizing(image, resizing, 512);
}

NSImageOthers::FramedImage NSImageOthers::imageByFramingImageResizing(const QImage &image, bool resizing, int size)
{
    return imageByFramingImageResizing(image, resizing, size, mainScreenScale());
}

NSImageOthers::FramedImage NSImageOthers::imageByFramingImageResizing(const QImage &image, bool resizing, int size,
                                                                      double scale)
{
    if (!(scale > 0.0))
        scale = 1.0;
    const int side = std::max(1, int(size / scale));
    const QSizeF points = image.isNull() ? QSizeF() : image.deviceIndependentSize();
    const double W = std::max(1.0, points.width());
    const double H = std::max(1.0, points.height());

    FramedImage framed;
    framed.image = image;
    // The arithmetic of a bottom-up image space, turned top-down at the end.
    QRectF alignment;
    if (W > H) {
        framed.size = QSizeF(side, side * H / W);
        alignment = QRectF(0.0, framed.size.height() / 2.0 - side / 2, framed.size.width(), side);
    } else if (H > W) {
        framed.size = QSizeF(side * W / H, side);
        alignment = QRectF(framed.size.width() / 2.0 - side / 2, 0.0, side, framed.size.height());
    } else {
        framed.size = QSizeF(side, side);
        alignment = QRectF(QPointF(0.0, 0.0), framed.size);
    }
    framed.alignmentRect = QRectF(alignment.x(), framed.size.height() - alignment.y() - alignment.height(),
                                  alignment.width(), alignment.height());
    if (!framed.image.isNull())
        framed.image.setDevicePixelRatio(framed.image.width() / framed.size.width());

    if (!resizing)
        return framed;

    const int pixels = std::max(1, int(std::lround(side * scale)));
    QImage square(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::transparent);
    square.setDevicePixelRatio(double(pixels) / side);
    if (!framed.image.isNull()) {
        // The alignment rectangle becomes the new square.
        const QRectF &from = framed.alignmentRect;
        const double sx = side / from.width();
        const double sy = side / from.height();
        const QRectF target(-from.x() * sx, -from.y() * sy, framed.size.width() * sx, framed.size.height() * sy);
        QPainter painter(&square);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        QImage source = framed.image;
        source.setDevicePixelRatio(1.0);
        painter.drawImage(target, source, QRectF(source.rect()));
    }
    FramedImage result;
    result.image = square;
    result.size = QSizeF(side, side);
    result.alignmentRect = QRectF(0.0, 0.0, side, side);
    return result;
}

QImage NSImageOthers::circularImageWithSize(const QImage &image, const QSize &size, const QColor &backgroundColor,
                                            bool cuttingImage)
{
    if (size.isEmpty())
        return {};
    // The icon circle of a 512 x 512 icon: (36, 35) from the bottom-left.
    const QRectF circle(36.0, size.height() - 35.0 - 440.0, 440.0, 440.0);
    QPainterPath oval;
    oval.setFillRule(Qt::OddEvenFill);
    oval.addEllipse(circle);

    QImage result(size, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (backgroundColor.isValid())
        painter.fillPath(oval, backgroundColor);

    if (!image.isNull()) {
        // The picture goes on a layer of its own that the circle then cuts, so
        // that the circle's edge stays smooth.
        QImage layer(size, QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        QPainter layerPainter(&layer);
        layerPainter.setRenderHint(QPainter::Antialiasing);
        layerPainter.setRenderHint(QPainter::SmoothPixmapTransform);
        QImage source = image;
        source.setDevicePixelRatio(1.0);
        if (cuttingImage) {
            layerPainter.drawImage(circle, source, QRectF(source.rect()));
        } else {
            // The picture taken as 512 x 512; its part under the circle.
            const double sx = source.width() / 512.0;
            const double sy = source.height() / 512.0;
            const QRectF part(36.0 * sx, (512.0 - 35.0 - 440.0) * sy, 440.0 * sx, 440.0 * sy);
            layerPainter.drawImage(circle, source, part);
        }
        layerPainter.end();
        // A composition mode acts only where the path paints: the corners of
        // the circle's square are cleared by masking with the whole layer.
        QImage mask(size, QImage::Format_ARGB32_Premultiplied);
        mask.fill(Qt::transparent);
        {
            QPainter maskPainter(&mask);
            maskPainter.setRenderHint(QPainter::Antialiasing);
            maskPainter.fillPath(oval, Qt::black);
        }
        QPainter cutter(&layer);
        cutter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        cutter.drawImage(QPointF(0.0, 0.0), mask);
        cutter.end();
        painter.drawImage(QPointF(0.0, 0.0), layer);
    }
    return result;
}

QImage NSImageOthers::applicationGenericIcon()
{
    {
        std::lock_guard lock(genericIconMutex);
        if (!genericIcon.isNull())
            return genericIcon;
    }
    if (!DispatchQueue::isMainThread()) {
        // Made on the main thread; the lock is not held meanwhile, so the main
        // thread can take it.
        DispatchQueue::runThreadSafeBlock([] { applicationGenericIcon(); });
        std::lock_guard lock(genericIconMutex);
        return genericIcon;
    }
    std::lock_guard lock(genericIconMutex);
    if (genericIcon.isNull())
        genericIcon = makeGenericIcon();
    return genericIcon;
}

QString NSImageOthers::base64EncodedStringOptimizingImage(const QImage &image, bool optimize)
{
    return NSImageBase64::base64EncodedStringOptimizingImage(image, optimize);
}

void NSImageOthers::setGenericIconFallback(std::function<QImage(int side)> source)
{
    fallbackIconSource.set(std::move(source));
}
