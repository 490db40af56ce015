#include "shell/MainWindow.h"

#include "library/CatalogueEntriesBuffer.h"
#include "platform/QRXVideoCardManager.h"
#include "platform/UserDefaults.h"
#include "server/NSGoogleAnalytics.h"
#include "shell/TabsManager.h"

#include "tests/support/FixtureHttpServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/NewCatalogueClient.h"

#include <QAbstractButton>
#include <QStackedWidget>

#include <gtest/gtest.h>

TEST(MainWindow, IsTitledAfterTheProgramAndMarksTheFirstTab)
{
    MainWindow window{useNewCatalogueClient(), std::make_shared<CatalogueEntriesBuffer>()};
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Marrowgate"));
    EXPECT_TRUE(window.isVisible());
    for (QAbstractButton *button : window.tabManager()->toolbarButtons())
        EXPECT_EQ(button->isChecked(), TabsManager::tagOfButton(button) == 1) << button->text().toStdString();
}

TEST(MainWindow, TheTitleSaysWhenTheRunUsesTheDemoCatalogue)
{
    {
        // As `make run` gives the demo catalogue's settings for one run.
        const UserDefaults::ScopedRunDefaults demo({{QStringLiteral("demoCatalogue"), true}});
        MainWindow window{useNewCatalogueClient(), std::make_shared<CatalogueEntriesBuffer>()};
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Marrowgate - Demo Catalogue"));
    }
    MainWindow plain{useNewCatalogueClient(), std::make_shared<CatalogueEntriesBuffer>()};
    EXPECT_EQ(plain.windowTitle(), QStringLiteral("Marrowgate"));
}

TEST(MainWindow, OpeningATabMarksItsButtonShowsItsPageAndTellsAnalytics)
{
    FixtureHttpServer server;
    ASSERT_TRUE(server.start());
    server.setReply("/collect", FixtureHttpServer::Reply::text(""));
    UserDefaults::setObject(server.urlFor(QStringLiteral("/collect")), QStringLiteral("analyticsCollectURL"));
    UserDefaults::setObject(QStringLiteral("UA-TEST-1"), QStringLiteral("analyticsPropertyID"));

    const NSGoogleAnalytics analytics;
    // A hit needs a describable video card; this machine may have none. It is read
    // off the main thread once the tab opens, so it is set before.
    analytics.setInternalVideoCardProvider([] {
        return std::optional<QRXVideoCard>(QRXVideoCard(QVariantMap{{QStringLiteral("name"), QStringLiteral("Test GPU")},
                                                                    {QStringLiteral("type"), QStringLiteral("NVIDIA")}}));
    });
    MainWindow window{useNewCatalogueClient(), std::make_shared<CatalogueEntriesBuffer>()};
    window.setAnalytics(analytics);
    TabsManager *tabs = window.tabManager();
    QAbstractButton *library = nullptr;
    for (QAbstractButton *button : tabs->toolbarButtons()) {
        if (TabsManager::tagOfButton(button) == MainWindow::LibraryTab)
            library = button;
    }
    ASSERT_NE(library, nullptr);
    library->click();
    EXPECT_EQ(window.mainTabView()->currentIndex(), int(MainWindow::LibraryTab));
    for (QAbstractButton *button : tabs->toolbarButtons())
        EXPECT_EQ(button->isChecked(), button == library);

    QStringList tabEvents;
    ASSERT_TRUE(processEventsUntil([&] {
        tabEvents.clear();
        for (const auto &request : server.requestsTo("/collect")) {
            const auto hit = FixtureHttpServer::formFields(request.body);
            if (hit.value(QStringLiteral("ea")) == QStringLiteral("ChangeTab"))
                tabEvents.append(hit.value(QStringLiteral("el")));
        }
        return !tabEvents.isEmpty();
    }));
    EXPECT_EQ(tabEvents, QStringList{QStringLiteral("Library")});

    UserDefaults::removeObjectForKey(QStringLiteral("analyticsCollectURL"));
    UserDefaults::removeObjectForKey(QStringLiteral("analyticsPropertyID"));
}
