#include "library/NSAppsArray.h"

#include "platform/UserDefaults.h"

#include <QFileInfo>
#include <QMutexLocker>

QVariantList NSAppsArray::localAppsArray() const
{
    QMutexLocker locker(&m_mutex);
    return m_localApps;
}

void NSAppsArray::loadLocalApps()
{
    QMutexLocker locker(&m_mutex);
    if (m_loaded)
        return;
    m_loaded = true;
    for (const QVariant &entry : UserDefaults::arrayForKey(appListKey)) {
        const QVariantMap record = entry.toMap();
        if (!record.value(pathKey).toString().isEmpty())
            m_localApps.append(record);
    }
}

void NSAppsArray::saveLocalAppList()
{
    const QVariantList list = localAppsArray();
    UserDefaults::setObject(list, appListKey);
    UserDefaults::synchronize();
}

void NSAppsArray::addLocalPort(const QString &path)
{
    {
        QMutexLocker locker(&m_mutex);
        for (const QVariant &entry : std::as_const(m_localApps)) {
            if (entry.toMap().value(pathKey).toString() == path)
                return;
        }
        m_localApps.append(generateDictionaryForWrapper(path));
    }
    saveLocalAppList();
}

QVariantMap NSAppsArray::generateDictionaryForWrapper(const QString &path)
{
    QString name = QFileInfo(path).fileName();
    if (name.endsWith(QStringLiteral(".app")))
        name.chop(4);
    return {{nameKey, name}, {pathKey, path}};
}
