#include "platform/SessionBus.h"

#include "platform/DispatchQueue.h"

#include <QDBusConnection>

#include <atomic>

namespace {

std::atomic_bool begun = false;
std::atomic_bool ended = false;

} // namespace

void SessionBus::connectInBackground()
{
    if (begun.exchange(true))
        return;
    // At the normal priority: the main thread may come to wait for it.
    DispatchQueue::dispatchQueueWithName(DispatchQueue::queueLabel(QStringLiteral("sessionBus")),
                                         DispatchQueue::PriorityNormal, false, [] {
                                             static_cast<void>(QDBusConnection::sessionBus());
                                             ended = true;
                                         });
}

bool SessionBus::hasBegunConnecting()
{
    return begun;
}

bool SessionBus::hasConnectAttemptEnded()
{
    return ended;
}
