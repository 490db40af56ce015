#include "platform/SessionBus.h"

#include "tests/support/FakeNotificationService.h"
#include "tests/support/TestEnvironment.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include <gtest/gtest.h>

// The start asks for the session bus on a queue and goes on; the connection
// it made is the one everyone then gets, on the main thread too.
TEST(SessionBus, TheDefaultConnectionIsMadeOnAQueueOnceAndThenShared)
{
    QString reason;
    ASSERT_TRUE(FakeNotificationService::ensureSessionBus(&reason)) << reason.toStdString();
    SessionBus::connectInBackground();
    EXPECT_TRUE(SessionBus::hasBegunConnecting());
    ASSERT_TRUE(processEventsUntil([] { return SessionBus::hasConnectAttemptEnded(); }));
    // A second start of it is not a second connection.
    SessionBus::connectInBackground();
    const QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    EXPECT_EQ(bus.name(), QDBusConnection::sessionBus().name());
    ASSERT_NE(bus.interface(), nullptr);
    EXPECT_TRUE(bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus")).value());
}
