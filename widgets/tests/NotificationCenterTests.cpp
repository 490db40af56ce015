#include "platform/DispatchQueue.h"
#include "platform/NSNotificationCenter.h"
#include "platform/NotificationNames.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

TEST(NotificationCenter, OneCentreForTheProgramOnTheMainThread)
{
    NSNotificationCenter *center = NSNotificationCenter::defaultCenter();
    ASSERT_NE(center, nullptr);
    EXPECT_EQ(center, NSNotificationCenter::defaultCenter());
    EXPECT_EQ(center->thread(), QCoreApplication::instance()->thread());
    EXPECT_EQ(UpdateThemeComponents, QStringLiteral("UpdateThemeComponents"));
}

TEST(NotificationCenter, APostOnTheMainThreadIsHeardBeforeItReturns)
{
    QObject observer;
    QStringList heard;
    QVariantList objects;
    QObject::connect(NSNotificationCenter::defaultCenter(), &NSNotificationCenter::notificationPosted, &observer,
                     [&](const QString &name, const QVariant &object) {
                         heard.append(name);
                         objects.append(object);
                     });
    NSNotificationCenter::defaultCenter()->postNotificationName(UpdateThemeComponents);
    NSNotificationCenter::defaultCenter()->postNotificationName(QStringLiteral("CollectionViewUpdate"), 7);
    EXPECT_EQ(heard, (QStringList{UpdateThemeComponents, QStringLiteral("CollectionViewUpdate")}));
    EXPECT_FALSE(objects.at(0).isValid());
    EXPECT_EQ(objects.at(1).toInt(), 7);
}

TEST(NotificationCenter, AnObserverHearsOnlyItsNameAndStopsWithItsContext)
{
    auto *observer = new QObject;
    int themeUpdates = 0;
    NSNotificationCenter::defaultCenter()->addObserver(UpdateThemeComponents, observer,
                                                       [&](const QVariant &) { ++themeUpdates; });
    NSNotificationCenter::defaultCenter()->postNotificationName(QStringLiteral("JoystickListUpdate"));
    NSNotificationCenter::defaultCenter()->postNotificationName(UpdateThemeComponents);
    EXPECT_EQ(themeUpdates, 1);
    delete observer;
    NSNotificationCenter::defaultCenter()->postNotificationName(UpdateThemeComponents);
    EXPECT_EQ(themeUpdates, 1);
}

TEST(NotificationCenter, APostFromAnotherThreadArrivesOnTheMainThread)
{
    QObject observer;
    std::atomic<int> heard{0};
    std::atomic<bool> onMainThread{false};
    NSNotificationCenter::defaultCenter()->addObserver(UpdateThemeComponents, &observer, [&](const QVariant &object) {
        onMainThread = DispatchQueue::isMainThread();
        if (object.toString() == QStringLiteral("from a queue"))
            ++heard;
    });
    std::atomic<bool> posted{false};
    {
        DispatchQueue queue(DispatchQueue::queueLabel(QStringLiteral("notificationTest")));
        queue.async([&] {
            NSNotificationCenter::defaultCenter()->postNotificationName(UpdateThemeComponents,
                                                                        QStringLiteral("from a queue"));
            posted = true;
        });
    }
    EXPECT_TRUE(posted);
    EXPECT_EQ(heard, 0); // queued, not delivered on the posting thread
    EXPECT_TRUE(processEventsUntil([&] { return heard == 1; }));
    EXPECT_TRUE(onMainThread);
}
