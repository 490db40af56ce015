#include "platform/RegisteredHooks.h"

#include <QList>
#include <QMutex>

namespace {

struct Registry
{
    QMutex mutex;
    QList<RegisteredHooks::Entry *> entries;
};

// Hooks are statics of any translation unit: the registry is made on first
// use and never destroyed, so that a hook destroyed at exit still finds it.
Registry &registry()
{
    static Registry *instance = new Registry;
    return *instance;
}

}

RegisteredHooks::Entry::Entry()
{
    Registry &hooks = registry();
    QMutexLocker locker(&hooks.mutex);
    hooks.entries.append(this);
}

RegisteredHooks::Entry::~Entry()
{
    Registry &hooks = registry();
    QMutexLocker locker(&hooks.mutex);
    hooks.entries.removeOne(this);
}

void RegisteredHooks::clearAll()
{
    Registry &hooks = registry();
    QList<Entry *> entries;
    {
        QMutexLocker locker(&hooks.mutex);
        entries = hooks.entries;
    }
    for (Entry *entry : std::as_const(entries))
        entry->clear();
}
