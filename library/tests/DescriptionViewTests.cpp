#include "library/NSDescriptionView.h"

#include "library/NSAppData.h"

#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <memory>

// An entry handed to the port page from a background queue reaches the page
// on the main thread later; a page closed meanwhile must not be touched.
TEST(DescriptionView, AnEntryArrivingAfterThePageIsGoneIsDropped)
{
    auto page = std::make_unique<NSDescriptionView>();
    bool ended = false;
    const std::shared_ptr<NSAppData> entry
        = NSAppData::initServerAppWithDictionary(
            42, {{QStringLiteral("name"), QStringLiteral("Space Game")}, {QStringLiteral("path"), QStringLiteral("space-game")}});
    ASSERT_TRUE(entry);

    page->setAppData(entry, [&] { ended = true; });
    page.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ended) << "the block of a page that is gone doesn't run";

    auto shown = std::make_unique<NSDescriptionView>();
    shown->setAppData(entry, [&] { ended = true; });
    EXPECT_TRUE(processEventsUntil([&] { return ended; }));
    EXPECT_EQ(shown->windowTitle(), QStringLiteral("Space Game"));
}
