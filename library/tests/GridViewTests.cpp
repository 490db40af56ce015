#include "library/CatalogueEntriesBuffer.h"
#include "library/LibraryIconLoader.h"
#include "library/NSAppData.h"
#include "library/NSAppsArray.h"
#include "library/NSDescriptionView.h"
#include "library/NSLibraryGridItem.h"
#include "library/NSLibraryGridView.h"
#include "library/NSLibraryListView.h"
#include "library/NSLibraryTabView.h"
#include "library/NSPageSelector.h"
#include "model/NSPortManager.h"
#include "model/WrapperIcon.h"
#include "platform/DispatchQueue.h"
#include "platform/PropertyList.h"
#include "platform/RegisteredHooks.h"
#include "platform/UserDefaults.h"
#include "server/NSWebUtilities.h"
#include "server/tests/AnalyticsEndpoint.h"
#include "widgets/NSColoredButton.h"
#include "widgets/NSSegmentedControl.h"
#include "widgets/ThemeTextColors.h"
#include "platform/NSNotificationCenter.h"
#include "platform/NotificationNames.h"

#include "installation/tests/WizardScreenshots.h"
#include "tests/support/AlertRecorder.h"
#include "tests/support/CatalogueServiceFixture.h"
#include "tests/support/FixtureHttpServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/NewCatalogueClient.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QMenu>
#include <QLabel>
#include <QMimeData>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QWindow>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

namespace {

QString pagesText(const QList<quint64> &items)
{
    QStringList parts;
    for (quint64 item : items)
        parts.append(item == NSPageSelector::Gap ? QStringLiteral("...") : QString::number(item));
    return parts.join(QLatin1Char(' '));
}

QString dayText(int daysFromToday)
{
    return QDate::currentDate().addDays(daysFromToday).toString(QStringLiteral("dd/MM/yyyy"));
}

QString makeWrapper(const QString &folder, const QString &name)
{
    const QString wrapper = folder + QLatin1Char('/') + name + QStringLiteral(".app");
    QDir().mkpath(wrapper + QStringLiteral("/Contents/MacOS"));
    QFile launcher(wrapper + QStringLiteral("/Contents/MacOS/WineskinLauncher"));
    EXPECT_TRUE(launcher.open(QIODevice::WriteOnly));
    EXPECT_TRUE(PropertyList::writeToFile(wrapper + QStringLiteral("/Contents/Info.plist"),
                                          QVariantMap{{QStringLiteral("CFBundleName"), name}}));
    return wrapper;
}

// A library tab on the grid, its tiles' area of a size the test chooses, with
// the catalogue of a fixture server.
struct GridLibrary
{
    FixtureHttpServer server;
    std::unique_ptr<CatalogueServiceFixture> catalogue;
    AlertRecorder alerts;
    std::unique_ptr<NSLibraryTabView> tab;
    NSLibraryGridView *grid = nullptr;

    explicit GridLibrary(const QVariantList &entries, QSize area = QSize(800, 730))
    {
        EXPECT_TRUE(server.start());
        catalogue = std::make_unique<CatalogueServiceFixture>(server);
        catalogue->setEntries(entries);
        NSWebUtilities::setHostResolver([](const QString &) { return true; });
        // A stored list answers at once: a first scan finishing late would
        // show the local list over the server list the test chose.
        if (!UserDefaults::hasKey(NSAppsArray::appListKey))
            UserDefaults::setObject(QVariantList{}, NSAppsArray::appListKey);
        tab = std::make_unique<NSLibraryTabView>(useNewCatalogueClient(), std::make_shared<CatalogueEntriesBuffer>());
        grid = dynamic_cast<NSLibraryGridView *>(tab->libraryGridView());
        grid->collectionView()->setFixedSize(area);
        tab->show();
    }

    bool showServerList(qsizetype items)
    {
        grid->localServerSwitch()->segmentActivated(NSAppsArray::TabServer);
        // Until the catalogue answers, a walk of the library folders ending
        // shows the local list again, which may have as many entries.
        return processEventsUntil([&] {
            return grid->appsArray()->tabType() == NSAppsArray::TabServer && grid->contentArray().size() == items;
        });
    }
    QStringList tileNames() const
    {
        QStringList names;
        for (const NSLibraryGridItem *tile : grid->tiles())
            names.append(tile->itemNameField()->text());
        return names;
    }
};

} // namespace

// The bar of page numbers for the examples the grid has to get right.
TEST(PageSelector, SequencesOfPagesAndGaps)
{
    struct Case
    {
        quint64 pages, selected, visible;
        const char *expected;
    };
    const Case cases[] = {
        {8, 1, 3, "1 2 3 ... 6 7 8"},
        {20, 6, 3, "1 2 3 4 5 6 7 8 ... 18 19 20"},
        {20, 7, 3, "1 2 3 ... 5 6 7 8 9 ... 18 19 20"},
        {20, 14, 3, "1 2 3 ... 12 13 14 15 16 17 18 19 20"},
        {7, 1, 3, "1 2 3 4 5 6 7"},
        // No page marked: a gap even though no page is hidden.
        {6, 0, 3, "1 2 3 ... 4 5 6"},
        // A marked page beyond the last marks none.
        {6, 9, 3, "1 2 3 ... 4 5 6"},
        {1, 1, 3, ""},
        {0, 0, 3, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pagesText(NSPageSelector::pageSequence(c.pages, c.selected, c.visible)), QString::fromLatin1(c.expected))
            << c.pages << " pages, page " << c.selected;

    EXPECT_EQ(NSPageSelector::visiblePagesForWidth(400), 2u);
    EXPECT_EQ(NSPageSelector::visiblePagesForWidth(600), 3u);
    EXPECT_EQ(NSPageSelector::visiblePagesForWidth(800), 4u);
}

// The bar's buttons: the chosen page in bold, a press tells the delegate.
TEST(PageSelector, ButtonsTellTheDelegate)
{
    struct Recorder : NSPageSelectorDelegate
    {
        QList<quint64> pages;
        void selectedPage(quint64 page) override { pages.append(page); }
    } recorder;
    NSPageSelector selector;
    selector.resize(600, 28);
    selector.setDelegate(&recorder);
    EXPECT_TRUE(selector.reloadPagesSelectorWidthForNumberOfPages(20));
    EXPECT_FALSE(selector.reloadPagesSelectorWidthForNumberOfPages(20));
    selector.setSelectedPage(7);
    EXPECT_EQ(selector.itemTexts().join(QLatin1Char(' ')), QStringLiteral("1 2 3 ... 5 6 7 8 9 ... 18 19 20"));
    QPushButton *eighteen = nullptr;
    for (QPushButton *button : selector.pageButtons()) {
        EXPECT_EQ(button->font().bold(), button->text() == QLatin1String("7")) << button->text().toStdString();
        if (button->text() == QLatin1String("18"))
            eighteen = button;
    }
    ASSERT_TRUE(eighteen);
    eighteen->click();
    EXPECT_EQ(recorder.pages, QList<quint64>{18});
    EXPECT_EQ(selector.selectedPage(), 18u);
    EXPECT_EQ(selector.itemTexts().join(QLatin1Char(' ')), QStringLiteral("1 2 3 ... 16 17 18 19 20"));
}

TEST(GridView, PageSizeFromTheAreaAndTheScale)
{
    EXPECT_EQ(NSLibraryGridView::itemsPerPage(800, 730, 1), 12u);
    EXPECT_EQ(NSLibraryGridView::tileSizeForScale(2), QSize(95, 120));
    EXPECT_EQ(NSLibraryGridView::itemsPerPage(800, 730, 2), 48u);
    EXPECT_EQ(NSLibraryGridView::itemsPerPage(150, 730, 1), 0u);
    EXPECT_EQ(NSLibraryGridView::numberOfPagesForItems(25, 12), 3u);
    EXPECT_EQ(NSLibraryGridView::numberOfPagesForItems(0, 12), 1u);
    EXPECT_EQ(NSLibraryGridView::numberOfPagesForItems(25, 0), 1u);
}

// 24 catalogue entries and the "New Custom Port" tile at 12 a page: three
// pages; page 2 shows items 13 to 24, page 3 the last one.
TEST(GridView, PagesOfTheServerList)
{
    const RegisteredHooks::Scope hooks;
    GridLibrary library(CatalogueServiceFixture::generatedEntries(24));
    ASSERT_TRUE(library.showServerList(25));
    NSLibraryGridView *grid = library.grid;
    EXPECT_EQ(grid->contentArray().first().toString(), QStringLiteral("New Custom Port"));
    EXPECT_EQ(grid->countVisibleItems(), 12u);
    ASSERT_TRUE(processEventsUntil([&] { return grid->tiles().size() == 12; }));
    EXPECT_EQ(grid->pageSelector()->numberOfPages(), 3u);
    EXPECT_EQ(library.tileNames().first(), QStringLiteral("New Custom Port"));

    grid->pageSelector()->pageButtons().at(1)->click();
    EXPECT_EQ(grid->contentIndex(), 12u);
    QStringList expected;
    for (int item = 12; item < 24; ++item)
        expected.append(grid->contentArray().at(item).toMap().value(QStringLiteral("name")).toString());
    EXPECT_EQ(library.tileNames(), expected);
    grid->selectedPage(3);
    EXPECT_EQ(library.tileNames(),
              QStringList{grid->contentArray().last().toMap().value(QStringLiteral("name")).toString()});
    // Only the page's tiles exist, so only they can hold an icon.
    EXPECT_EQ(grid->collectionView()->findChildren<NSLibraryGridItem *>().size(), 1);
    EXPECT_TRUE(library.alerts.requests.isEmpty());
}

// An empty catalogue still starts with the "New Custom Port" tile; an empty
// local list has no tiles and no page bar.
TEST(GridView, EmptyListsAndTheCustomPortTile)
{
    const RegisteredHooks::Scope hooks;
    GridLibrary library({});
    library.alerts.answerWith([](const QRXAlertRequest &) { return QRXAlertAnswer{}; });
    ASSERT_TRUE(processEventsUntil([&] { return library.grid->appsArray()->tabType() == NSAppsArray::TabLocal; }));
    EXPECT_TRUE(library.grid->tiles().isEmpty());
    EXPECT_TRUE(library.grid->pageSelector()->itemTexts().isEmpty());
    const bool shown = library.showServerList(1);
    ASSERT_TRUE(shown) << library.alerts.messages().join(QLatin1Char('\n')).toStdString() << " items "
                       << library.grid->contentArray().size();
    ASSERT_TRUE(processEventsUntil([&] { return library.grid->tiles().size() == 1; }));
    EXPECT_EQ(library.tileNames(), QStringList{QStringLiteral("New Custom Port")});
    EXPECT_TRUE(library.grid->pageSelector()->itemTexts().isEmpty());
    // The custom-port tile's picture is the program's own.
    ASSERT_TRUE(processEventsUntil([&] { return library.grid->tiles().first()->hasIcon(); }));
}

// The scale: read at start with nothing below 1, kept between 1 and 2 by a
// pinch, set by the slider, and stored each time.
TEST(GridView, ScaleIsClamped)
{
    struct Start
    {
        QVariant stored;
        double scale;
    };
    for (const Start &start : {Start{QVariant(), 1}, Start{QVariant(0.5), 1}, Start{QVariant(1.5), 1.5},
                               Start{QVariant(3.0), 3}}) {
        if (start.stored.isValid())
            UserDefaults::setObject(start.stored, NSLibraryGridView::iconsScaleKey);
        else
            UserDefaults::removeObjectForKey(NSLibraryGridView::iconsScaleKey);
        EXPECT_EQ(NSLibraryGridView::storedReducingScale(), start.scale) << start.stored.toString().toStdString();
    }
    UserDefaults::removeObjectForKey(NSLibraryGridView::iconsScaleKey);

    NSLibraryTabView tab{useNewCatalogueClient(), std::make_shared<CatalogueEntriesBuffer>()};
    auto *grid = dynamic_cast<NSLibraryGridView *>(tab.libraryGridView());
    grid->collectionView()->setFixedSize(800, 730);
    tab.show();
    EXPECT_EQ(grid->reducingScale(), 1);
    EXPECT_EQ(grid->scaleSlider()->value(), NSLibraryGridView::SliderRange);

    // A real pinch, as the platform delivers it.
    const auto pinch = [&](double magnification) {
        QNativeGestureEvent event(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, QPointF(10, 10),
                                  QPointF(10, 10), QPointF(10, 10), magnification, QPointF());
        QCoreApplication::sendEvent(grid, &event);
    };
    pinch(-0.4);
    EXPECT_DOUBLE_EQ(grid->reducingScale(), 1.4);
    pinch(-5);
    EXPECT_EQ(grid->reducingScale(), 2);
    EXPECT_EQ(UserDefaults::doubleForKey(NSLibraryGridView::iconsScaleKey, 0), 2);
    EXPECT_EQ(grid->scaleSlider()->value(), 0);
    EXPECT_EQ(grid->countVisibleItems(), 48u);
    pinch(5);
    EXPECT_EQ(grid->reducingScale(), 1);
    EXPECT_EQ(UserDefaults::doubleForKey(NSLibraryGridView::iconsScaleKey, 0), 1);

    grid->scaleSlider()->setValue(25);
    EXPECT_DOUBLE_EQ(grid->reducingScale(), 1.75);
    grid->updateViewWithReducingScale(0.2);
    EXPECT_EQ(grid->reducingScale(), 1);
}

// Tiles show the catalogue's stickers once their icon has come, and the
// hover button's glyph for their list.
TEST(GridView, TileStickersAndHoverGlyph)
{
    const RegisteredHooks::Scope hooks;
    QVariantMap fresh = CatalogueServiceFixture::listEntry(30, QStringLiteral("Fresh"));
    fresh.insert(QStringLiteral("created"), dayText(-3));
    fresh.insert(QStringLiteral("free"), true);
    fresh.insert(QStringLiteral("vip"), false);
    QVariantMap vipAddOn = CatalogueServiceFixture::listEntry(31, QStringLiteral("Vip add-on"));
    vipAddOn.insert(QStringLiteral("vip"), true);
    vipAddOn.insert(QStringLiteral("dependency"), 30);
    vipAddOn.insert(QStringLiteral("free"), false);
    vipAddOn.insert(QStringLiteral("updated"), dayText(-1));
    QVariantMap native = CatalogueServiceFixture::listEntry(32, QStringLiteral("Native"));
    native.insert(QStringLiteral("native"), true);
    native.insert(QStringLiteral("free"), false);
    GridLibrary library({fresh, vipAddOn, native});
    for (const QVariantMap &entry : {fresh, vipAddOn, native})
        library.catalogue->setIcon(entry.value(QStringLiteral("creator")).toString(),
                                   entry.value(QStringLiteral("path")).toString(),
                                   CatalogueServiceFixture::iconPng(Qt::darkCyan, 64));
    ASSERT_TRUE(library.showServerList(4));
    NSLibraryGridView *grid = library.grid;
    ASSERT_TRUE(processEventsUntil([&] {
        const QList<NSLibraryGridItem *> tiles = grid->tiles();
        return tiles.size() == 4 && std::all_of(tiles.begin(), tiles.end(), [](auto *t) { return t->hasIcon(); });
    }));
    const auto tileNamed = [&](const QString &name) -> NSLibraryGridItem * {
        for (NSLibraryGridItem *tile : grid->tiles())
            if (tile->itemNameField()->text() == name)
                return tile;
        return nullptr;
    };
    const auto shows = [](QLabel *sticker, const QImage &image) {
        return sticker->isVisibleTo(sticker->parentWidget()) && sticker->pixmap().toImage() == image.convertToFormat(sticker->pixmap().toImage().format());
    };
    NSLibraryGridItem *freshTile = tileNamed(QStringLiteral("Fresh"));
    ASSERT_TRUE(freshTile);
    EXPECT_TRUE(shows(freshTile->itemNewImageView(), grid->newStickerIcon()));
    EXPECT_TRUE(shows(freshTile->itemFreeImageView(), grid->freeStickerIcon()));
    EXPECT_FALSE(freshTile->itemDLCorNativeImageView()->isVisibleTo(freshTile));
    NSLibraryGridItem *vipTile = tileNamed(QStringLiteral("Vip add-on"));
    ASSERT_TRUE(vipTile);
    EXPECT_TRUE(shows(vipTile->itemNewImageView(), grid->updatedStickerIcon()));
    EXPECT_FALSE(vipTile->itemFreeImageView()->isVisibleTo(vipTile));
    EXPECT_TRUE(shows(vipTile->itemDLCorNativeImageView(), grid->vipLightIcon()));
    NSLibraryGridItem *nativeTile = tileNamed(QStringLiteral("Native"));
    ASSERT_TRUE(nativeTile);
    EXPECT_FALSE(nativeTile->itemNewImageView()->isVisibleTo(nativeTile));
    EXPECT_TRUE(shows(nativeTile->itemDLCorNativeImageView(), grid->nativeLightIcon()));
    EXPECT_FALSE(freshTile->spinningLoader()->isVisibleTo(freshTile));

    freshTile->mouseEntered();
    ASSERT_TRUE(freshTile->playButton());
    EXPECT_TRUE(freshTile->playButton()->isVisibleTo(freshTile));
    EXPECT_EQ(freshTile->playButton()->text(), QStringLiteral("\u2B07\uFE0E"));
    freshTile->mouseExited();
    EXPECT_FALSE(freshTile->playButton()->parentWidget());
    // The custom-port tile has no hover button.
    grid->tiles().first()->mouseEntered();
    EXPECT_FALSE(grid->tiles().first()->playButton());
}

// A click on a catalogue tile opens its page, wherever it falls, also beside
// the arrow in its box; only a click on the arrow itself installs, and the
// library stays on the grid then. The clicks arrive through the window, which
// hands each to the widget under it, as the window system's do.
TEST(GridView, TileClickOpensThePageAndOnlyTheArrowInstalls)
{
    const RegisteredHooks::Scope hooks;
    const QVariantList entries = CatalogueServiceFixture::generatedEntries(2, 7000);
    GridLibrary library(entries);
    QVariantMap description = entries.first().toMap();
    description.insert(QStringLiteral("description"), QStringLiteral("<p>The first game.</p>"));
    library.catalogue->setDescription(7000, description);
    library.alerts.answerWith([](const QRXAlertRequest &) { return QRXAlertAnswer{}; });
    ASSERT_TRUE(library.showServerList(3));
    NSLibraryGridView *grid = library.grid;
    ASSERT_TRUE(processEventsUntil([&] { return grid->tiles().size() == 3; }));
    // The whole grid within the window, where the pointer can reach it.
    library.tab->resize(1000, 900);
    QWindow *window = library.tab->window()->windowHandle();
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const auto inWindow = [&](QWidget *widget, QPoint point) { return widget->mapTo(widget->window(), point); };
    struct Case
    {
        const char *name;
        std::function<QPoint(NSLibraryGridItem *)> point;
        bool installs;
    };
    const QList<Case> cases = {
        {"the tile's middle", [](NSLibraryGridItem *tile) { return QPoint(tile->width() / 2, tile->height() / 2); },
         false},
        {"the icon's right half", [](NSLibraryGridItem *tile) {
             const QRect icon = tile->itemImageView()->geometry();
             return QPoint(icon.right() - 4, icon.top() + 6);
         }, false},
        {"the arrow's box beside the arrow", [](NSLibraryGridItem *tile) {
             return tile->playButton()->geometry().topLeft() + QPoint(1, 1);
         }, false},
        {"the arrow", [](NSLibraryGridItem *tile) {
             return tile->playButton()->geometry().topLeft() + tile->playButton()->mask().boundingRect().center();
         }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        library.tab->selectTabViewItemAtIndex(NSLibraryTabView::GridItem);
        library.alerts.clear();
        NSLibraryGridItem *tile = grid->tiles().at(1);
        // The pointer over the tile: its arrow shows.
        tile->mouseEntered();
        ASSERT_TRUE(tile->playButton());
        const QPoint point = inWindow(tile, c.point(tile));
        QTest::mouseMove(window, point);
        // The offscreen windows tell the tile nothing of the pointer's coming.
        tile->mouseEntered();
        ASSERT_TRUE(tile->playButton()->isVisible());
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, point);
        if (c.installs) {
            ASSERT_TRUE(processEventsUntil([&] { return !library.alerts.requests.isEmpty(); }));
            EXPECT_EQ(library.alerts.requests.first().message, QStringLiteral("Install App"));
            EXPECT_EQ(library.tab->currentIndex(), NSLibraryTabView::GridItem);
        } else {
            ASSERT_TRUE(processEventsUntil([&] { return library.tab->currentIndex() == NSLibraryTabView::GridDescriptionItem; }))
                << library.alerts.messages().join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(library.grid->gameDescriptionView()->appID(), 7000);
            EXPECT_FALSE(processEventsUntil([&] { return !library.alerts.requests.isEmpty(); }, 300))
                << library.alerts.messages().join(QLatin1Char('|')).toStdString();
        }
    }
}

// The tiles' names read on the theme's dark shelves, whatever the theme's
// own grid colour: a black one gives way to a light one.
TEST(GridView, TileNamesReadOnTheThemesShelves)
{
    const RegisteredHooks::Scope hooks;
    NSLibraryGridView::setThemeResources({}, [] {
        return QVariantMap{{QStringLiteral("Grid text color"), QStringLiteral("000000")},
                           {QStringLiteral("Background color"), QStringLiteral("0A1821")}};
    });
    GridLibrary library(CatalogueServiceFixture::generatedEntries(1));
    ASSERT_TRUE(library.showServerList(2));
    ASSERT_TRUE(processEventsUntil([&] { return library.grid->tiles().size() == 2; }));
    for (NSLibraryGridItem *tile : library.grid->tiles()) {
        const QColor text = tile->itemNameField()->palette().color(QPalette::WindowText);
        EXPECT_GE(ThemeTextColors::contrastRatio(text, QColor(0x0A, 0x18, 0x21)), 4.5) << text.name().toStdString();
    }
    // A colour of the theme that reads there is kept.
    NSLibraryGridView::setThemeResources({}, [] {
        return QVariantMap{{QStringLiteral("Grid text color"), QStringLiteral("FFD700")},
                           {QStringLiteral("Background color"), QStringLiteral("0A1821")}};
    });
    NSNotificationCenter::defaultCenter()->postNotificationName(UpdateThemeComponents);
    EXPECT_EQ(library.grid->tiles().at(1)->itemNameField()->palette().color(QPalette::WindowText), QColor(0xFF, 0xD7, 0x00));
    NSLibraryGridView::setThemeResources({}, {});
}

// The theme read again with the same shelf keeps the shelf scaled for it;
// another picture, or another scale, is scaled anew.
TEST(GridView, TheShelfIsScaledAgainOnlyForAnotherPictureOrScale)
{
    const RegisteredHooks::Scope hooks;
    QColor colour(120, 80, 40);
    NSLibraryGridView::setThemeResources(
        [&colour](const QString &) {
            QImage shelf(256, 64, QImage::Format_ARGB32);
            shelf.fill(colour);
            return shelf;
        },
        {});
    NSLibraryTabView tab{useNewCatalogueClient(), std::make_shared<CatalogueEntriesBuffer>()};
    auto *grid = dynamic_cast<NSLibraryGridView *>(tab.libraryGridView());
    ASSERT_TRUE(grid);
    const qint64 scaled = grid->bgImage().cacheKey();
    ASSERT_FALSE(grid->bgImage().isNull());
    NSNotificationCenter::defaultCenter()->postNotificationName(UpdateThemeComponents);
    EXPECT_EQ(grid->bgImage().cacheKey(), scaled);

    colour = QColor(20, 40, 160);
    NSNotificationCenter::defaultCenter()->postNotificationName(UpdateThemeComponents);
    EXPECT_NE(grid->bgImage().cacheKey(), scaled);
    EXPECT_EQ(grid->bgImage().pixelColor(0, 0), colour);

    const QSize before = grid->bgImage().size();
    const int value = grid->scaleSlider()->value();
    grid->scaleSlider()->setValue(value == grid->scaleSlider()->minimum() ? grid->scaleSlider()->maximum()
                                                                          : grid->scaleSlider()->minimum());
    EXPECT_NE(grid->bgImage().size(), before);
    grid->scaleSlider()->setValue(value);
    EXPECT_EQ(grid->bgImage().size(), before);
    NSLibraryGridView::setThemeResources({}, {});
}

// A local tile plays on hover; one whose bundle is gone shows the warning
// sign and no hover button.
TEST(GridView, LocalTilesAndAMissingPort)
{
    const QString root = TestEnvironment::makeScratchFolder(QStringLiteral("grid-local"));
    const QString here = makeWrapper(root, QStringLiteral("Here"));
    UserDefaults::setObject(QVariantList{QVariantMap{{NSAppsArray::nameKey, QStringLiteral("Gone")},
                                                     {NSAppsArray::pathKey, root + QStringLiteral("/Gone.app")}},
                                         QVariantMap{{NSAppsArray::nameKey, QStringLiteral("Here")},
                                                     {NSAppsArray::pathKey, here}}},
                            NSAppsArray::appListKey);
    NSLibraryTabView tab{useNewCatalogueClient(), std::make_shared<CatalogueEntriesBuffer>()};
    auto *grid = dynamic_cast<NSLibraryGridView *>(tab.libraryGridView());
    grid->collectionView()->setFixedSize(800, 730);
    tab.show();
    ASSERT_TRUE(processEventsUntil([&] { return grid->tiles().size() == 2; }));
    NSLibraryGridItem *gone = grid->tiles().at(0);
    NSLibraryGridItem *present = grid->tiles().at(1);
    ASSERT_TRUE(processEventsUntil([&] { return gone->itemFreeImageView()->isVisibleTo(gone); }));
    EXPECT_EQ(gone->itemFreeImageView()->pixmap().toImage().size(), grid->warningIcon().size());
    EXPECT_FALSE(gone->hasIcon());
    gone->mouseEntered();
    EXPECT_FALSE(gone->playButton());
    present->mouseEntered();
    ASSERT_TRUE(present->playButton());
    EXPECT_EQ(present->playButton()->text(), QStringLiteral("\u25BA"));

    // The smallest tiles: 95 by 120, the name at 13 / 2^1.25 points.
    grid->updateViewWithReducingScale(2);
    ASSERT_TRUE(processEventsUntil([&] { return grid->tiles().size() == 2; }));
    EXPECT_EQ(grid->tiles().at(1)->size(), QSize(95, 120));
    EXPECT_NEAR(grid->tiles().at(1)->itemNameField()->font().pointSizeF(), 5.47, 0.01);
}

namespace {

// Waits until what the grid had asked of its icon loader by the time the
// main thread's events so far have run has been fetched and answered: every
// request those loads make has reached the server.
bool iconLoadsDone(NSLibraryGridView *grid)
{
    const auto asked = std::make_shared<std::atomic<bool>>(false);
    DispatchQueue::dispatchBlockInMainQueue([asked] { *asked = true; });
    return processEventsUntil([&] { return asked->load() && !grid->iconLoader().isFetching(); });
}

}

// A catalogue tile off screen asks for nothing; once on screen its icon is
// fetched once, and a page change lets go of the icons it no longer shows.
TEST(GridView, IconsOnlyForTilesOnScreen)
{
    const RegisteredHooks::Scope hooks;
    // Ids no other test gives, so no icon of theirs is in the cache.
    const QVariantList entries = CatalogueServiceFixture::generatedEntries(30, 6000);
    GridLibrary library(entries);
    for (const QVariant &entry : entries)
        library.catalogue->setIcon(QStringLiteral("porter"), entry.toMap().value(QStringLiteral("path")).toString(),
                                   CatalogueServiceFixture::iconPng(Qt::darkGreen, 64));
    // The grid is out of sight while the classic list is in use.
    library.tab->oldNewLibrarySwitchAction(NSLibraryTabView::ClassicSegment);
    library.tab->libraryViewInUse()->localServerSwitch()->segmentActivated(NSAppsArray::TabServer);
    ASSERT_TRUE(processEventsUntil([&] { return library.tab->appsArray().tabType() == NSAppsArray::TabServer; }));
    NSLibraryGridView *grid = library.grid;
    grid->start();
    ASSERT_TRUE(processEventsUntil([&] { return grid->tiles().size() == 12; }));
    ASSERT_TRUE(iconLoadsDone(grid));
    const QByteArray firstIcon = "/wsis/porter/game-6000/Icon.png";
    EXPECT_TRUE(library.server.requestsTo(firstIcon).isEmpty());
    for (NSLibraryGridItem *tile : grid->tiles())
        EXPECT_FALSE(tile->hasIcon());

    library.tab->oldNewLibrarySwitchAction(NSLibraryTabView::GridSegment);
    ASSERT_TRUE(processEventsUntil([&] {
        const QList<NSLibraryGridItem *> tiles = grid->tiles();
        return std::all_of(tiles.begin(), tiles.end(), [](auto *t) { return t->hasIcon(); });
    }));
    grid->selectedPage(1);
    ASSERT_TRUE(iconLoadsDone(grid));
    EXPECT_EQ(library.server.requestsTo(firstIcon).size(), 1);

    grid->selectedPage(2);
    ASSERT_TRUE(processEventsUntil([&] {
        const QList<NSLibraryGridItem *> tiles = grid->tiles();
        return std::all_of(tiles.begin(), tiles.end(), [](auto *t) { return t->hasIcon(); });
    }));
    EXPECT_EQ(grid->collectionView()->findChildren<NSLibraryGridItem *>().size(), 12);
    EXPECT_TRUE(library.alerts.requests.isEmpty());
}

// The icons of the pages next to the one shown are decoded ahead from the
// icon cache on disk, never fetched: turned to through the page bar, such a
// page shows every icon at once, without waiting for the icon queue.
TEST(GridView, IconsOfTheNeighbourPagesAreDecodedAhead)
{
    const RegisteredHooks::Scope hooks;
    // Ids no other test gives, so no icon of theirs is in the cache.
    const QVariantList entries = CatalogueServiceFixture::generatedEntries(40, 7000);
    GridLibrary library(entries);
    for (const QVariant &entry : entries)
        library.catalogue->setIcon(QStringLiteral("porter"), entry.toMap().value(QStringLiteral("path")).toString(),
                                   CatalogueServiceFixture::iconPng(Qt::darkYellow, 64));
    ASSERT_TRUE(library.showServerList(41));
    NSLibraryGridView *grid = library.grid;
    const auto allIcons = [grid] {
        const QList<NSLibraryGridItem *> tiles = grid->tiles();
        return !tiles.isEmpty() && std::all_of(tiles.begin(), tiles.end(), [](auto *t) { return t->hasIcon(); });
    };
    ASSERT_TRUE(processEventsUntil([&] { return grid->tiles().size() == 12 && allIcons(); }));

    // A first visit to the second page puts its icons in the cache on disk.
    grid->selectedPage(2);
    ASSERT_TRUE(processEventsUntil(allIcons));
    grid->selectedPage(1);
    ASSERT_TRUE(processEventsUntil([&] { return allIcons() && !grid->isDecodingIconsAhead(); }));

    grid->pageSelector()->pageButtons().at(1)->click();
    EXPECT_EQ(grid->contentIndex(), 12u);
    ASSERT_EQ(grid->tiles().size(), 12);
    for (NSLibraryGridItem *tile : grid->tiles()) {
        EXPECT_TRUE(tile->hasIcon()) << tile->itemNameField()->text().toStdString();
        EXPECT_FALSE(tile->spinningLoader()->isVisibleTo(tile));
    }
    EXPECT_EQ(grid->tiles().first()->itemImageView()->pixmap().toImage().pixelColor(10, 10), QColor(Qt::darkYellow));

    // The third page's icons were never on screen: decoding ahead fetched none.
    ASSERT_TRUE(processEventsUntil([&] { return !grid->isDecodingIconsAhead(); }));
    ASSERT_TRUE(iconLoadsDone(grid));
    for (qsizetype index = 24; index < 36; ++index) {
        const QString path = grid->contentArray().at(index).toMap().value(QStringLiteral("path")).toString();
        EXPECT_TRUE(library.server.requestsTo(("/wsis/porter/" + path + "/Icon.png").toUtf8()).isEmpty()) << index;
    }
    EXPECT_TRUE(library.alerts.requests.isEmpty());
}

// Files dropped from the file manager join the local list; the server list
// takes none.
TEST(GridView, FilesDroppedOnTheGrid)
{
    const RegisteredHooks::Scope hooks;
    const QString root = TestEnvironment::makeScratchFolder(QStringLiteral("grid-drop"));
    const QString dropped = makeWrapper(root, QStringLiteral("Dropped"));
    UserDefaults::setObject(QVariantList{}, NSAppsArray::appListKey);
    GridLibrary library({});
    ASSERT_TRUE(processEventsUntil([&] { return library.grid->appsArray()->tabType() == NSAppsArray::TabLocal; }));
    NSLibraryGridView *grid = library.grid;

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(dropped)});
    const QPoint point(100, 100);
    const auto drop = [&] {
        // Each arrives unanswered, as the window system hands it on.
        QDragEnterEvent enter(point, Qt::CopyAction | Qt::LinkAction, &files, Qt::LeftButton, Qt::NoModifier);
        enter.ignore();
        QCoreApplication::sendEvent(grid, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent event(point, Qt::CopyAction | Qt::LinkAction, &files, Qt::LeftButton, Qt::NoModifier);
        event.ignore();
        QCoreApplication::sendEvent(grid, &event);
        return event.isAccepted();
    };
    ASSERT_TRUE(drop());
    ASSERT_TRUE(processEventsUntil([&] { return grid->tiles().size() == 1; }));
    EXPECT_EQ(library.tileNames(), QStringList{QStringLiteral("Dropped")});

    library.alerts.answerWith([](const QRXAlertRequest &) { return QRXAlertAnswer{}; });
    ASSERT_TRUE(library.showServerList(1));
    const QString other = makeWrapper(root, QStringLiteral("Other"));
    files.setUrls({QUrl::fromLocalFile(other)});
    EXPECT_FALSE(drop());
    // The list takes a dropped bundle before the drop returns, if at all.
    EXPECT_EQ(library.tab->appsArray().localAppsArray().size(), 1);
}

// The entry a tile's menu and hover button need comes from the catalogue
// service off the main thread: the window answers while it is outstanding.
TEST(GridView, TileEntriesLoadOffTheMainThread)
{
    const RegisteredHooks::Scope hooks;
    GridLibrary library(CatalogueServiceFixture::generatedEntries(3));
    QVariantMap description = CatalogueServiceFixture::listEntry(3, QStringLiteral("Game 3"));
    description.insert(QStringLiteral("description"), QStringLiteral("<p>Slow.</p>"));
    FixtureHttpServer::Reply held = FixtureHttpServer::Reply::text(QJsonDocument::fromVariant(description).toJson());
    held.contentType = "application/json";
    held.gate = std::make_shared<FixtureHttpServer::Gate>();
    library.catalogue->setRawReply(CatalogueServiceFixture::kDescriptionPath, held);
    ASSERT_TRUE(library.showServerList(4));
    ASSERT_TRUE(processEventsUntil([&] { return library.grid->tiles().size() == 4; }));
    NSLibraryGridItem *tile = library.grid->tiles().at(2);
    ASSERT_EQ(tile->representedDictionary().value(QStringLiteral("id")).toLongLong(), 3);

    tile->rightMouseDown(QPoint(40, 40));
    // Waiting for the entry there would have returned only once it came.
    EXPECT_EQ(held.gate->passed(), 0);
    ASSERT_TRUE(processEventsUntil([&] { return held.gate->held() == 1; }));
    EXPECT_FALSE(tile->contextMenu() && tile->contextMenu()->isVisible()) << "the menu waits for its entry";

    held.gate->open();
    ASSERT_TRUE(processEventsUntil([&] { return tile->contextMenu() && tile->contextMenu()->isVisible(); }));
    EXPECT_EQ(tile->contextMenu()->actions().first()->text(), QStringLiteral("Install"));
    EXPECT_EQ(library.grid->gameDescriptionView()->appID(), 3);
    // The library stays on the grid.
    EXPECT_EQ(library.tab->currentIndex(), NSLibraryTabView::GridItem);
    tile->contextMenu()->close();
    EXPECT_TRUE(library.alerts.requests.isEmpty());
}

// The entries a tile's menu and its click open are loaded for the tab: each
// load is told to the analytics the library tab was handed.
TEST(GridView, TheLoadsOfTileEntriesAreToldToTheAnalyticsOfTheTab)
{
    GridLibrary library(CatalogueServiceFixture::generatedEntries(3));
    library.catalogue->setDescription(2, CatalogueServiceFixture::listEntry(2, QStringLiteral("Game 2")));
    library.catalogue->setDescription(3, CatalogueServiceFixture::listEntry(3, QStringLiteral("Game 3")));
    const AnalyticsEndpoint analytics(library.server);
    library.tab->setAnalytics(analytics.analytics());
    ASSERT_TRUE(library.showServerList(4));
    ASSERT_TRUE(processEventsUntil([&] { return library.grid->tiles().size() == 4; }));
    const auto loads = [&analytics] { return analytics.fieldOfAction(QStringLiteral("LoadServerLibraryApp"), QStringLiteral("ev")); };

    NSLibraryGridItem *menuTile = library.grid->tiles().at(2);
    ASSERT_EQ(menuTile->representedDictionary().value(QStringLiteral("id")).toLongLong(), 3);
    menuTile->rightMouseDown(QPoint(40, 40));
    ASSERT_TRUE(processEventsUntil([&] { return menuTile->contextMenu() && menuTile->contextMenu()->isVisible(); }));
    menuTile->contextMenu()->close();
    ASSERT_TRUE(processEventsUntil([&] { return loads().size() == 1; }));
    EXPECT_EQ(loads(), QStringList{QStringLiteral("3")});

    NSLibraryGridItem *clickedTile = library.grid->tiles().at(1);
    ASSERT_EQ(clickedTile->representedDictionary().value(QStringLiteral("id")).toLongLong(), 2);
    clickedTile->itemActionButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return library.grid->gameDescriptionView()->appID() == 2; }));
    ASSERT_TRUE(processEventsUntil([&] { return loads().size() == 2; }));
    EXPECT_EQ(loads(), (QStringList{QStringLiteral("3"), QStringLiteral("2")}));
    EXPECT_TRUE(library.alerts.requests.isEmpty()) << library.alerts.messages().join(QLatin1Char('|')).toStdString();
}

// A click on a catalogue tile while the catalogue server can't be reached
// says so and stays on the grid.
TEST(GridView, ClickWithTheCatalogueUnreachable)
{
    const RegisteredHooks::Scope hooks;
    GridLibrary library(CatalogueServiceFixture::generatedEntries(3));
    ASSERT_TRUE(library.showServerList(4));
    ASSERT_TRUE(processEventsUntil([&] { return library.grid->tiles().size() == 4; }));
    NSWebUtilities::setHostResolver([](const QString &) { return false; });
    library.grid->tiles().at(1)->itemActionButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return !library.alerts.requests.isEmpty(); }));
    EXPECT_EQ(library.alerts.messages(),
              QStringList{QStringLiteral("An error occurred while connecting to the database! Please, check your "
                                         "internet connection and try again later.")});
    EXPECT_EQ(library.alerts.requests.first().alertType, 2);
    EXPECT_EQ(library.tab->currentIndex(), NSLibraryTabView::GridItem);
    EXPECT_EQ(library.tab->catalogueEntries()->count(), 0);
}

// An icon the server can't give leaves the spinner turning; the next update
// of the grid tries again and shows it once it is there.
TEST(GridView, MissingIconIsTriedAgain)
{
    const RegisteredHooks::Scope hooks;
    // Ids no other test gives, so no icon of theirs is in the cache.
    GridLibrary library(CatalogueServiceFixture::generatedEntries(2, 5000));
    ASSERT_TRUE(library.showServerList(3));
    NSLibraryGridView *grid = library.grid;
    ASSERT_TRUE(processEventsUntil([&] { return grid->tiles().size() == 3; }));
    NSLibraryGridItem *tile = grid->tiles().at(1);
    const QByteArray path = "/wsis/porter/game-5000/Icon.png";
    ASSERT_TRUE(processEventsUntil([&] { return !library.server.requestsTo(path).isEmpty() && !tile->isLoadingImage(); }));
    EXPECT_FALSE(tile->hasIcon());
    EXPECT_TRUE(tile->spinningLoader()->isVisibleTo(tile));

    library.catalogue->setIcon(QStringLiteral("porter"), QStringLiteral("game-5000"),
                               CatalogueServiceFixture::iconPng(Qt::magenta, 64));
    grid->selectedPage(1);
    ASSERT_TRUE(processEventsUntil([&] { return tile->hasIcon(); }));
    EXPECT_FALSE(tile->spinningLoader()->isVisibleTo(tile));
    EXPECT_EQ(tile->itemImageView()->pixmap().toImage().pixelColor(10, 10), QColor(Qt::magenta));
}

// A port changed or added follows on the page shown: the page stays, the
// changed tile shows the new name, and the tiles around keep what they show.
TEST(GridView, AChangedOrAddedPortShowsOnThePageShownWithoutARebuild)
{
    const RegisteredHooks::Scope hooks;
    const QString root = TestEnvironment::makeScratchFolder(QStringLiteral("grid-follows"));
    QVariantList records;
    for (int number = 1; number <= 14; ++number) {
        const QString name = QStringLiteral("Port %1").arg(number, 2, 10, QLatin1Char('0'));
        records.append(QVariantMap{{NSAppsArray::nameKey, name}, {NSAppsArray::pathKey, makeWrapper(root, name)}});
    }
    UserDefaults::setObject(records, NSAppsArray::appListKey);
    UserDefaults::removeObjectForKey(NSAppsArray::autoOrderKey);
    GridLibrary library({});
    NSLibraryGridView *grid = library.grid;
    ASSERT_TRUE(processEventsUntil([&] { return grid->tiles().size() == 12; }));
    grid->pageSelector()->pageButtons().at(1)->click();
    ASSERT_EQ(grid->contentIndex(), 12u);
    ASSERT_EQ(library.tileNames(), (QStringList{QStringLiteral("Port 13"), QStringLiteral("Port 14")}));
    const QList<NSLibraryGridItem *> tiles = grid->tiles();

    // What Apply in the properties window hands the library.
    const QString renamed = records.at(12).toMap().value(NSAppsArray::pathKey).toString();
    ASSERT_TRUE(PropertyList::writeToFile(renamed + QStringLiteral("/Contents/Info.plist"),
                                          QVariantMap{{QStringLiteral("CFBundleName"), QStringLiteral("Star Pilot")},
                                                      {QStringLiteral("CFBundleIconFile"), QStringLiteral("Wineskin")}}));
    QImage blue(256, 256, QImage::Format_ARGB32);
    blue.fill(Qt::blue);
    const auto port = NSPortManager::managerForWrapperAtPath(renamed);
    ASSERT_TRUE(port && port->icon().setIconWithImage(blue));
    library.tab->portChanged(renamed, false);
    ASSERT_TRUE(processEventsUntil([&] { return library.tileNames().value(0) == QStringLiteral("Star Pilot"); }));
    ASSERT_TRUE(processEventsUntil([&] {
        const QImage shown = tiles.first()->itemImageView()->pixmap().toImage();
        return !shown.isNull() && shown.pixelColor(shown.width() / 2, shown.height() / 2) == QColor(Qt::blue);
    }));
    EXPECT_EQ(grid->contentIndex(), 12u);
    EXPECT_EQ(grid->pageSelector()->selectedPage(), 2u);
    EXPECT_EQ(grid->tiles(), tiles);
    EXPECT_EQ(library.tileNames(), (QStringList{QStringLiteral("Star Pilot"), QStringLiteral("Port 14")}));

    // A port dropped on the grid joins the end of the list, on this page.
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(makeWrapper(root, QStringLiteral("Port 15")))});
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    enter.ignore();
    QCoreApplication::sendEvent(grid, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPoint(100, 100), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    drop.ignore();
    QCoreApplication::sendEvent(grid, &drop);
    ASSERT_TRUE(drop.isAccepted());
    ASSERT_TRUE(processEventsUntil([&] { return grid->tiles().size() == 3; }));
    EXPECT_EQ(grid->contentIndex(), 12u);
    EXPECT_EQ(grid->tiles().mid(0, 2), tiles);
    EXPECT_EQ(library.tileNames(),
              (QStringList{QStringLiteral("Star Pilot"), QStringLiteral("Port 14"), QStringLiteral("Port 15")}));
    EXPECT_TRUE(library.alerts.requests.isEmpty());
}
