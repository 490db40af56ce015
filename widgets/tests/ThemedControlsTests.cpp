#include "widgets/NSColorHex.h"
#include "widgets/NSColoredBallView.h"
#include "widgets/NSColoredBox.h"
#include "widgets/NSColoredButton.h"
#include "widgets/NSColoredSliderCell.h"
#include "widgets/NSToolbarItemMGButton.h"
#include "widgets/NSTransparentScroller.h"

#include "platform/NSNotificationCenter.h"
#include "platform/NotificationNames.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

QImage renderWithoutBackground(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

int countPixels(const QImage &image, const std::function<bool(QRgb)> &matches)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (matches(image.pixel(x, y)))
                ++count;
    return count;
}

bool isColor(QRgb pixel, int r, int g, int b, int tolerance = 10)
{
    return qAlpha(pixel) > 200 && std::abs(qRed(pixel) - r) <= tolerance && std::abs(qGreen(pixel) - g) <= tolerance
        && std::abs(qBlue(pixel) - b) <= tolerance;
}

// A flat button with a big title over a plain background of the given colour.
struct TitleButton
{
    QWidget window;
    NSColoredButton *button = new NSColoredButton(&window);

    explicit TitleButton(const QColor &background)
    {
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, background);
        window.setPalette(palette);
        window.resize(220, 70);
        button->setFlat(true);
        QFont font = button->font();
        font.setPointSize(28);
        font.setBold(true);
        button->setFont(font);
        button->setGeometry(0, 0, 220, 70);
        button->setTitle(QStringLiteral("MWMW"));
        window.show();
    }

    QImage picture() { return window.grab().toImage().convertToFormat(QImage::Format_ARGB32); }
};

} // namespace

TEST(ColorHex, ReadsAndWritesThemeColourTexts)
{
    struct Case
    {
        const char *text;
        QColor expected;
    };
    const Case cases[] = {
        {"FFFFFF", QColor(255, 255, 255)}, {"0a1821", QColor(10, 24, 33)},  {"#419BF8", QColor(65, 155, 248)},
        {"41 9BF8", QColor()},             {"FFF", QColor()},               {"", QColor()},
        {"GGGGGG", QColor()},              {"-12345", QColor()},            {"11223380", QColor(0x11, 0x22, 0x33, 0x80)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NSColorHex::colorWithHexColorString(QString::fromLatin1(c.text)), c.expected) << c.text;
    EXPECT_EQ(NSColorHex::hexColorString(QColor(65, 155, 248)), QStringLiteral("419BF8"));
    EXPECT_EQ(NSColorHex::colorWithHexColorString(NSColorHex::hexColorString(QColor(10, 24, 33))), QColor(10, 24, 33));
}

TEST(ColoredButton, TitleColourComesFromTextColourThenPlaceholderThenPalette)
{
    NSColoredButton button(QStringLiteral("Play"));
    const QColor standard = button.palette().color(QPalette::ButtonText);
    EXPECT_EQ(button.titleColor(), standard);

    // Storing the placeholder alone doesn't rebuild the title.
    button.setPlaceholderTextColorHex(QStringLiteral("FFFFFF"));
    EXPECT_EQ(button.titleColor(), standard);
    button.setTitle(QStringLiteral("Install"));
    EXPECT_EQ(button.titleColor(), QColor(Qt::white));

    button.setTextColor(QColor(228, 244, 250));
    EXPECT_EQ(button.titleColor(), QColor(228, 244, 250));
    button.setPlaceholderTextColorHex(QStringLiteral("000000"));
    button.reloadTextColor();
    EXPECT_EQ(button.titleColor(), QColor(228, 244, 250)); // the text colour wins

    button.setTextColor(QColor());
    EXPECT_EQ(button.titleColor(), QColor(Qt::black));
    button.setPlaceholderTextColorHex(QStringLiteral("not a colour"));
    button.reloadTextColor();
    EXPECT_EQ(button.titleColor(), standard);
}

TEST(ColoredButton, WhitePlaceholderDrawsAWhiteTitleUntilATextColourIsSet)
{
    TitleButton view(QColor(10, 24, 33));
    view.button->setPlaceholderTextColorHex(QStringLiteral("FFFFFF"));
    view.button->reloadTextColor();
    QImage picture = view.picture();
    EXPECT_GT(countPixels(picture, [](QRgb p) { return isColor(p, 255, 255, 255); }), 50);
    EXPECT_EQ(countPixels(picture, [](QRgb p) { return isColor(p, 255, 0, 0, 40); }), 0);

    view.button->setTextColor(QColor(255, 0, 0));
    picture = view.picture();
    EXPECT_GT(countPixels(picture, [](QRgb p) { return isColor(p, 255, 0, 0); }), 50);
    EXPECT_EQ(countPixels(picture, [](QRgb p) { return isColor(p, 255, 255, 255, 40); }), 0);
}

TEST(ColoredButton, ShadowFallsBlackBelowAndRightOfTheTitle)
{
    TitleButton view(QColor(255, 255, 255));
    view.button->setTextColor(QColor(255, 255, 255));
    const auto dark = [](QRgb p) { return qGray(p) < 160; };
    EXPECT_EQ(countPixels(view.picture(), dark), 0); // white on white: nothing to see

    view.button->setHasShadow(true);
    EXPECT_TRUE(view.button->titleHasShadow());
    const QImage picture = view.picture();
    EXPECT_GT(countPixels(picture, dark), 20);
    view.button->setHasShadow(false);
    EXPECT_EQ(countPixels(view.picture(), dark), 0);
}

TEST(ColoredButton, FontIsTheButtonsOwnOrTheSystemFont)
{
    NSColoredButton button(QStringLiteral("Trailer"));
    EXPECT_EQ(button.titleFont(), QApplication::font());
    QFont bold = QApplication::font();
    bold.setBold(true);
    bold.setPointSize(56);
    button.setFont(bold);
    EXPECT_EQ(button.titleFont(), bold);
}

TEST(ColoredButton, HighlightFollowsImageAndBorder)
{
    struct Case
    {
        bool flat;
        bool image;
        NSColoredButton::HighlightMode mode;
    };
    const Case cases[] = {
        {false, false, NSColoredButton::HighlightPushIn},
        {true, false, NSColoredButton::HighlightNone},
        {false, true, NSColoredButton::HighlightContents},
        {true, true, NSColoredButton::HighlightContents},
    };
    QImage face(40, 20, QImage::Format_ARGB32);
    face.fill(Qt::blue);
    for (const Case &c : cases) {
        NSColoredButton button(QStringLiteral("Play"));
        button.setFlat(c.flat);
        if (c.image)
            button.setIcon(QIcon(QPixmap::fromImage(face)));
        EXPECT_EQ(button.highlightMode(), c.mode) << c.flat << c.image;
    }
}

TEST(ColoredButton, TheImageIsTheButtonsFaceUnderTheTitle)
{
    QImage face(10, 10, QImage::Format_ARGB32);
    face.fill(QColor(0, 0, 200));
    TitleButton view(QColor(255, 255, 255));
    view.button->setIcon(QIcon(QPixmap::fromImage(face)));
    view.button->setTextColor(QColor(255, 255, 0));
    const QImage picture = view.picture();
    EXPECT_TRUE(isColor(picture.pixel(2, 2), 0, 0, 200));
    EXPECT_TRUE(isColor(picture.pixel(217, 67), 0, 0, 200));
    EXPECT_GT(countPixels(picture, [](QRgb p) { return isColor(p, 255, 255, 0); }), 50);
}

TEST(ColoredButton, ThemeNotificationAndPaletteChangesRebuildTheTitle)
{
    NSColoredButton button(QStringLiteral("Play"));
    button.setPlaceholderTextColorHex(QStringLiteral("00FF00"));
    NSNotificationCenter::defaultCenter()->postNotificationName(UpdateThemeComponents);
    EXPECT_EQ(button.titleColor(), QColor(0, 255, 0));

    NSColoredButton plain(QStringLiteral("Play"));
    QPalette dark = plain.palette();
    dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    plain.setPalette(dark);
    EXPECT_EQ(plain.titleColor(), QColor(230, 230, 230));
}

TEST(ColoredBox, FillsARoundedRectangleOnePointIn)
{
    NSColoredBox box;
    box.resize(100, 60);
    EXPECT_EQ(countPixels(renderWithoutBackground(box), [](QRgb p) { return qAlpha(p) != 0; }), 0);

    box.setFillColor(QColor(200, 0, 0));
    const QImage image = renderWithoutBackground(box);
    EXPECT_TRUE(isColor(image.pixel(50, 30), 200, 0, 0, 0));
    EXPECT_TRUE(isColor(image.pixel(1, 30), 200, 0, 0, 0));
    EXPECT_TRUE(isColor(image.pixel(98, 30), 200, 0, 0, 0));
    EXPECT_EQ(qAlpha(image.pixel(0, 30)), 0);
    EXPECT_EQ(qAlpha(image.pixel(99, 30)), 0);
    EXPECT_EQ(qAlpha(image.pixel(50, 0)), 0);
    // The corners are cut round.
    EXPECT_EQ(qAlpha(image.pixel(2, 2)), 0);
    EXPECT_EQ(qAlpha(image.pixel(97, 57)), 0);
    EXPECT_TRUE(isColor(image.pixel(11, 11), 200, 0, 0, 0));
}

TEST(ColoredBallView, FillsTheInscribedEllipse)
{
    NSColoredBallView ball;
    ball.resize(40, 20);
    EXPECT_EQ(countPixels(renderWithoutBackground(ball), [](QRgb p) { return qAlpha(p) != 0; }), 0);
    ball.setFillColor(QColor(0, 180, 0));
    const QImage image = renderWithoutBackground(ball);
    EXPECT_TRUE(isColor(image.pixel(20, 10), 0, 180, 0, 0));
    EXPECT_TRUE(isColor(image.pixel(2, 10), 0, 180, 0, 20));
    EXPECT_EQ(qAlpha(image.pixel(1, 1)), 0);
    EXPECT_EQ(qAlpha(image.pixel(38, 18)), 0);
}

TEST(ColoredSliderCell, FilledPartIsTheValuesShareLessEightPoints)
{
    struct Case
    {
        int min, max, value, width;
        double filled;
    };
    const Case cases[] = {
        {0, 100, 0, 208, 0.0}, {0, 100, 50, 208, 100.0}, {0, 100, 100, 208, 200.0},
        {10, 20, 15, 108, 50.0}, {5, 5, 5, 108, 0.0},    {0, 100, 50, 4, 0.0},
    };
    for (const Case &c : cases) {
        NSColoredSliderCell slider;
        slider.setRange(c.min, c.max);
        slider.setValue(c.value);
        slider.resize(c.width, 20);
        EXPECT_DOUBLE_EQ(slider.filledBarWidth(), c.filled) << c.value << " of " << c.min << "-" << c.max;
    }
}

TEST(ColoredSliderCell, AtItsMinimumOnlyTheGreyTrackIsDrawn)
{
    const auto draw = [](int value) {
        NSColoredSliderCell slider;
        slider.setRange(0, 100);
        slider.setValue(value);
        slider.resize(208, 20);
        QImage image(208, 9, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        slider.drawBarInside(&painter, QRectF(0, 2, 200, 5));
        painter.end();
        return image;
    };
    const int track = NSColoredSliderCell::trackColor().red();
    const int filled = NSColoredSliderCell::filledColor().red();
    EXPECT_EQ(track, 179);
    EXPECT_EQ(filled, 77);

    QImage image = draw(0);
    EXPECT_TRUE(isColor(image.pixel(100, 4), track, track, track, 1));
    EXPECT_EQ(countPixels(image, [&](QRgb p) { return isColor(p, filled, filled, filled, 20); }), 0);
    EXPECT_EQ(qAlpha(image.pixel(100, 0)), 0); // 5 points high, no more

    image = draw(50);
    EXPECT_TRUE(isColor(image.pixel(50, 4), filled, filled, filled, 1));
    EXPECT_TRUE(isColor(image.pixel(150, 4), track, track, track, 1));
}

TEST(ColoredSliderCell, DrawsItsBarAndAKnob)
{
    NSColoredSliderCell slider;
    slider.setRange(0, 100);
    slider.setValue(100);
    slider.resize(208, 24);
    const QImage image = renderWithoutBackground(slider);
    EXPECT_GT(countPixels(image, [](QRgb p) { return isColor(p, 77, 77, 77, 2); }), 100);
}

TEST(TransparentScroller, IsAnOverlayScrollerThatDrawsOnlyItsKnob)
{
    NSTransparentScroller scroller(Qt::Vertical);
    EXPECT_EQ(scroller.scrollerStyle(), NSScrollerStyleOverlay);
    EXPECT_EQ(int(scroller.scrollerStyle()), 1);
    scroller.setRange(0, 1000);
    scroller.setPageStep(100);
    scroller.setValue(0);
    scroller.resize(14, 300);
    const QImage image = renderWithoutBackground(scroller);
    // No track: the far end, away from the knob, is left clear.
    EXPECT_EQ(countPixels(image.copy(0, 200, 14, 90), [](QRgb p) { return qAlpha(p) != 0; }), 0);
    EXPECT_GT(countPixels(image.copy(0, 0, 14, 40), [](QRgb p) { return qAlpha(p) != 0; }), 0);
}

TEST(ToolbarItemMGButton, KeepsEightyByTwentyFive)
{
    QWidget bar;
    auto *layout = new QHBoxLayout(&bar);
    auto *button = new NSToolbarItemMGButton;
    button->setText(QStringLiteral("A rather long toolbar title"));
    layout->addWidget(button, 1);
    bar.resize(600, 100);
    bar.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(button->minSize(), QSize(80, 25));
    EXPECT_EQ(button->maxSize(), QSize(80, 25));
    EXPECT_EQ(button->size(), QSize(80, 25));
}
