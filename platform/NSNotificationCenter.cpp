#include "platform/NSNotificationCenter.h"

#include <QCoreApplication>
#include <QThread>

#include <mutex>

NSNotificationCenter *NSNotificationCenter::defaultCenter()
{
    // Never destroyed: observers may post or disconnect during the program's
    // teardown, after static objects would have gone.
    static NSNotificationCenter *center = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        center = new NSNotificationCenter;
        // The centre lives on the main thread whichever thread asks first, so
        // that queued posts run there.
        if (QCoreApplication *app = QCoreApplication::instance(); app && center->thread() != app->thread())
            center->moveToThread(app->thread());
    });
    return center;
}

void NSNotificationCenter::postNotificationName(const QString &name, const QVariant &object)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        emit notificationPosted(name, object);
        return;
    }
    if (thread() != app->thread()) {
        // Made before the application existed: the thread that made it is gone
        // or not running events, so deliver through the application object.
        QMetaObject::invokeMethod(app, [this, name, object] { emit notificationPosted(name, object); },
                                  Qt::QueuedConnection);
        return;
    }
    QMetaObject::invokeMethod(this, [this, name, object] { emit notificationPosted(name, object); },
                              Qt::QueuedConnection);
}

QMetaObject::Connection NSNotificationCenter::addObserver(const QString &name, const QObject *context,
                                                          std::function<void(const QVariant &object)> handler)
{
    return connect(this, &NSNotificationCenter::notificationPosted, context,
                   [name, handler = std::move(handler)](const QString &posted, const QVariant &object) {
                       if (posted == name)
                           handler(object);
                   });
}
