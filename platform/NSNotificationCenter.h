#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

// The program-wide notification centre. Observers always hear a notification
// on the main thread: a post from the main thread is delivered before
// postNotificationName returns, a post from any other thread is queued to the
// main thread.
class NSNotificationCenter : public QObject
{
    Q_OBJECT

public:
    static NSNotificationCenter *defaultCenter();

    void postNotificationName(const QString &name, const QVariant &object = {});

    // Calls the handler for every notification of that name until the context
    // object is destroyed (or the returned connection is disconnected).
    QMetaObject::Connection addObserver(const QString &name, const QObject *context,
                                        std::function<void(const QVariant &object)> handler);

signals:
    void notificationPosted(const QString &name, const QVariant &object);

private:
    NSNotificationCenter() = default;
};
