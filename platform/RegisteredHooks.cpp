#include "platform/RegisteredHooks.h"

#include <QList>
#include <QMutex>

#include <algorithm>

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

RegisteredHooks::Entry::Entry(const char *name) : m_name(name)
{
    // A part's own seams die with the part: only the program's hooks, which
    // live as long as the program, are looked at as a whole.
    if (!m_name)
        return;
    Registry &hooks = registry();
    QMutexLocker locker(&hooks.mutex);
    hooks.entries.append(this);
}

RegisteredHooks::Entry::~Entry()
{
    if (!m_name)
        return;
    Registry &hooks = registry();
    QMutexLocker locker(&hooks.mutex);
    hooks.entries.removeOne(this);
}

RegisteredHooks::Snapshot RegisteredHooks::snapshot()
{
    Snapshot snapshot;
    Registry &hooks = registry();
    QMutexLocker locker(&hooks.mutex);
    for (const Entry *entry : std::as_const(hooks.entries))
        snapshot.m_held.insert(entry, entry->held());
    return snapshot;
}

QStringList RegisteredHooks::changedSince(const Snapshot &before)
{
    QStringList names;
    Registry &hooks = registry();
    QMutexLocker locker(&hooks.mutex);
    for (const Entry *entry : std::as_const(hooks.entries)) {
        if (entry->held() != before.m_held.value(entry))
            names.append(QString::fromLatin1(entry->name()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

void RegisteredHooks::restore(const Snapshot &before)
{
    Registry &hooks = registry();
    QMutexLocker locker(&hooks.mutex);
    for (Entry *entry : std::as_const(hooks.entries)) {
        std::shared_ptr<const void> held = before.m_held.value(entry);
        if (entry->held() != held)
            entry->hold(std::move(held));
    }
}
