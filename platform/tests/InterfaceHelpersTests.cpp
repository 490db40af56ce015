#include "platform/QRXDockProgressIndicator.h"
#include "platform/QRXFonts.h"

#include <QFontInfo>
#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <cmath>

TEST(Fonts, SystemFontSizesArePoints)
{
    const QFont font = QRXFonts::systemFontOfSize(18.0, true);
    EXPECT_TRUE(font.bold());
    // One point is one pixel of the interface, whatever the screen's dots per inch.
    EXPECT_NEAR(QFontInfo(font).pixelSize(), 18, 1);
    EXPECT_FALSE(QRXFonts::systemFontOfSize(12.5).bold());
}

TEST(Fonts, AWideTextIsCondensedToFitAndAFittingOneIsLeftAlone)
{
    const QFont original = QRXFonts::systemFontOfSize(18.0, true);
    const QString text = QStringLiteral("Downloading the engine WS11WineCX64Bit19.0.1 for this port");
    const double natural = QFontMetricsF(original).horizontalAdvance(text);

    struct Case
    {
        double width;
        bool changed;
    };
    const Case cases[] = {{natural + 1.0, false}, {natural, false}, {natural * 0.9, true}, {natural * 0.6, true},
                          {natural * 0.3, true}};
    for (const Case &c : cases) {
        QFont font = original;
        EXPECT_EQ(QRXFonts::adjustExpansionToFitWidth(font, text, c.width), c.changed) << c.width;
        if (c.changed)
            EXPECT_LE(QFontMetricsF(font).horizontalAdvance(text), c.width) << c.width;
        else
            EXPECT_EQ(font, original);
    }

    QFont font = original;
    EXPECT_FALSE(QRXFonts::adjustExpansionToFitWidth(font, QString(), 10.0));
    EXPECT_FALSE(QRXFonts::adjustExpansionToFitWidth(font, text, 0.0));
    EXPECT_EQ(font, original);
}

TEST(DockProgress, KeepsAFractionBetweenNothingAndFull)
{
    QRXDockProgressIndicator *dock = QRXDockProgressIndicator::sharedInstance();
    const struct
    {
        double given;
        double kept;
    } cases[] = {{0.5, 0.5}, {1.0, 1.0}, {1.7, 1.0}, {-0.2, 0.0}, {std::nan(""), 0.0}, {0.0, 0.0}};
    for (const auto &c : cases) {
        dock->setDoubleValue(c.given);
        EXPECT_DOUBLE_EQ(dock->doubleValue(), c.kept) << c.given;
    }
    dock->setHidden(false);
    EXPECT_FALSE(dock->isHidden());
    dock->setHidden(true);
    EXPECT_TRUE(dock->isHidden());
}
