#include "library/CatalogueEntriesBuffer.h"
#include "platform/RegisteredHooks.h"
#include "shell/NSRankingList.h"

#include "installation/tests/WizardScreenshots.h"
#include "library/NSDescriptionView.h"
#include "library/NSLibraryTabView.h"
#include "server/NSWebUtilities.h"
#include "shell/MainWindow.h"
#include "shell/TabsManager.h"
#include "shell/tests/RankingFixture.h"
#include "tests/support/NewCatalogueClient.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>

namespace {

QVariantMap entry(qint64 id, const QString &name, const QVariant &date, const QVariant &downloads, const QVariant &rate)
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("name"), name}, {QStringLiteral("date"), date},
            {QStringLiteral("downloads"), downloads}, {QStringLiteral("rate"), rate}};
}

class RankingListTest : public RankingFixture
{
protected:
    // What a test sets of the program's hooks goes with it.
    const RegisteredHooks::Scope hooks;
    // A main window whose three lists hold 25 entries each, shown on the rankings page.
    void fillLists(MainWindow &window)
    {
        const QStringList names{QStringLiteral("Fallout: New Vegas"), QStringLiteral("The Witcher 3: Wild Hunt"),
                                QStringLiteral("Half-Life 2"), QStringLiteral("Age of Empires II"),
                                QStringLiteral("Diablo II: Lord of Destruction"), QStringLiteral("Grim Fandango Remastered"),
                                QStringLiteral("Baldur's Gate II"), QStringLiteral("Mass Effect 2")};
        for (NSRankingList *list : {window.rankingListLatest(), window.rankingListPopular(), window.rankingListHighrated()}) {
            QVariantList entries;
            for (int i = 0; i < 25; ++i)
                entries.append(entry(100 + i, names[(i * 3 + list->tableType().size()) % names.size()],
                                     QStringLiteral("%1/11/2026").arg(28 - i, 2, 10, QLatin1Char('0')),
                                     48213 - 1711 * i, 4.96 - 0.061 * i));
            list->setAppsMenuArrayForTesting(entries);
        }
    }
};

}

TEST(RankingListTexts, EachTypeWritesItsRowsInTheUsersLocale)
{
    NSRankingList list;
    list.setAppsMenuArrayForTesting(QVariantList{
        entry(5, QStringLiteral("Some Game"), QStringLiteral("14/12/2026"), 12345, 4.26),
        entry(6, QStringLiteral("<b>Other</b>"), QStringLiteral("01/01/2025"), 7, 4.25),
        entry(7, QStringLiteral("Big"), QStringLiteral("02/02/2025"), 1234567.0, 3),
    });
    struct Case
    {
        const char *locale;
        const char *type;
        int row;
        QString text;
    };
    const Case cases[] = {
        {"en_US", "latest", 0, QStringLiteral("(14/12/2026) Some Game")},
        {"en_US", "popular", 0, QStringLiteral("(12,345 down.) Some Game")},
        {"en_US", "popular", 1, QStringLiteral("(7 down.) <b>Other</b>")},
        {"en_US", "popular", 2, QStringLiteral("(1,234,567 down.) Big")},
        {"en_US", "highrated", 0, QStringLiteral("4.3 - Some Game")},
        {"en_US", "highrated", 2, QStringLiteral("3.0 - Big")},
        {"de_DE", "popular", 0, QStringLiteral("(12.345 down.) Some Game")},
        {"de_DE", "highrated", 0, QStringLiteral("4,3 - Some Game")},
        {"en_US", "weekly", 0, QStringLiteral("Some Game")},
        {"en_US", "", 1, QStringLiteral("<b>Other</b>")},
    };
    for (const Case &c : cases) {
        LocaleScope locale{QLocale(QString::fromLatin1(c.locale))};
        list.setTableType(QString::fromLatin1(c.type));
        EXPECT_EQ(list.textForRow(c.row), c.text) << c.locale << " " << c.type << " " << c.row;
        // What the table shows, as plain text.
        EXPECT_EQ(list.rankingTable()->item(c.row, 0)->text(), c.text) << c.locale << " " << c.type << " " << c.row;
    }
    // Each type's own function, whatever the list's type.
    LocaleScope english{QLocale(QStringLiteral("en_US"))};
    EXPECT_EQ(list.valueForHighratedPortAtRow(0), QStringLiteral("4.3 - Some Game"));
    EXPECT_EQ(list.valueForPopularPortAtRow(0), QStringLiteral("(12,345 down.) Some Game"));
    EXPECT_EQ(list.valueForLatestPortAtRow(0), QStringLiteral("(14/12/2026) Some Game"));
    // Rows outside the entries read as nothing rather than out of bounds.
    EXPECT_EQ(list.valueForLatestPortAtRow(3), QStringLiteral("() "));
    EXPECT_EQ(list.valueForLatestPortAtRow(-1), QStringLiteral("() "));
}

TEST(RankingListTexts, NoEntriesNoRowsAndNothingToEdit)
{
    NSRankingList list;
    list.setTableType(QStringLiteral("latest"));
    EXPECT_FALSE(list.appsMenuArray());
    EXPECT_EQ(list.numberOfRowsInTableView(), 0);
    EXPECT_EQ(list.rankingTable()->rowCount(), 0);
    list.setAppsMenuArrayForTesting(QVariantList{entry(5, QStringLiteral("A"), QStringLiteral("d"), 1, 1)});
    EXPECT_EQ(list.numberOfRowsInTableView(), 1);
    EXPECT_EQ(list.rankingTable()->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(list.rankingTable()->item(0, 0)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(list.rankingTable()->horizontalHeader()->isHidden());
    EXPECT_TRUE(list.rankingTable()->verticalHeader()->isHidden());
    EXPECT_EQ(list.rankingTable()->columnCount(), 1);
}

TEST(RankingListGeometry, RowsAndTextFollowTheListsSizeAndNeverVanish)
{
    struct Case
    {
        int height;
        double cellHeight;
        int rowHeight;
        double fontSize;
        int pixelSize;
    };
    const Case cases[] = {
        {580, 20, 20, 16, 16}, {105, 1, 1, 0.8, 1}, {80, 1, 1, 0.8, 1}, {40, 1, 1, 0.8, 1}, {0, 1, 1, 0.8, 1},
        {1080, 40, 40, 32, 32},
    };
    NSRankingList list;
    list.setTableType(QStringLiteral("latest"));
    QVariantList entries;
    for (int i = 0; i < 25; ++i)
        entries.append(entry(i + 2, QStringLiteral("Game %1").arg(i), QStringLiteral("01/01/2026"), i, 1));
    list.setAppsMenuArrayForTesting(entries);
    list.show();
    for (const Case &c : cases) {
        QSignalSpy reloaded(&list, &NSRankingList::reloaded);
        list.resize(420, c.height);
        QCoreApplication::processEvents();
        EXPECT_FALSE(reloaded.isEmpty()) << c.height << ": a resize reloads";
        EXPECT_DOUBLE_EQ(NSRankingList::cellHeightForListHeight(c.height), c.cellHeight) << c.height;
        EXPECT_DOUBLE_EQ(list.tableViewCellHeight(), c.cellHeight) << c.height;
        EXPECT_DOUBLE_EQ(NSRankingList::fontSizeForCellHeight(c.cellHeight), c.fontSize) << c.height;
        const QFont font = list.rowFont();
        EXPECT_EQ(font.pixelSize(), c.pixelSize) << c.height;
        EXPECT_EQ(font.stretch(), NSRankingList::stretchForTableWidth(list.rankingTable()->width(), c.cellHeight)) << c.height;
        EXPECT_GE(font.stretch(), 1) << c.height;
        EXPECT_EQ(list.rankingTable()->rowHeight(0), c.rowHeight) << c.height;
        EXPECT_EQ(list.rankingTable()->rowHeight(24), c.rowHeight) << c.height;
        EXPECT_EQ(list.rankingTable()->item(24, 0)->font(), font) << c.height;
    }
}

TEST(RankingListGeometry, TheStretchFillsTheWidthWithinQtsRange)
{
    struct Case
    {
        double width;
        double cellHeight;
        int stretch;
    };
    const Case cases[] = {
        {420, 20, 100},  // 21 row heights wide: the font's own width
        {210, 20, 50},   {630, 20, 150}, {0, 20, 1},  {-50, 20, 1}, {1e9, 1, 4000},
        {300, 0, 1429},  // a row of no height counts as one point
        {300, -7, 1429},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NSRankingList::stretchForTableWidth(c.width, c.cellHeight), c.stretch) << c.width << " " << c.cellHeight;
}

TEST_F(RankingListTest, ADoubleClickOpensTheSelectedEntrysPortPage)
{
    MainWindow window{useNewCatalogueClient(), std::make_shared<CatalogueEntriesBuffer>()};
    window.setAnalytics(analytics->analytics());
    window.resize(1024, 680);
    window.show();
    fillLists(window);
    NSRankingList *list = window.rankingListPopular();
    QVariantList entries = *list->appsMenuArray();
    QVariantMap second = entries[1].toMap();
    second.insert(QStringLiteral("id"), QStringLiteral("77")); // the id as a text, as some replies give it
    entries[1] = second;
    list->setAppsMenuArrayForTesting(entries);
    window.tabManager()->openTab(TabsManager::RankingsTab);
    NSDescriptionView *page = window.libraryTabSelector()->gameDescriptionView();

    // A real double click on the second row.
    QSignalSpy shown(list, &NSRankingList::entryShown);
    const QRect row = list->rankingTable()->visualRect(list->rankingTable()->model()->index(1, 0));
    // The press of a double click comes first, as the window system sends it.
    QTest::mousePress(list->rankingTable()->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(list->rankingTable()->viewport(), Qt::LeftButton, {}, row.center());
    ASSERT_TRUE(shown.wait(10000));
    EXPECT_EQ(window.mainTabView()->currentIndex(), int(TabsManager::LibraryTab));
    ASSERT_TRUE(page->appData());
    EXPECT_EQ(page->appData()->appID(), 77);
    EXPECT_EQ(page->appData()->appName(), QStringLiteral("Some Game"));
    EXPECT_EQ(window.libraryTabSelector()->currentIndex(), NSLibraryTabView::isUsingClassicLibraryLayout() ? 0 : 2);
    EXPECT_EQ(server.requestsTo("/api/appDescription1.0.php").size(), 1);
    // The rankings page was left for the library, which analytics heard of.
    ASSERT_TRUE(processEventsUntil([&] { return analytics->actions().count(QStringLiteral("ChangeTab")) == 2; }));
    // So did it of the entry's load, fetched for the list.
    const auto loads = [&] { return analytics->fieldOfAction(QStringLiteral("LoadServerLibraryApp"), QStringLiteral("ev")); };
    ASSERT_TRUE(processEventsUntil([&] { return !loads().isEmpty(); }));
    EXPECT_EQ(loads(), QStringList{QStringLiteral("77")});

    // An entry that can't be fetched: the library with an empty port page.
    window.tabManager()->openTab(TabsManager::RankingsTab);
    list->rankingTable()->selectRow(0);
    shown.clear();
    list->doubleAction();
    ASSERT_TRUE(shown.wait(10000));
    EXPECT_EQ(window.mainTabView()->currentIndex(), int(TabsManager::LibraryTab));
    EXPECT_FALSE(page->appData());
    EXPECT_EQ(server.requestsTo("/api/appDescription1.0.php").size(), 2);
}

TEST_F(RankingListTest, ADoubleClickWithoutASelectionDoesNothing)
{
    MainWindow window{useNewCatalogueClient(), std::make_shared<CatalogueEntriesBuffer>()};
    window.resize(1024, 680);
    window.show();
    window.tabManager()->openTab(TabsManager::RankingsTab);
    NSRankingList *list = window.rankingListLatest();

    // Without entries, and with entries but no row selected.
    QSignalSpy shown(list, &NSRankingList::entryShown);
    list->doubleAction();
    fillLists(window);
    list->rankingTable()->clearSelection();
    list->doubleAction();
    // A double click below the last row hits no entry either.
    list->resize(list->width(), 1000);
    QTest::mouseDClick(list->rankingTable()->viewport(), Qt::LeftButton, {},
                       QPoint(10, list->rankingTable()->viewport()->height() - 2));
    // The opening of an entry is posted back to the main thread: let it come, if it would.
    QSignalSpy reloaded(window.rankingListPopular(), &NSRankingList::reloaded);
    window.rankingListPopular()->loadRankingListForVideoCard(QStringLiteral("NVIDIA"));
    ASSERT_TRUE(reloaded.wait(10000));
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(window.mainTabView()->currentIndex(), int(TabsManager::RankingsTab));
    EXPECT_TRUE(server.requestsTo("/api/appDescription1.0.php").isEmpty());
}

TEST_F(RankingListTest, TheRankingsPageShowsThreeListsSideBySide)
{
    LocaleScope english{QLocale(QStringLiteral("en_US"))};
    MainWindow window{useNewCatalogueClient(), std::make_shared<CatalogueEntriesBuffer>()};
    window.resize(1100, 720);
    window.show();
    fillLists(window);
    // Offline, so that the opening asks nothing of this computer's card.
    NSWebUtilities::setHostResolver([](const QString &) { return false; });
    window.tabManager()->openTab(TabsManager::RankingsTab);
    QCoreApplication::processEvents();
    NSRankingList *latest = window.rankingListLatest();
    NSRankingList *popular = window.rankingListPopular();
    NSRankingList *highrated = window.rankingListHighrated();
    EXPECT_LT(latest->geometry().right(), popular->geometry().left());
    EXPECT_LT(popular->geometry().right(), highrated->geometry().left());
    EXPECT_EQ(latest->height(), highrated->height());
    EXPECT_EQ(popular->rankingTable()->item(0, 0)->text().left(14), QStringLiteral("(48,213 down.)"));
    saveWizardScreenshot(window, QStringLiteral("rankings-page"));
}
