#include "library/CatalogueEntriesBuffer.h"
#include "platform/RegisteredHooks.h"
#include "shell/TabsManager.h"

#include "platform/QRXComputerInformation.h"
#include "server/NSWebUtilities.h"
#include "shell/MainWindow.h"
#include "widgets/NSMGWebView.h"
#include "shell/NSRankingList.h"
#include "shell/tests/RankingFixture.h"

#include "tests/support/NewCatalogueClient.h"
#include "tests/support/AlertRecorder.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

namespace {

class TabsManagerTest : public RankingFixture
{
protected:
    // What a test sets of the program's hooks goes with it.
    const RegisteredHooks::Scope hooks;
    void SetUp() override
    {
        RankingFixture::SetUp();
        // The computer's own cards don't decide what the tests ask for.
        systemRoot.emplace(systemWithCard(QStringLiteral("nvidia-system"), "0x10de"));
        window = std::make_unique<MainWindow>(useNewCatalogueClient(), std::make_shared<CatalogueEntriesBuffer>());
        window->setAnalytics(analytics->analytics());
        tabs = window->tabManager();
    }

    // Opens the rankings and waits until the lists were asked to load (or
    // were not, offline); the card type asked for, null when none.
    QString openRankings()
    {
        QSignalSpy requested(tabs, &TabsManager::rankingsRequested);
        tabs->openTab(TabsManager::RankingsTab);
        EXPECT_TRUE(requested.wait(10000));
        return requested.isEmpty() ? QString() : requested.first().first().toString();
    }

    // Waits until every list has reloaded once.
    void waitForReloads(const std::function<void()> &opening)
    {
        QSignalSpy latest(window->rankingListLatest(), &NSRankingList::reloaded);
        QSignalSpy popular(window->rankingListPopular(), &NSRankingList::reloaded);
        QSignalSpy highrated(window->rankingListHighrated(), &NSRankingList::reloaded);
        opening();
        EXPECT_TRUE(processEventsUntil([&] { return !latest.isEmpty() && !popular.isEmpty() && !highrated.isEmpty(); }));
    }

    QStringList tabEvents() const
    {
        QStringList labels;
        for (const auto &hit : analytics->hits()) {
            if (hit.value(QStringLiteral("ea")) == QStringLiteral("ChangeTab"))
                labels.append(hit.value(QStringLiteral("el")));
        }
        return labels;
    }

    std::optional<QRXComputerInformation::ScopedSystemRoot> systemRoot;
    std::unique_ptr<MainWindow> window;
    TabsManager *tabs = nullptr;
};

const QStringList allTypes{QStringLiteral("highrated"), QStringLiteral("latest"), QStringLiteral("popular")};

}

TEST_F(TabsManagerTest, TheWindowHandsItsListsAndForumToTheTabs)
{
    // The window's lists are made when first asked for; the tabs then hold the same.
    NSRankingList *latest = window->rankingListLatest();
    NSRankingList *popular = window->rankingListPopular();
    NSRankingList *highrated = window->rankingListHighrated();
    EXPECT_EQ(tabs->rankingListLatest(), latest);
    EXPECT_EQ(tabs->rankingListPopular(), popular);
    EXPECT_EQ(tabs->rankingListHighrated(), highrated);
    EXPECT_EQ(tabs->communityView(), window->communityView());
    EXPECT_EQ(window->rankingListLatest()->tableType(), QStringLiteral("latest"));
    EXPECT_EQ(window->rankingListPopular()->tableType(), QStringLiteral("popular"));
    EXPECT_EQ(window->rankingListHighrated()->tableType(), QStringLiteral("highrated"));
    EXPECT_EQ(window->mainTabView()->widget(MainWindow::RankingsTab)->property("label").toString(), QStringLiteral("Rankings"));
}

// The program starts on the News tab; the rankings' lists are made when
// their tab is first opened through its button, and shown there.
TEST_F(TabsManagerTest, TheRankingsListsAreMadeWhenTheirTabIsFirstOpened)
{
    NSWebUtilities::setHostResolver([](const QString &) { return false; });
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_TRUE(window->findChildren<NSRankingList *>().isEmpty());
    EXPECT_FALSE(tabs->rankingListLatest());

    QAbstractButton *rankings = nullptr;
    for (QAbstractButton *button : tabs->toolbarButtons())
        if (TabsManager::tagOfButton(button) == MainWindow::RankingsTab)
            rankings = button;
    ASSERT_TRUE(rankings);
    QSignalSpy requested(tabs, &TabsManager::rankingsRequested);
    rankings->click();
    ASSERT_TRUE(requested.wait(10000));
    const QList<NSRankingList *> lists = window->findChildren<NSRankingList *>();
    ASSERT_EQ(lists.size(), 3);
    for (NSRankingList *list : lists)
        EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(tabs->rankingListLatest(), window->rankingListLatest());
    NSWebUtilities::setHostResolver({});
}

TEST_F(TabsManagerTest, AButtonTaggedMinusOneChangesNothing)
{
    tabs->openTab(MainWindow::HelpTab);
    QToolButton untagged;
    untagged.setProperty("tag", -1);
    QToolButton withoutTag;
    for (QToolButton *button : {&untagged, &withoutTag}) {
        tabs->toolbarButtonClick(button);
        EXPECT_EQ(window->mainTabView()->currentIndex(), int(MainWindow::HelpTab));
        for (QAbstractButton *toolbarButton : tabs->toolbarButtons())
            EXPECT_EQ(toolbarButton->isChecked(), TabsManager::tagOfButton(toolbarButton) == MainWindow::HelpTab);
    }
    // Only the opening of Help was reported.
    ASSERT_TRUE(processEventsUntil([&] { return !tabEvents().isEmpty(); }));
    EXPECT_EQ(tabEvents(), QStringList{QStringLiteral("Help")});
}

TEST_F(TabsManagerTest, OpeningTheLibraryMarksItShowsItAndReportsItOnly)
{
    QSignalSpy rankings(tabs, &TabsManager::rankingsRequested);
    tabs->openTab(TabsManager::LibraryTab);
    EXPECT_EQ(window->mainTabView()->currentIndex(), int(TabsManager::LibraryTab));
    for (QAbstractButton *button : tabs->toolbarButtons())
        EXPECT_EQ(button->isChecked(), TabsManager::tagOfButton(button) == TabsManager::LibraryTab) << button->text().toStdString();
    ASSERT_TRUE(processEventsUntil([&] { return !tabEvents().isEmpty(); }));
    EXPECT_EQ(tabEvents(), QStringList{QStringLiteral("Library")});
    // No page content is loaded.
    EXPECT_TRUE(rankings.isEmpty());
    EXPECT_TRUE(rankingRequests().isEmpty());
    EXPECT_TRUE(window->communityView()->currentAddress().isEmpty());
}

TEST_F(TabsManagerTest, TheCommunityTabLoadsTheForumOfTheCatalogueServer)
{
    tabs->openTab(TabsManager::CommunityTab);
    EXPECT_EQ(window->mainTabView()->currentIndex(), int(TabsManager::CommunityTab));
    EXPECT_EQ(window->communityView()->currentAddress(), server.baseUrl() + QStringLiteral("/smf/index.php?action=forum"));

    // Only web addresses are loaded: a catalogue setting of another scheme opens nothing.
    auto other = std::make_unique<MainWindow>(useNewCatalogueClient(), std::make_shared<CatalogueEntriesBuffer>());
    UserDefaults::setObject(QStringLiteral("file:///etc/"), ServiceSettings::kCatalogueServerURL);
    other->tabManager()->openTab(TabsManager::CommunityTab);
    EXPECT_TRUE(other->communityView()->currentAddress().isEmpty());
}

TEST_F(TabsManagerTest, TheRankingsAreAskedForTheComputersCardType)
{
    AlertRecorder alerts;
    EXPECT_EQ(openRankings(), QStringLiteral("NVIDIA"));
    EXPECT_TRUE(alerts.requests.isEmpty());
    EXPECT_EQ(window->mainTabView()->currentIndex(), int(TabsManager::RankingsTab));
    ASSERT_TRUE(processEventsUntil([&] { return window->rankingListHighrated()->numberOfRowsInTableView() == 25
                                                 && window->rankingListLatest()->numberOfRowsInTableView() == 25
                                                 && window->rankingListPopular()->numberOfRowsInTableView() == 25; }));
    EXPECT_EQ(requestedTypes(), allTypes);
    for (const auto &fields : rankingRequests()) {
        EXPECT_EQ(fields.value(QStringLiteral("card")), QStringLiteral("NVIDIA"));
        EXPECT_EQ(fields.value(QStringLiteral("num")), QStringLiteral("25"));
    }
    LocaleScope english{QLocale(QStringLiteral("en_US"))};
    window->rankingListPopular()->reloadData();
    EXPECT_EQ(window->rankingListPopular()->rankingTable()->item(0, 0)->text(), QStringLiteral("(50,000 down.) popular 0"));
}

TEST_F(TabsManagerTest, AnUndetectedCardTypeIsToldAndAskedForAsUnknown)
{
    // The requirement makes the question about the card appear; declined, nothing is sent.
    server.setReply("/api/mgRequirements.json", FixtureHttpServer::Reply::text(R"({"Marrowgate::VideoCardDetection": "0.0.1"})"));
    struct Case
    {
        const char *what;
        QString root;
    };
    const QString empty = TestEnvironment::makeScratchFolder(QStringLiteral("no-cards"));
    const Case cases[] = {
        {"no card", empty},
        {"a card of an unknown maker", systemWithCard(QStringLiteral("aspeed-system"), "0x1a03")},
    };
    for (const Case &c : cases) {
        const QRXComputerInformation::ScopedSystemRoot scopedSystemRoot(c.root);
        AlertRecorder alerts;
        alerts.answerWith([](const QRXAlertRequest &) { return QRXAlertAnswer{ModalResponseSecondButton}; });
        server.clearRequests();
        auto fresh = std::make_unique<MainWindow>(useNewCatalogueClient(), std::make_shared<CatalogueEntriesBuffer>());
        QSignalSpy requested(fresh->tabManager(), &TabsManager::rankingsRequested);
        fresh->tabManager()->openTab(TabsManager::RankingsTab);
        ASSERT_TRUE(requested.wait(10000)) << c.what;
        EXPECT_EQ(requested.first().first().toString(), QStringLiteral("Unknown")) << c.what;
        ASSERT_EQ(alerts.requests.size(), 1) << c.what;
        EXPECT_TRUE(alerts.requests[0].informativeText.startsWith(QStringLiteral("Your video card type could not be detected. ")))
            << c.what << ": " << alerts.requests[0].informativeText.toStdString();
        EXPECT_TRUE(server.requestsTo("/en/send_form_email.php").isEmpty()) << c.what;
        ASSERT_TRUE(processEventsUntil([&] { return rankingRequests().size() == 3; })) << c.what;
        for (const auto &fields : rankingRequests())
            EXPECT_EQ(fields.value(QStringLiteral("card")), QStringLiteral("Unknown")) << c.what;
    }
}

TEST_F(TabsManagerTest, OfflineTheRankingsOpenWithoutLoading)
{
    NSWebUtilities::setHostResolver([](const QString &) { return false; });
    AlertRecorder alerts;
    EXPECT_TRUE(openRankings().isNull());
    EXPECT_EQ(window->mainTabView()->currentIndex(), int(TabsManager::RankingsTab));
    EXPECT_TRUE(alerts.requests.isEmpty());
    // A list asked directly checks for itself and stays empty.
    QSignalSpy reloaded(window->rankingListLatest(), &NSRankingList::reloaded);
    window->rankingListLatest()->loadRankingListForVideoCard(QStringLiteral("NVIDIA"));
    ASSERT_TRUE(reloaded.wait(10000));
    EXPECT_FALSE(window->rankingListLatest()->appsMenuArray());
    EXPECT_EQ(window->rankingListLatest()->numberOfRowsInTableView(), 0);
    EXPECT_TRUE(rankingRequests().isEmpty());
}

TEST_F(TabsManagerTest, TheRankingsAreFetchedOnceAndAfterAnOfflineOpening)
{
    NSWebUtilities::setHostResolver([](const QString &) { return false; });
    EXPECT_TRUE(openRankings().isNull());
    EXPECT_TRUE(rankingRequests().isEmpty());

    NSWebUtilities::setHostResolver({});
    waitForReloads([&] { EXPECT_EQ(openRankings(), QStringLiteral("NVIDIA")); });
    EXPECT_EQ(requestedTypes(), allTypes);
    EXPECT_EQ(window->rankingListLatest()->numberOfRowsInTableView(), 25);

    // Opened again, even twice at once: the lists only reload.
    waitForReloads([&] {
        tabs->openTab(TabsManager::RankingsTab);
        EXPECT_EQ(openRankings(), QStringLiteral("NVIDIA"));
    });
    EXPECT_EQ(requestedTypes(), allTypes);
}

TEST_F(TabsManagerTest, TwoOpeningsAtOnceFetchEachListOnce)
{
    QSignalSpy requested(tabs, &TabsManager::rankingsRequested);
    tabs->openTab(TabsManager::RankingsTab);
    tabs->openTab(TabsManager::RankingsTab);
    ASSERT_TRUE(processEventsUntil([&] { return requested.size() == 2; }));
    ASSERT_TRUE(processEventsUntil([&] { return window->rankingListHighrated()->numberOfRowsInTableView() == 25
                                                 && window->rankingListLatest()->numberOfRowsInTableView() == 25
                                                 && window->rankingListPopular()->numberOfRowsInTableView() == 25; }));
    EXPECT_EQ(requestedTypes(), allTypes);
}
