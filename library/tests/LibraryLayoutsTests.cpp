#include "installation/WrapperCreation.h"
#include "library/CatalogueEntriesBuffer.h"
#include "library/NSAppData.h"
#include "library/NSAppsArray.h"
#include "library/NSDescriptionView.h"
#include "library/NSLibraryGridView.h"
#include "library/NSLibraryListView.h"
#include "library/NSLibraryTabView.h"
#include "library/NSLibraryViewBase.h"
#include "library/PortPageInstallation.h"
#include "platform/PropertyList.h"
#include "platform/RegisteredHooks.h"
#include "platform/UserDefaults.h"
#include "server/NSWebUtilities.h"
#include "widgets/NSColoredButton.h"
#include "widgets/NSSegmentedControl.h"

#include "installation/tests/WizardScreenshots.h"
#include "tests/support/AlertRecorder.h"
#include "tests/support/CatalogueServiceFixture.h"
#include "tests/support/FixtureHttpServer.h"
#include "tests/support/TestEnvironment.h"

#include "library/NSLibraryGridItem.h"
#include "library/NSLibraryListModel.h"
#include "tests/support/NewCatalogueClient.h"

#include <QAbstractButton>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QString makeWrapper(const QString &folder, const QString &fileName, const QString &bundleName)
{
    const QString wrapper = folder + QLatin1Char('/') + fileName;
    QDir().mkpath(wrapper + QStringLiteral("/Contents/MacOS"));
    QFile launcher(wrapper + QStringLiteral("/Contents/MacOS/WineskinLauncher"));
    EXPECT_TRUE(launcher.open(QIODevice::WriteOnly));
    EXPECT_TRUE(PropertyList::writeToFile(wrapper + QStringLiteral("/Contents/Info.plist"),
                                          QVariantMap{{QStringLiteral("CFBundleName"), bundleName}}));
    return wrapper;
}

QStringList tileNames(const NSLibraryGridView *grid)
{
    QStringList names;
    for (const NSLibraryGridItem *tile : grid->tiles())
        names.append(tile->itemNameField()->text());
    return names;
}

QString rowText(const NSLibraryListView *list, int row)
{
    return list->listModel()->index(row).data().toString();
}

// Two ports in the stored local list; their names in list order.
QStringList storeTwoLocalPorts(const QString &root)
{
    const QString first = makeWrapper(root, QStringLiteral("Ancient Quest.app"), QStringLiteral("Ancient Quest"));
    const QString second = makeWrapper(root, QStringLiteral("Space Pilot.app"), QStringLiteral("Space Pilot"));
    UserDefaults::setObject(QVariantList{QVariantMap{{NSAppsArray::nameKey, QStringLiteral("Ancient Quest")},
                                                     {NSAppsArray::pathKey, first}},
                                         QVariantMap{{NSAppsArray::nameKey, QStringLiteral("Space Pilot")},
                                                     {NSAppsArray::pathKey, second}}},
                            NSAppsArray::appListKey);
    return {QStringLiteral("Ancient Quest"), QStringLiteral("Space Pilot")};
}

void selectRow(NSLibraryListView *list, int row)
{
    list->appsListTable()->selectionModel()->select(list->listModel()->index(row), QItemSelectionModel::ClearAndSelect);
}

} // namespace

// The layouts as the program shows them: the stored local list and the
// catalogue's list from the fixture server, an entry chosen in each.
TEST(LibraryLayouts, BothLayoutsShowTheListsAndOpenTheChosenEntry)
{
    const QString root = TestEnvironment::makeScratchFolder(QStringLiteral("layouts"));
    const QString first = makeWrapper(root, QStringLiteral("Ancient Quest.app"), QStringLiteral("Ancient Quest"));
    const QString second = makeWrapper(root, QStringLiteral("Space Pilot.app"), QStringLiteral("Space Pilot"));
    UserDefaults::setObject(QVariantList{QVariantMap{{NSAppsArray::nameKey, QStringLiteral("Ancient Quest")},
                                                     {NSAppsArray::pathKey, first}},
                                         QVariantMap{{NSAppsArray::nameKey, QStringLiteral("Space Pilot")},
                                                     {NSAppsArray::pathKey, second}}},
                            NSAppsArray::appListKey);
    FixtureHttpServer server;
    ASSERT_TRUE(server.start());
    CatalogueServiceFixture catalogue(server);
    catalogue.setEntries(CatalogueServiceFixture::generatedEntries(12));
    QVariantMap description = CatalogueServiceFixture::listEntry(5, QStringLiteral("Game 05"));
    description.insert(QStringLiteral("description"), QStringLiteral("<p>A <b>port</b>.</p>"));
    catalogue.setDescription(5, description);
    NSWebUtilities::setHostResolver([](const QString &) { return true; });
    AlertRecorder alerts;

    NSLibraryTabView tab{useNewCatalogueClient(), std::make_shared<CatalogueEntriesBuffer>()};
    tab.resize(1000, 640);
    tab.show();
    auto *grid = dynamic_cast<NSLibraryGridView *>(tab.libraryGridView());
    auto *list = dynamic_cast<NSLibraryListView *>(tab.libraryListView());
    ASSERT_TRUE(grid && list);
    ASSERT_TRUE(processEventsUntil([&] { return grid->tiles().size() == 2; }));
    EXPECT_EQ(tileNames(grid), (QStringList{QStringLiteral("Ancient Quest"), QStringLiteral("Space Pilot")}));
    saveWizardScreenshot(tab, QStringLiteral("library-grid-local"));

    // A tile turns the tab to the grid's port page with its entry; the way
    // back leaves the page empty.
    grid->tiles().at(1)->itemActionButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return tab.currentIndex() == NSLibraryTabView::GridDescriptionItem; }));
    ASSERT_TRUE(grid->gameDescriptionView()->appData());
    EXPECT_EQ(grid->gameDescriptionView()->appData()->appName(), QStringLiteral("Space Pilot"));
    grid->backToList();
    EXPECT_EQ(tab.currentIndex(), NSLibraryTabView::GridItem);
    EXPECT_FALSE(grid->gameDescriptionView()->appData());
    grid->tiles().at(1)->itemActionButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return tab.currentIndex() == NSLibraryTabView::GridDescriptionItem; }));

    // The server list in the classic layout, whose page takes over the entry
    // shown; a row shows its catalogue entry.
    tab.oldNewLibrarySwitchAction(NSLibraryTabView::ClassicSegment);
    ASSERT_EQ(tab.libraryViewInUse(), list);
    ASSERT_TRUE(list->gameDescriptionView()->appData());
    EXPECT_EQ(list->gameDescriptionView()->appData()->appName(), QStringLiteral("Space Pilot"));
    list->localServerSwitch()->segmentActivated(NSAppsArray::TabServer);
    ASSERT_TRUE(processEventsUntil([&] { return list->listModel()->rowCount() == 12; }));
    EXPECT_EQ(rowText(list, 0), QStringLiteral("Game 02"));
    selectRow(list, 3);
    ASSERT_TRUE(processEventsUntil([&] { return list->gameDescriptionView()->appData()->appID() == 5; }));
    EXPECT_TRUE(tab.catalogueEntries()->entryForID(qint64(5)));
    EXPECT_TRUE(alerts.requests.isEmpty());
    saveWizardScreenshot(tab, QStringLiteral("library-classic-server"));
}

// The layout the window doesn't open with is built when its switch is first
// pressed, and shows then what it always showed: the local list, its port
// page's buttons themed as the other layout's.
TEST(LibraryLayouts, TheOtherLayoutIsBuiltByItsSwitchAndShowsTheList)
{
    const QStringList names = storeTwoLocalPorts(TestEnvironment::makeScratchFolder(QStringLiteral("other-layout")));
    AlertRecorder alerts;

    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic ? "opens with the classic list" : "opens with the grid");
        UserDefaults::setObject(classic, NSLibraryTabView::useOldLibraryKey);
        NSLibraryTabView tab{useNewCatalogueClient(), std::make_shared<CatalogueEntriesBuffer>()};
        tab.resize(1000, 640);
        tab.show();
        NSLibraryTabView::ButtonsTheme theme;
        theme.smallTextColor = QColor(QStringLiteral("#123456"));
        theme.bigTextColor = QColor(QStringLiteral("#654321"));
        tab.setButtonsTheme(theme);
        EXPECT_EQ(tab.count(), 3);
        EXPECT_EQ(tab.findChildren<NSLibraryListView *>().isEmpty(), !classic);
        EXPECT_EQ(tab.findChildren<NSLibraryGridView *>().isEmpty(), classic);

        auto *layoutButton = qobject_cast<QAbstractButton *>(
            tab.oldNewLibrarySwitch()->findChildren<QAbstractButton *>().value(classic ? NSLibraryTabView::GridSegment
                                                                                       : NSLibraryTabView::ClassicSegment));
        ASSERT_TRUE(layoutButton);
        QTest::mouseClick(layoutButton, Qt::LeftButton);
        EXPECT_EQ(NSLibraryTabView::isUsingClassicLibraryLayout(), !classic);
        const QList<NSLibraryListView *> lists = tab.findChildren<NSLibraryListView *>();
        const QList<NSLibraryGridView *> grids = tab.findChildren<NSLibraryGridView *>();
        ASSERT_EQ(lists.size(), 1);
        ASSERT_EQ(grids.size(), 1);
        NSLibraryListView *list = lists.first();
        NSLibraryGridView *grid = grids.first();
        EXPECT_EQ(tab.count(), 3);
        EXPECT_EQ(tab.widget(NSLibraryTabView::ClassicLayoutItem), list);
        EXPECT_EQ(tab.widget(NSLibraryTabView::GridItem), grid);
        EXPECT_EQ(tab.widget(NSLibraryTabView::GridDescriptionItem), grid->descriptionPage());
        EXPECT_EQ(tab.libraryListView(), list);
        EXPECT_EQ(tab.libraryGridView(), grid);
        if (classic) {
            EXPECT_EQ(tab.currentWidget(), grid);
            ASSERT_TRUE(processEventsUntil([&] { return tileNames(grid) == names; }));
            EXPECT_EQ(tab.collectionActionButton()->textColor(), theme.smallTextColor);
            EXPECT_EQ(tab.collectionBottomButton()->textColor(), theme.bigTextColor);
        } else {
            EXPECT_EQ(tab.currentWidget(), list);
            ASSERT_TRUE(processEventsUntil([&] { return list->listModel()->rowCount() == 2; }));
            EXPECT_EQ(rowText(list, 0), names.at(0));
            EXPECT_EQ(rowText(list, 1), names.at(1));
            for (NSColoredButton *button : {tab.actionButton(), tab.trailerButton(), tab.moreButton()})
                EXPECT_EQ(button->textColor(), theme.smallTextColor);
        }
        // The switch and the shared controls stand in the layout shown.
        EXPECT_TRUE(tab.oldNewLibrarySwitch()->isVisible());
        EXPECT_TRUE(tab.refreshButton()->isVisible());
    }
    EXPECT_TRUE(alerts.requests.isEmpty()) << alerts.messages().join(QLatin1Char('\n')).toStdString();
}

// The grid's port page is made when a tile first opens it, with what every
// port page gets: the installation controller and the theme of its buttons.
TEST(LibraryLayouts, TheGridsPortPageIsMadeByTheFirstTileThatOpensIt)
{
    const QStringList names = storeTwoLocalPorts(TestEnvironment::makeScratchFolder(QStringLiteral("grid-page")));
    UserDefaults::setObject(false, NSLibraryTabView::useOldLibraryKey);
    AlertRecorder alerts;
    NSLibraryTabView tab{useNewCatalogueClient(), std::make_shared<CatalogueEntriesBuffer>()};
    tab.resize(1000, 640);
    tab.show();
    NSLibraryTabView::ButtonsTheme theme;
    theme.smallTextColor = QColor(QStringLiteral("#123456"));
    tab.setButtonsTheme(theme);
    const auto creator = std::make_shared<WrapperCreation>(useNewCatalogueClient());
    tab.setPortPagesCreator(creator);
    auto *grid = dynamic_cast<NSLibraryGridView *>(tab.libraryGridView());
    ASSERT_TRUE(grid);
    ASSERT_TRUE(processEventsUntil([&] { return tileNames(grid) == names; }));
    EXPECT_FALSE(grid->hasDescriptionView());
    EXPECT_TRUE(grid->descriptionPage()->findChildren<NSDescriptionView *>().isEmpty());

    grid->tiles().at(1)->itemActionButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return tab.currentIndex() == NSLibraryTabView::GridDescriptionItem; }));
    const QList<NSDescriptionView *> pages = grid->descriptionPage()->findChildren<NSDescriptionView *>();
    ASSERT_EQ(pages.size(), 1);
    NSDescriptionView *page = pages.first();
    EXPECT_EQ(grid->gameDescriptionView(), page);
    EXPECT_TRUE(page->isVisible());
    ASSERT_TRUE(page->appData());
    EXPECT_EQ(page->appData()->appName(), names.at(1));
    EXPECT_EQ(page->portPageInstallation().creator(), creator);
    EXPECT_EQ(page->appActionButton()->textColor(), theme.smallTextColor);
    EXPECT_EQ(tab.collectionActionButton(), page->appActionButton());

    // Its Back button leaves it empty; the next tile shows in the same page.
    QPushButton *back = nullptr;
    for (QPushButton *button : grid->descriptionPage()->findChildren<QPushButton *>()) {
        if (button->text() == QStringLiteral("Back"))
            back = button;
    }
    ASSERT_TRUE(back);
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(tab.currentIndex(), NSLibraryTabView::GridItem);
    EXPECT_FALSE(page->appData());
    grid->tiles().at(0)->itemActionButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return tab.currentIndex() == NSLibraryTabView::GridDescriptionItem; }));
    EXPECT_EQ(grid->gameDescriptionView(), page);
    ASSERT_TRUE(page->appData());
    EXPECT_EQ(page->appData()->appName(), names.at(0));
    EXPECT_TRUE(alerts.requests.isEmpty()) << alerts.messages().join(QLatin1Char('\n')).toStdString();
}

// The refresh button of either layout fetches the catalogue's list again
// during the run: an entry published since the first fetch appears.
TEST(LibraryLayouts, TheRefreshButtonFetchesTheServerListAgain)
{
    const RegisteredHooks::Scope hooks;
    FixtureHttpServer server;
    ASSERT_TRUE(server.start());
    CatalogueServiceFixture catalogue(server);
    NSWebUtilities::setHostResolver([](const QString &) { return true; });
    UserDefaults::setObject(QVariantList{}, NSAppsArray::appListKey);
    AlertRecorder alerts;

    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic ? "classic list" : "grid");
        catalogue.setEntries({CatalogueServiceFixture::listEntry(12, QStringLiteral("Zork")),
                              CatalogueServiceFixture::listEntry(13, QStringLiteral("Abe"))});
        UserDefaults::setObject(classic, NSLibraryTabView::useOldLibraryKey);
        NSLibraryTabView tab{useNewCatalogueClient(), std::make_shared<CatalogueEntriesBuffer>()};
        tab.resize(1000, 640);
        tab.show();
        auto *list = dynamic_cast<NSLibraryListView *>(tab.libraryListView());
        auto *grid = dynamic_cast<NSLibraryGridView *>(tab.libraryGridView());
        ASSERT_TRUE(grid && list);
        const auto shownNames = [&] {
            QStringList names;
            if (classic) {
                for (int row = 0; row < list->listModel()->rowCount(); ++row)
                    names.append(rowText(list, row));
            } else {
                names = tileNames(grid);
            }
            return names;
        };
        const qsizetype requestsBefore = server.requestsTo(CatalogueServiceFixture::kListPath).size();
        tab.libraryViewInUse()->localServerSwitch()->segmentActivated(NSAppsArray::TabServer);
        ASSERT_TRUE(processEventsUntil([&] { return shownNames().contains(QStringLiteral("Zork")); }));
        EXPECT_FALSE(shownNames().contains(QStringLiteral("Myst")));
        EXPECT_EQ(server.requestsTo(CatalogueServiceFixture::kListPath).size(), requestsBefore + 1);

        catalogue.setEntries({CatalogueServiceFixture::listEntry(12, QStringLiteral("Zork")),
                              CatalogueServiceFixture::listEntry(13, QStringLiteral("Abe")),
                              CatalogueServiceFixture::listEntry(14, QStringLiteral("Myst"))});
        QPushButton *refresh = tab.refreshButton();
        ASSERT_TRUE(refresh->isVisible());
        QTest::mouseClick(refresh, Qt::LeftButton);
        ASSERT_TRUE(processEventsUntil([&] { return shownNames().contains(QStringLiteral("Myst")); }));
        EXPECT_EQ(server.requestsTo(CatalogueServiceFixture::kListPath).size(), requestsBefore + 2);
        if (!classic)
            saveWizardScreenshot(tab, QStringLiteral("library-grid-server-refreshed"));
    }
    EXPECT_TRUE(alerts.requests.isEmpty()) << alerts.messages().join(QLatin1Char('\n')).toStdString();
    NSWebUtilities::setHostResolver({});
}

// Both layouts with a catalogue of 1,000 entries and their icons, as a person
// sees them: the grid's first pages with their tiles and stickers, and the
// classic list with its coloured rows.
TEST(LibraryLayouts, BothLayoutsWithALargeCatalogue)
{
    const RegisteredHooks::Scope hooks;
    FixtureHttpServer server;
    ASSERT_TRUE(server.start());
    CatalogueServiceFixture catalogue(server);
    QVariantList entries = CatalogueServiceFixture::generatedEntries(1000);
    for (int index = 0; index < entries.size(); ++index) {
        QVariantMap entry = entries.at(index).toMap();
        // A few fresh, updated and native entries, as a real catalogue has.
        if (index % 11 == 0)
            entry.insert(QStringLiteral("created"), QDate::currentDate().addDays(-2).toString(QStringLiteral("dd/MM/yyyy")));
        else if (index % 13 == 0)
            entry.insert(QStringLiteral("updated"), QDate::currentDate().addDays(-1).toString(QStringLiteral("dd/MM/yyyy")));
        if (index % 17 == 0)
            entry.insert(QStringLiteral("native"), true);
        entries[index] = entry;
        catalogue.setIcon(entry.value(QStringLiteral("creator")).toString(), entry.value(QStringLiteral("path")).toString(),
                          CatalogueServiceFixture::iconPng(QColor::fromHsv((index * 37) % 360, 160, 220), 128));
    }
    catalogue.setEntries(entries);
    QVariantMap chosen = CatalogueServiceFixture::listEntry(11, QStringLiteral("Game 0011"));
    chosen.insert(QStringLiteral("description"), QStringLiteral("<p>The eleventh game of the catalogue.</p>"));
    catalogue.setDescription(11, chosen);
    NSWebUtilities::setHostResolver([](const QString &) { return true; });
    UserDefaults::setObject(QVariantList{}, NSAppsArray::appListKey);
    // A theme's shelves, as the program registers its themes' images.
    NSLibraryGridView::setThemeResources(
        [](const QString &) {
            QImage shelf(256, 64, QImage::Format_ARGB32);
            shelf.fill(QColor(120, 80, 40));
            return shelf;
        },
        {});
    AlertRecorder alerts;

    NSLibraryTabView tab{useNewCatalogueClient(), std::make_shared<CatalogueEntriesBuffer>()};
    tab.resize(1200, 820);
    tab.show();
    auto *grid = dynamic_cast<NSLibraryGridView *>(tab.libraryGridView());
    ASSERT_TRUE(grid);
    grid->drawCollectionViewDockLoadingImage();
    EXPECT_FALSE(grid->bgImage().isNull());
    grid->localServerSwitch()->segmentActivated(NSAppsArray::TabServer);
    ASSERT_TRUE(processEventsUntil([&] { return grid->contentArray().size() == 1001; }));
    const auto allIcons = [&] {
        const QList<NSLibraryGridItem *> tiles = grid->tiles();
        return !tiles.isEmpty() && std::all_of(tiles.begin(), tiles.end(), [](auto *tile) { return tile->hasIcon(); });
    };
    ASSERT_TRUE(processEventsUntil(allIcons, 30000));
    const quint64 perPage = grid->countVisibleItems();
    EXPECT_EQ(quint64(grid->tiles().size()), perPage);
    EXPECT_EQ(grid->pageSelector()->numberOfPages(), NSLibraryGridView::numberOfPagesForItems(1001, perPage));
    saveWizardScreenshot(tab, QStringLiteral("library-grid-server-1000"));
    grid->pageSelector()->pageButtons().at(1)->click();
    ASSERT_TRUE(processEventsUntil(allIcons, 30000));
    grid->tiles().at(0)->mouseEntered();
    saveWizardScreenshot(tab, QStringLiteral("library-grid-server-1000-page2"));
    grid->tiles().at(0)->mouseExited();

    tab.oldNewLibrarySwitchAction(NSLibraryTabView::ClassicSegment);
    auto *list = dynamic_cast<NSLibraryListView *>(tab.libraryListView());
    ASSERT_TRUE(list);
    ASSERT_TRUE(processEventsUntil([&] { return list->listModel()->rowCount() == 1000; }));
    selectRow(list, 9);
    ASSERT_TRUE(processEventsUntil([&] {
        return list->gameDescriptionView()->appData() && list->gameDescriptionView()->appData()->isValid();
    }, 20000));
    saveWizardScreenshot(tab, QStringLiteral("library-classic-server-1000"));
    EXPECT_EQ(list->gameDescriptionView()->appID(), 11);
    EXPECT_TRUE(alerts.requests.isEmpty()) << alerts.messages().join(QLatin1Char('\n')).toStdString();
    NSWebUtilities::setHostResolver({});
    NSLibraryGridView::setThemeResources({}, {});
}

// The search field's clear button looks its icon up in the desktop's icon
// theme: each layout sets it up when a search is first typed, not when the
// window is made.
TEST(LibraryLayouts, EachLayoutsSearchFieldGetsItsClearButtonWithItsFirstText)
{
    NSLibraryTabView tab{useNewCatalogueClient(), std::make_shared<CatalogueEntriesBuffer>()};
    tab.resize(900, 600);
    for (int index : {0, 1}) {
        SCOPED_TRACE(index);
        auto *layout = dynamic_cast<NSLibraryViewBase *>(index == 0 ? tab.libraryListView() : tab.libraryGridView());
        ASSERT_NE(layout, nullptr);
        tab.selectTabViewItemAtIndex(tab.indexOf(dynamic_cast<QWidget *>(layout)));
        tab.show();
        ASSERT_TRUE(layout->isVisible());
        EXPECT_FALSE(layout->searchField()->isClearButtonEnabled());
        QTest::keyClicks(layout->searchField(), QStringLiteral("quest"));
        EXPECT_TRUE(layout->searchField()->isClearButtonEnabled());
        EXPECT_EQ(layout->searchText(), QStringLiteral("quest"));
        layout->searchField()->clear();
        tab.hide();
    }
}
