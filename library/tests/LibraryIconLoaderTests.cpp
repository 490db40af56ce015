#include "library/LibraryIconLoader.h"
#include "library/NSLibraryGridItem.h"
#include "server/NSMarrowgateClient.h"

#include "tests/support/CatalogueServiceFixture.h"
#include "tests/support/FixtureHttpServer.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

// Two tiles of one entry asking at once cost one download; the icon is then
// held, and a tile shown again has it at once, without the disk or the server.
TEST(LibraryIconLoader, TwoTilesOfOneIconFetchItOnceAndItIsHeld)
{
    FixtureHttpServer server;
    ASSERT_TRUE(server.start());
    CatalogueServiceFixture catalogue(server);
    // An id no other test gives, so no icon of theirs is in the cache.
    catalogue.setIcon(QStringLiteral("porter"), QStringLiteral("game-9100"), CatalogueServiceFixture::iconPng(Qt::cyan, 64));
    const QString address = NSLibraryGridItem::iconAddressForRecord(
        {{QStringLiteral("creator"), QStringLiteral("porter")}, {QStringLiteral("path"), QStringLiteral("game-9100")}});
    const QByteArray path = "/wsis/porter/game-9100/Icon.png";

    LibraryIconLoader loader(std::make_shared<NSMarrowgateClient>());
    QStringList ready;
    QImage announced;
    QObject::connect(&loader, &LibraryIconLoader::iconReady, [&](const QString &key, const QImage &icon) {
        ready.append(key);
        announced = icon;
    });
    // The catalogue gives an id as a number or as its text: one entry.
    EXPECT_TRUE(loader.iconForEntry(9100, address).isNull());
    EXPECT_TRUE(loader.iconForEntry(QStringLiteral("9100"), address).isNull());
    EXPECT_TRUE(loader.isFetching());
    ASSERT_TRUE(processEventsUntil([&] { return !ready.isEmpty() && !loader.isFetching(); }));
    EXPECT_EQ(ready, QStringList{QStringLiteral("9100")});
    ASSERT_FALSE(announced.isNull());
    EXPECT_EQ(announced.pixelColor(10, 10), QColor(Qt::cyan));
    EXPECT_EQ(server.requestsTo(path).size(), 1);

    QFile::remove(NSMarrowgateClient::iconCacheFolder() + QStringLiteral("/9100.png"));
    const QImage held = loader.iconForEntry(9100, address);
    ASSERT_FALSE(held.isNull());
    EXPECT_EQ(held.pixelColor(10, 10), QColor(Qt::cyan));
    EXPECT_EQ(loader.heldIcon(QStringLiteral("9100")), held);
    EXPECT_FALSE(loader.isFetching());
    EXPECT_EQ(ready.size(), 1);
    EXPECT_EQ(server.requestsTo(path).size(), 1);
}

// An icon the server can't give is announced as none and not held: the next
// ask fetches it again.
TEST(LibraryIconLoader, AnIconThatCouldNotBeHadIsFetchedAgain)
{
    FixtureHttpServer server;
    ASSERT_TRUE(server.start());
    CatalogueServiceFixture catalogue(server);
    const QString address = NSLibraryGridItem::iconAddressForRecord(
        {{QStringLiteral("creator"), QStringLiteral("porter")}, {QStringLiteral("path"), QStringLiteral("game-9200")}});
    const QByteArray path = "/wsis/porter/game-9200/Icon.png";
    LibraryIconLoader loader(std::make_shared<NSMarrowgateClient>());
    int answers = 0;
    bool none = false;
    QObject::connect(&loader, &LibraryIconLoader::iconReady, [&](const QString &, const QImage &icon) {
        ++answers;
        none = icon.isNull();
    });
    EXPECT_TRUE(loader.iconForEntry(9200, address).isNull());
    ASSERT_TRUE(processEventsUntil([&] { return answers == 1; }));
    EXPECT_TRUE(none);
    EXPECT_TRUE(loader.heldIcon(QStringLiteral("9200")).isNull());
    const qsizetype asked = server.requestsTo(path).size();
    EXPECT_GE(asked, 1);

    catalogue.setIcon(QStringLiteral("porter"), QStringLiteral("game-9200"), CatalogueServiceFixture::iconPng(Qt::magenta, 64));
    EXPECT_TRUE(loader.iconForEntry(9200, address).isNull());
    ASSERT_TRUE(processEventsUntil([&] { return answers == 2; }));
    EXPECT_FALSE(none);
    EXPECT_EQ(server.requestsTo(path).size(), asked + 1);
    EXPECT_EQ(loader.heldIcon(QStringLiteral("9200")).pixelColor(10, 10), QColor(Qt::magenta));
}
