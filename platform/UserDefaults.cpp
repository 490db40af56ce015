#include "platform/UserDefaults.h"

#include "platform/Localization.h"
#include "platform/PlainXmlPropertyList.h"
#include "platform/PropertyList.h"
#include "platform/SystemPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QMutex>
#include <QSettings>

namespace {

bool readPlist(QIODevice &device, QSettings::SettingsMap &map)
{
    const QByteArray bytes = device.readAll();
    if (bytes.trimmed().isEmpty())
        return true;
    const auto dictionary = PropertyList::readDictionary(bytes);
    if (!dictionary)
        return false;
    for (auto it = dictionary->cbegin(); it != dictionary->cend(); ++it)
        map.insert(it.key(), it.value());
    return true;
}

bool writePlist(QIODevice &device, const QSettings::SettingsMap &map)
{
    QVariantMap dictionary;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        dictionary.insert(it.key(), it.value());
    // The store holds the whole library list: written without the full
    // writer's tree of nodes where the quick writer gives the same text.
    if (const std::optional<QByteArray> quick = PlainXmlPropertyList::toXml(dictionary))
        return device.write(*quick) == quick->size();
    const auto xml = PropertyList::toXml(dictionary);
    return xml && device.write(*xml) == xml->size();
}

QSettings::Format plistFormat()
{
    static const QSettings::Format format = QSettings::registerFormat(QStringLiteral("plist"), readPlist, writePlist);
    return format;
}

QMutex registeredMutex;
QVariantMap &registered()
{
    static QVariantMap values;
    return values;
}

QVariant registeredValue(const QString &key)
{
    QMutexLocker locker(&registeredMutex);
    return registered().value(key);
}

// QSettings shares one cache per file between its instances, so a fresh
// instance per call sees every earlier write of this process.
std::unique_ptr<QSettings> store()
{
    const QString path = SystemPaths::userDefaultsFile();
    QDir().mkpath(QFileInfo(path).absolutePath());
    return std::make_unique<QSettings>(path, plistFormat());
}

// Whether the file holds this value under the key already, as it would be
// written: a list read back from the file and the string list stored again
// are the same to it, a number and a switch are not. Storing it again would only rewrite the file, and
// every thread reading a setting waits while it is flushed to the disk.
bool holdsAlready(QSettings &settings, const QString &key, const QVariant &value)
{
    const QVariant stored = settings.value(key);
    if (!stored.isValid())
        return false;
    // In a list: a property list's top is a list or a dictionary.
    const Result<QByteArray> storedXml = PropertyList::toXml(QVariantList{stored});
    const Result<QByteArray> valueXml = PropertyList::toXml(QVariantList{value});
    return storedXml && valueXml && *storedXml == *valueXml;
}

}

QVariant UserDefaults::objectForKey(const QString &key, const QVariant &defaultValue)
{
    const QVariant stored = store()->value(key);
    if (stored.isValid())
        return stored;
    const QVariant run = registeredValue(key);
    return run.isValid() ? run : defaultValue;
}

bool UserDefaults::boolForKey(const QString &key, bool defaultValue)
{
    const QVariant value = objectForKey(key);
    return value.isValid() ? value.toBool() : defaultValue;
}

qint64 UserDefaults::integerForKey(const QString &key, qint64 defaultValue)
{
    const QVariant value = objectForKey(key);
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    return ok ? number : defaultValue;
}

double UserDefaults::doubleForKey(const QString &key, double defaultValue)
{
    const QVariant value = objectForKey(key);
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok ? number : defaultValue;
}

QString UserDefaults::stringForKey(const QString &key, const QString &defaultValue)
{
    const QVariant value = objectForKey(key);
    return value.typeId() == QMetaType::QString ? value.toString() : defaultValue;
}

QVariantList UserDefaults::arrayForKey(const QString &key, const QVariantList &defaultValue)
{
    const QVariant value = objectForKey(key);
    return value.canConvert<QVariantList>() && value.typeId() != QMetaType::QString ? value.toList() : defaultValue;
}

QVariantMap UserDefaults::dictionaryForKey(const QString &key, const QVariantMap &defaultValue)
{
    const QVariant value = objectForKey(key);
    return value.typeId() == QMetaType::QVariantMap ? value.toMap() : defaultValue;
}

void UserDefaults::setObject(const QVariant &value, const QString &key)
{
    if (!value.isValid()) {
        removeObjectForKey(key);
        return;
    }
    auto settings = store();
    if (!holdsAlready(*settings, key, value))
        settings->setValue(key, value);
}

void UserDefaults::removeObjectForKey(const QString &key)
{
    store()->remove(key);
}

bool UserDefaults::hasKey(const QString &key)
{
    return store()->contains(key);
}

QStringList UserDefaults::allKeys()
{
    return store()->allKeys();
}

bool UserDefaults::synchronize()
{
    auto settings = store();
    settings->sync();
    return settings->status() == QSettings::NoError;
}

bool UserDefaults::setObjectsAndSynchronize(const QList<std::pair<QString, QVariant>> &values)
{
    auto settings = store();
    for (const auto &[key, value] : values) {
        if (value.isValid())
            settings->setValue(key, value);
        else
            settings->remove(key);
    }
    settings->sync();
    return settings->status() == QSettings::NoError;
}

void UserDefaults::registerDefaults(const QVariantMap &defaults)
{
    QMutexLocker locker(&registeredMutex);
    registered() = defaults;
}

QVariantMap UserDefaults::registeredDefaults()
{
    QMutexLocker locker(&registeredMutex);
    return registered();
}

bool UserDefaults::hasRegisteredDefaults()
{
    return !registeredDefaults().isEmpty();
}

UserDefaults::ScopedRunDefaults::ScopedRunDefaults(const QVariantMap &defaults) : m_previous(registeredDefaults())
{
    registerDefaults(defaults);
}

UserDefaults::ScopedRunDefaults::~ScopedRunDefaults()
{
    registerDefaults(m_previous);
}

Result<void> UserDefaults::registerDefaultsFromFile(const QString &path)
{
    const Result<QVariantMap> defaults = PropertyList::readDictionaryFromFile(path);
    if (!defaults)
        return Failure(MGLocalized("The settings file %1 couldn't be read: %2").arg(path, defaults.message()));
    registerDefaults(*defaults);
    return {};
}
