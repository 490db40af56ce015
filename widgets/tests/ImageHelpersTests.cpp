#include "platform/NSImageBase64.h"
#include "platform/NSImageOthers.h"
#include "platform/NSImageSuperImageClient.h"

#include "platform/DispatchQueue.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QPainter>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

namespace {

QImage filled(int width, int height, const QColor &color)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// Every pixel tells where it is: red from x, green from y.
QImage positionImage(int side)
{
    QImage image(side, side, QImage::Format_ARGB32);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, qRgb(x * 256 / side, y * 256 / side, 128));
    return image;
}

bool near(QRgb a, QRgb b, int tolerance = 3)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance && std::abs(qAlpha(a) - qAlpha(b)) <= tolerance;
}

::testing::AssertionResult pixelNear(const QImage &image, int x, int y, QRgb expected, int tolerance = 3)
{
    const QRgb actual = image.pixel(x, y);
    if (near(actual, expected, tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << "," << y << ") is " << qPrintable(QColor::fromRgba(actual).name(QColor::HexArgb))
                                         << ", expected " << qPrintable(QColor::fromRgba(expected).name(QColor::HexArgb));
}

} // namespace

struct FramingCase
{
    const char *name;
    QSize pixels; // empty: a null image
    int size;
    double scale;
    QSizeF framedSize;
    QRectF alignmentRect;
};

class FramingTable : public testing::TestWithParam<FramingCase>
{
};

TEST_P(FramingTable, FitsTheImageIntoASquare)
{
    const FramingCase &c = GetParam();
    const QImage image = c.pixels.isEmpty() ? QImage() : filled(c.pixels.width(), c.pixels.height(), Qt::red);

    const NSImageOthers::FramedImage inPlace = NSImageOthers::imageByFramingImageResizing(image, false, c.size, c.scale);
    EXPECT_NEAR(inPlace.size.width(), c.framedSize.width(), 1e-9);
    EXPECT_NEAR(inPlace.size.height(), c.framedSize.height(), 1e-9);
    EXPECT_NEAR(inPlace.alignmentRect.x(), c.alignmentRect.x(), 1e-9);
    EXPECT_NEAR(inPlace.alignmentRect.y(), c.alignmentRect.y(), 1e-9);
    EXPECT_NEAR(inPlace.alignmentRect.width(), c.alignmentRect.width(), 1e-9);
    EXPECT_NEAR(inPlace.alignmentRect.height(), c.alignmentRect.height(), 1e-9);
    // Without redrawing, the pixels stay; the image now draws at the new size.
    EXPECT_EQ(inPlace.image.size(), image.size());
    if (!image.isNull()) {
        EXPECT_NEAR(inPlace.image.deviceIndependentSize().width(), c.framedSize.width(), 1e-6);
        EXPECT_NEAR(inPlace.image.deviceIndependentSize().height(), c.framedSize.height(), 1e-6);
    }

    const NSImageOthers::FramedImage square = NSImageOthers::imageByFramingImageResizing(image, true, c.size, c.scale);
    const double side = c.alignmentRect.width();
    EXPECT_EQ(square.size, QSizeF(side, side));
    EXPECT_EQ(square.alignmentRect, QRectF(0, 0, side, side));
    EXPECT_EQ(square.image.width(), square.image.height());
    EXPECT_NEAR(square.image.width(), side * c.scale, 1.0);
    EXPECT_DOUBLE_EQ(square.image.deviceIndependentSize().width(), side);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FramingTable,
    testing::Values(
        FramingCase{"WideImage", {600, 300}, 512, 1.0, {512, 256}, {0, -128, 512, 512}},
        FramingCase{"TallImage", {300, 600}, 512, 1.0, {256, 512}, {-128, 0, 512, 512}},
        FramingCase{"SquareIsOnlyResized", {200, 200}, 512, 1.0, {512, 512}, {0, 0, 512, 512}},
        FramingCase{"NullIsOneByOne", {}, 512, 1.0, {512, 512}, {0, 0, 512, 512}},
        FramingCase{"DoubleDensityScreen", {600, 300}, 512, 2.0, {256, 128}, {0, -64, 256, 256}},
        FramingCase{"ThinStrip", {1000, 10}, 512, 1.0, {512, 5.12}, {0, 2.56 - 256, 512, 512}},
        FramingCase{"SmallSquare", {3, 2}, 128, 1.0, {128, 128.0 * 2 / 3}, {0, 128.0 / 3 - 64, 128, 128}}),
    [](const testing::TestParamInfo<FramingCase> &info) { return std::string(info.param.name); });

TEST(ImageFraming, RedrawnWideImageFillsTheMiddleBand)
{
    const NSImageOthers::FramedImage framed =
        NSImageOthers::imageByFramingImageResizing(filled(600, 300, Qt::red), true, 512, 1.0);
    const QImage &image = framed.image;
    ASSERT_EQ(image.size(), QSize(512, 512));
    for (const int x : {0, 256, 511}) {
        EXPECT_EQ(qAlpha(image.pixel(x, 10)), 0);
        EXPECT_EQ(qAlpha(image.pixel(x, 126)), 0);
        EXPECT_TRUE(pixelNear(image, x, 130, qRgb(255, 0, 0)));
        EXPECT_TRUE(pixelNear(image, x, 256, qRgb(255, 0, 0)));
        EXPECT_TRUE(pixelNear(image, x, 381, qRgb(255, 0, 0)));
        EXPECT_EQ(qAlpha(image.pixel(x, 386)), 0);
        EXPECT_EQ(qAlpha(image.pixel(x, 500)), 0);
    }
}

TEST(ImageFraming, RedrawnTallImageFillsTheMiddleColumn)
{
    const QImage image =
        NSImageOthers::imageByFramingImageResizing(filled(300, 600, Qt::blue), true, 512, 1.0).image;
    EXPECT_EQ(qAlpha(image.pixel(100, 256)), 0);
    EXPECT_TRUE(pixelNear(image, 256, 256, qRgb(0, 0, 255)));
    EXPECT_TRUE(pixelNear(image, 130, 5, qRgb(0, 0, 255)));
    EXPECT_EQ(qAlpha(image.pixel(400, 256)), 0);
}

TEST(ImageFraming, RedrawnImageKeepsItsPictureAtDoubleDensity)
{
    // 512 pixels are 256 points on a double-density screen.
    const NSImageOthers::FramedImage framed =
        NSImageOthers::imageByFramingImageResizing(positionImage(64), true, 512, 2.0);
    ASSERT_EQ(framed.image.size(), QSize(512, 512));
    EXPECT_DOUBLE_EQ(framed.image.devicePixelRatio(), 2.0);
    // The picture's middle lands in the square's middle.
    EXPECT_TRUE(pixelNear(framed.image, 256, 256, positionImage(64).pixel(32, 32), 8));
}

TEST(ImageFraming, DefaultsToFiveHundredTwelvePixelsAtTheScreensScale)
{
    EXPECT_DOUBLE_EQ(NSImageOthers::mainScreenScale(), 1.0); // the offscreen screen
    const NSImageOthers::FramedImage framed = NSImageOthers::imageByFramingImageResizing(filled(40, 20, Qt::red), true);
    EXPECT_EQ(framed.image.size(), QSize(512, 512));
    EXPECT_EQ(framed.size, QSizeF(512, 512));
}

TEST(CircularImage, WithoutCuttingTheMiddleKeepsItsScale)
{
    const QImage source = positionImage(512);
    const QImage circle = NSImageOthers::circularImageWithSize(source, QSize(512, 512), Qt::white, false);
    ASSERT_EQ(circle.size(), QSize(512, 512));
    // Inside the circle each pixel is the picture's own pixel.
    for (const QPoint p : {QPoint(256, 257), QPoint(60, 257), QPoint(450, 257), QPoint(256, 60), QPoint(256, 450)})
        EXPECT_TRUE(pixelNear(circle, p.x(), p.y(), source.pixel(p))) << p.x() << "," << p.y();
    // Outside it nothing: the picture's corners are lost.
    // The corners of the circle's square are outside it too.
    for (const QPoint p : {QPoint(5, 5), QPoint(506, 5), QPoint(5, 506), QPoint(506, 506), QPoint(30, 257),
                           QPoint(60, 60), QPoint(452, 60), QPoint(60, 454), QPoint(452, 454)})
        EXPECT_EQ(qAlpha(circle.pixel(p)), 0) << p.x() << "," << p.y();
}

TEST(CircularImage, CuttingShrinksTheWholePictureIntoTheCircle)
{
    const QImage source = positionImage(512);
    const QImage circle = NSImageOthers::circularImageWithSize(source, QSize(512, 512), Qt::white, true);
    // The circle's leftmost inside point shows the picture's left edge.
    EXPECT_TRUE(pixelNear(circle, 40, 257, source.pixel(int((40 - 36) * 512.0 / 440), int((257 - 37) * 512.0 / 440)), 4));
    EXPECT_TRUE(pixelNear(circle, 256, 257, source.pixel(256, 256), 4));
    EXPECT_EQ(qAlpha(circle.pixel(5, 5)), 0);
    EXPECT_EQ(qAlpha(circle.pixel(60, 60)), 0);
}

TEST(CircularImage, TheBackgroundShowsThroughATransparentPicture)
{
    const QImage clear = filled(512, 512, Qt::transparent);
    for (const bool cutting : {false, true}) {
        const QImage circle = NSImageOthers::circularImageWithSize(clear, QSize(512, 512), QColor(200, 30, 60), cutting);
        EXPECT_TRUE(pixelNear(circle, 256, 257, qRgb(200, 30, 60), 0));
        EXPECT_TRUE(pixelNear(circle, 40, 257, qRgb(200, 30, 60), 0));
        EXPECT_EQ(qAlpha(circle.pixel(20, 20)), 0);
    }
    // A picture with a transparent middle shows the colour there only.
    QImage ring = filled(512, 512, Qt::green);
    {
        QPainter painter(&ring);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(QRect(206, 206, 100, 100), Qt::transparent);
    }
    const QImage circle = NSImageOthers::circularImageWithSize(ring, QSize(512, 512), Qt::black, false);
    EXPECT_TRUE(pixelNear(circle, 256, 256, qRgb(0, 0, 0), 0));
    EXPECT_TRUE(pixelNear(circle, 100, 256, qRgb(0, 255, 0), 0));
}

TEST(CircularImage, ThePictureIsTakenAsFiveHundredTwelveWhateverItsSize)
{
    const QImage big = positionImage(1024);
    const QImage circle = NSImageOthers::circularImageWithSize(big, QSize(512, 512), Qt::white, false);
    EXPECT_TRUE(pixelNear(circle, 256, 257, big.pixel(512, 514), 4));
    EXPECT_TRUE(pixelNear(circle, 100, 257, big.pixel(200, 514), 4));
}

struct TransparencyCase
{
    const char *name;
    QList<int> clearRows; // fully transparent rows of a 100 x 100 opaque image
    bool oneOpaquePixel;  // row 50 keeps one opaque pixel at its right end
    QList<int> lines;
    bool expected;
};

class TransparentRowsTable : public testing::TestWithParam<TransparencyCase>
{
};

TEST_P(TransparentRowsTable, AnswersForTheRowsAsked)
{
    const TransparencyCase &c = GetParam();
    QImage image = filled(100, 100, Qt::darkCyan);
    for (const int row : c.clearRows)
        for (int x = 0; x < 100; ++x)
            image.setPixel(x, row, qRgba(0, 0, 0, 0));
    if (c.oneOpaquePixel)
        image.setPixel(99, 50, qRgba(0, 0, 0, 1));
    EXPECT_EQ(NSImageSuperImageClient::isImageTransparentAtOneOfHorizontalLines(image, c.lines), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TransparentRowsTable,
    testing::Values(TransparencyCase{"OneOfTwoRowsClear", {50}, false, {10, 50}, true},
                    TransparencyCase{"OnlyAnOpaqueRowAsked", {50}, false, {10}, false},
                    TransparencyCase{"TheClearRowAlone", {50}, false, {50}, true},
                    TransparencyCase{"NoRowsAsked", {50}, false, {}, false},
                    TransparencyCase{"OnePixelKeepsTheRow", {50}, true, {50}, false},
                    TransparencyCase{"RowsOutsideNeverCount", {0, 99}, false, {-1, 100, 5000}, false},
                    TransparencyCase{"FirstAndLastRows", {0, 99}, false, {99}, true},
                    TransparencyCase{"IconFetchRows", {83}, false, {16, 33, 50, 66, 83}, true}),
    [](const testing::TestParamInfo<TransparencyCase> &info) { return std::string(info.param.name); });

TEST(TransparentRows, ImagesWithoutAlphaOrPixelsAreNeverTransparent)
{
    QImage rgb(20, 20, QImage::Format_RGB32);
    rgb.fill(Qt::black);
    EXPECT_FALSE(NSImageSuperImageClient::isImageTransparentAtOneOfHorizontalLines(rgb, {0, 10}));
    EXPECT_FALSE(NSImageSuperImageClient::isImageTransparentAtOneOfHorizontalLines(QImage(), {0}));
    // Other pixel formats are read by their alpha too.
    QImage premultiplied = filled(10, 10, Qt::transparent).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    EXPECT_TRUE(NSImageSuperImageClient::isImageTransparentAtOneOfHorizontalLines(premultiplied, {3}));
}

TEST(Base64Image, TextDecodesToThePicture)
{
    const QImage picture = positionImage(32);
    for (const bool optimize : {false, true}) {
        if (optimize && QStandardPaths::findExecutable(QStringLiteral("optipng")).isEmpty())
            GTEST_SKIP() << "optipng is not installed";
        const QString text = NSImageBase64::base64EncodedStringOptimizingImage(picture, optimize);
        const QByteArray png = QByteArray::fromBase64(text.toLatin1());
        ASSERT_TRUE(png.startsWith("\x89PNG"));
        const QImage back = QImage::fromData(png, "PNG").convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(back, picture) << optimize;
    }
}

TEST(Base64Image, OptimizingNeverGrowsTheText)
{
    if (QStandardPaths::findExecutable(QStringLiteral("optipng")).isEmpty())
        GTEST_SKIP() << "optipng is not installed";
    const QImage picture = filled(128, 128, QColor(10, 20, 30));
    EXPECT_LE(NSImageBase64::base64EncodedStringOptimizingImage(picture, true).size(),
              NSImageBase64::base64EncodedStringOptimizingImage(picture, false).size());
}

TEST(Base64Image, NoImageGivesNoText)
{
    EXPECT_TRUE(NSImageBase64::base64EncodedStringOptimizingImage(QImage(), false).isEmpty());
    EXPECT_TRUE(NSImageOthers::base64EncodedStringOptimizingImage(QImage(), true).isEmpty());
    const QImage picture = filled(4, 4, Qt::red);
    EXPECT_EQ(NSImageOthers::base64EncodedStringOptimizingImage(picture, false),
              NSImageBase64::base64EncodedStringOptimizingImage(picture, false));
}

TEST(Base64Image, CallsAtTheSameTimeKeepTheirFilesApartAndLeaveNone)
{
    const QDir temporary(QDir::tempPath());
    const QStringList before = temporary.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    constexpr int threads = 8;
    std::vector<std::unique_ptr<DispatchQueue>> queues;
    std::atomic<int> wrong{0};
    std::atomic<int> done{0};
    for (int t = 0; t < threads; ++t) {
        queues.push_back(std::make_unique<DispatchQueue>(DispatchQueue::queueLabel(QStringLiteral("base64-%1").arg(t))));
        queues.back()->async([t, &wrong, &done] {
            const QColor color(t * 30, 255 - t * 30, 77);
            const QImage picture = filled(24, 24, color);
            for (int i = 0; i < 6; ++i) {
                const QString text = NSImageBase64::base64EncodedStringOptimizingImage(picture, i % 2 == 1);
                const QImage back = QImage::fromData(QByteArray::fromBase64(text.toLatin1()), "PNG");
                if (back.isNull() || QColor(back.pixel(12, 12)) != color)
                    ++wrong;
            }
            ++done;
        });
    }
    queues.clear(); // waits for every queue's work
    EXPECT_EQ(done, threads);
    EXPECT_EQ(wrong, 0);
    EXPECT_FALSE(temporary.exists(QStringLiteral("mgTempImageInput.png")));
    EXPECT_EQ(temporary.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
}

TEST(GenericApplicationIcon, IsMadeOnceAndSharedWithEveryThread)
{
    std::atomic<qint64> fromQueue{0};
    {
        DispatchQueue queue(DispatchQueue::queueLabel(QStringLiteral("genericIcon")));
        std::atomic<bool> finished{false};
        queue.async([&] {
            fromQueue = NSImageOthers::applicationGenericIcon().cacheKey();
            finished = true;
        });
        // The first use off the main thread has the main thread make it.
        EXPECT_TRUE(processEventsUntil([&] { return finished.load(); }));
    }
    const QImage icon = NSImageOthers::applicationGenericIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.cacheKey(), fromQueue.load());
    EXPECT_EQ(NSImageOthers::applicationGenericIcon().cacheKey(), icon.cacheKey());
}
