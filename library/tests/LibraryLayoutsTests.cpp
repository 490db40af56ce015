#include "library/NSAppData.h"
#include "library/NSAppsArray.h"
#include "library/NSDescriptionView.h"
#include "library/NSLibraryGridView.h"
#include "library/NSLibraryListView.h"
#include "library/NSLibraryTabView.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"
#include "server/NSWebUtilities.h"
#include "shell/widgets/NSSegmentedControl.h"

#include "install/tests/WizardScreenshots.h"
#include "tests/support/AlertRecorder.h"
#include "tests/support/CatalogueServiceFixture.h"
#include "tests/support/FixtureHttpServer.h"
#include "tests/support/TestEnvironment.h"

#include "library/NSLibraryGridItem.h"
#include "library/NSLibraryListModel.h"

#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QPushButton>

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

    NSLibraryTabView tab;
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
    EXPECT_TRUE(NSAppData::serverAppsBufferObjectForKey(qint64(5)));
    EXPECT_TRUE(alerts.requests.isEmpty());
    saveWizardScreenshot(tab, QStringLiteral("library-classic-server"));
}
