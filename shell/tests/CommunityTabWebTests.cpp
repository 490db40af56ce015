// The main window's Community tab shows the forum in the web engine, once,
// whatever the tabs opened in between; the news page nobody opened starts
// nothing.
#include "library/CatalogueEntriesBuffer.h"
#include "shell/MainWindow.h"
#include "shell/TabsManager.h"
#include "widgets/NSMGWebView.h"
#include "widgets/QRXWebViewNavigationBar.h"

#include "platform/ServiceSettings.h"
#include "platform/UserDefaults.h"

#include "tests/support/FixtureHttpServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/NewCatalogueClient.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QTest>
#include <QToolButton>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

TEST(CommunityTab, ShowsTheForumOnceAndStartsNoEngineForTheNewsPage)
{
    FixtureHttpServer server;
    ASSERT_TRUE(server.start());
    UserDefaults::setObject(server.baseUrl() + QStringLiteral("/"), ServiceSettings::kCatalogueServerURL);
    FixtureHttpServer::Reply forum = FixtureHttpServer::Reply::text(
        "<html><head><title>Forum</title></head><body><p id=\"text\">Boards</p></body></html>");
    forum.contentType = "text/html; charset=utf-8";
    server.setReply("/smf/index.php", forum);

    MainWindow window{useNewCatalogueClient(), std::make_shared<CatalogueEntriesBuffer>()};
    window.show();
    window.tabManager()->openTab(TabsManager::CommunityTab);
    ASSERT_NE(window.communityView()->engineView(), nullptr);
    EXPECT_TRUE(processEventsUntil([&] { return server.requestsTo("/smf/index.php").size() == 1; }, 15000));
    window.tabManager()->openTab(TabsManager::LibraryTab);
    window.tabManager()->openTab(TabsManager::CommunityTab);
    // Time for a second load that should not happen to show that it didn't.
    QElapsedTimer timer;
    timer.start();
    processEventsUntil([&] { return timer.elapsed() > 700; }, 2000);
    EXPECT_EQ(server.requestsTo("/smf/index.php").size(), 1);
    EXPECT_EQ(window.newsWebView()->engineView(), nullptr);
}

// The web tabs' navigation bars are made when their tab is first shown; the
// Community tab's, made through its toolbar button, follows the page's history
// and reloads it.
TEST(CommunityTab, ItsNavigationBarIsMadeWhenTheTabIsFirstShownAndReloads)
{
    FixtureHttpServer server;
    ASSERT_TRUE(server.start());
    UserDefaults::setObject(server.baseUrl() + QStringLiteral("/"), ServiceSettings::kCatalogueServerURL);
    FixtureHttpServer::Reply forum = FixtureHttpServer::Reply::text(
        "<html><head><title>Forum</title></head><body><p><a id=\"board\" href=\"/board.html\">Board</a></p></body></html>");
    forum.contentType = "text/html; charset=utf-8";
    server.setReply("/smf/index.php", forum);
    FixtureHttpServer::Reply board = FixtureHttpServer::Reply::text("<html><head><title>Board</title></head><body></body></html>");
    board.contentType = "text/html; charset=utf-8";
    server.setReply("/board.html", board);

    MainWindow window{useNewCatalogueClient(), std::make_shared<CatalogueEntriesBuffer>()};
    window.tabManager()->openTab(TabsManager::LibraryTab);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(window.communityView()->findChildren<QRXWebViewNavigationBar *>().isEmpty());
    EXPECT_TRUE(window.newsWebView()->findChildren<QRXWebViewNavigationBar *>().isEmpty());

    QAbstractButton *community = nullptr;
    for (QAbstractButton *button : window.tabManager()->toolbarButtons())
        if (TabsManager::tagOfButton(button) == TabsManager::CommunityTab)
            community = button;
    ASSERT_TRUE(community);
    community->click();
    NSMGWebView *view = window.communityView();
    const QList<QRXWebViewNavigationBar *> bars = view->findChildren<QRXWebViewNavigationBar *>();
    ASSERT_EQ(bars.size(), 1);
    QRXWebViewNavigationBar *bar = bars.first();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(bar->backButton()->isEnabled());
    ASSERT_NE(view->engineView(), nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return view->engineView()->title() == QStringLiteral("Forum"); }, 15000));

    view->engineView()->page()->runJavaScript(QStringLiteral("document.getElementById('board').click();"));
    ASSERT_TRUE(processEventsUntil([&] { return view->engineView()->title() == QStringLiteral("Board"); }, 15000));
    ASSERT_TRUE(processEventsUntil([&] { return bar->backButton()->isEnabled(); }, 15000));
    EXPECT_FALSE(bar->forwardButton()->isEnabled());
    ASSERT_EQ(server.requestsTo("/board.html").size(), 1);
    bar->reloadButton()->click();
    EXPECT_TRUE(processEventsUntil([&] { return server.requestsTo("/board.html").size() == 2; }, 15000));
    EXPECT_TRUE(window.newsWebView()->findChildren<QRXWebViewNavigationBar *>().isEmpty());
}
