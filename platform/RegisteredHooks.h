#pragma once

#include <QHash>
#include <QStringList>

#include <memory>

// Every hook of the program. The program's own hooks have names (the setter
// that sets each) and are set by its wiring; a part's own seams have none and
// live and die with the part. What a test sets of the program's hooks it
// holds in a Scope, which puts back what they held before.
class RegisteredHooks
{
public:
    class Entry
    {
    public:
        const char *name() const { return m_name; }

    protected:
        explicit Entry(const char *name = nullptr);
        ~Entry();
        Entry(const Entry &) = delete;
        Entry &operator=(const Entry &) = delete;

    private:
        friend class RegisteredHooks;
        virtual std::shared_ptr<const void> held() const = 0;
        virtual void hold(std::shared_ptr<const void> function) = 0;

        const char *m_name;
    };

    // What each of the program's hooks holds at one moment.
    class Snapshot
    {
    private:
        friend class RegisteredHooks;
        QHash<const Entry *, std::shared_ptr<const void>> m_held;
    };

    static Snapshot snapshot();
    // The names of the program's hooks that hold something else than they
    // did in `before`, sorted.
    static QStringList changedSince(const Snapshot &before);
    // Each of the program's hooks holds again what it did in `before`.
    static void restore(const Snapshot &before);

    // What is set of the program's hooks while it lives is taken back when it
    // ends: declared before the parts that call them, it outlives them.
    class Scope
    {
    public:
        Scope() : m_before(snapshot()) {}
        ~Scope() { restore(m_before); }
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        Snapshot m_before;
    };
};
