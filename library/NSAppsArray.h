#pragma once

#include <QMutex>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

// The library model: the ports installed on this computer (the local list of
// {"Name", "Path"} records), kept in the user default "App List".
class NSAppsArray
{
public:
    static inline const QString appListKey = QStringLiteral("App List");
    static inline const QString nameKey = QStringLiteral("Name");
    static inline const QString pathKey = QStringLiteral("Path");

    // A copy of the local list, in display order.
    QVariantList localAppsArray() const;

    // Loads the local list from "App List"; an already loaded list stays.
    void loadLocalApps();
    void saveLocalAppList();

    // Adds the bundle unless its path is listed already; saves the list.
    void addLocalPort(const QString &path);
    static QVariantMap generateDictionaryForWrapper(const QString &path);

private:
    mutable QMutex m_mutex;
    bool m_loaded = false;
    QVariantList m_localApps;
};
