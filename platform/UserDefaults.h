#pragma once

#include "platform/Result.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <utility>

// The program's settings under their human-readable keys ("Main Folder",
// "Developer Mode"...). Every read names its own default, so an absent key
// reads as what its reader expects. Values keep their types: the store is a
// property list, as the user defaults are on a Mac.
class UserDefaults
{
public:
    static QVariant objectForKey(const QString &key, const QVariant &defaultValue = {});
    static bool boolForKey(const QString &key, bool defaultValue);
    static qint64 integerForKey(const QString &key, qint64 defaultValue);
    static double doubleForKey(const QString &key, double defaultValue);
    static QString stringForKey(const QString &key, const QString &defaultValue = {});
    static QVariantList arrayForKey(const QString &key, const QVariantList &defaultValue = {});
    static QVariantMap dictionaryForKey(const QString &key, const QVariantMap &defaultValue = {});

    // An invalid value removes the key.
    static void setObject(const QVariant &value, const QString &key);
    static void removeObjectForKey(const QString &key);
    static bool hasKey(const QString &key);
    static QStringList allKeys();

    // Writes pending changes to disk; false when the store can't be written.
    static bool synchronize();
    // Several keys in one write of the store, which each write flushes to
    // the disk; false when it can't be written. An invalid value removes its key.
    static bool setObjectsAndSynchronize(const QList<std::pair<QString, QVariant>> &values);

    // Values for this run only, read where the user's own settings have no
    // value of that key: the user's settings win and are never changed by
    // them, and nothing of them is written. `marrowgate --defaults <file>`
    // gives them, as `make run` gives its demo catalogue's addresses.
    // Replaces what an earlier call registered.
    static void registerDefaults(const QVariantMap &defaults);
    // The top-level dictionary of a property list as this run's defaults;
    // the reason (naming the file) when it can't be read, and then the run
    // keeps the defaults it had.
    static Result<void> registerDefaultsFromFile(const QString &path);
    // Whether any run defaults are registered: none unless a start or a test gave some.
    static bool hasRegisteredDefaults();

    // Run defaults registered while it lives; then the run has those it had
    // before again.
    class ScopedRunDefaults
    {
    public:
        explicit ScopedRunDefaults(const QVariantMap &defaults);
        ~ScopedRunDefaults();
        ScopedRunDefaults(const ScopedRunDefaults &) = delete;
        ScopedRunDefaults &operator=(const ScopedRunDefaults &) = delete;

    private:
        QVariantMap m_previous;
    };

private:
    static QVariantMap registeredDefaults();
};
