#pragma once

#include "platform/DispatchQueue.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

// Work that may wait (on the network, a child process), run away from the
// main thread, its answer brought back to the main thread for as long as the
// object that asked still exists. A window asks, shows what it has, and
// fills in from `then`.
class BackgroundAnswer
{
public:
    template <typename T>
    static void compute(QObject *receiver, const QString &queueSuffix, std::function<T()> work,
                        std::function<void(const T &)> then)
    {
        QPointer<QObject> alive = receiver;
        DispatchQueue::dispatchQueueWithName(
            DispatchQueue::queueLabel(queueSuffix), DispatchQueue::PriorityNormal, false,
            [alive, work = std::move(work), then = std::move(then)] {
                T answer = work();
                DispatchQueue::dispatchBlockInMainQueue([alive, answer = std::move(answer), then] {
                    if (alive)
                        then(answer);
                });
            });
    }
};
