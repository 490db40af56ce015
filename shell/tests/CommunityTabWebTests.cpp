// The main window's Community tab shows the forum in the web engine, once,
// whatever the tabs opened in between; the news page nobody opened starts
// nothing.
#include "shell/MainWindow.h"
#include "shell/TabsManager.h"
#include "widgets/NSMGWebView.h"

#include "platform/ServiceSettings.h"
#include "platform/UserDefaults.h"

#include "tests/support/FixtureHttpServer.h"
#include "tests/support/TestEnvironment.h"

#include <QElapsedTimer>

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

    MainWindow window;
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
