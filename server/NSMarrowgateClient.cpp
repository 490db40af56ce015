#include "server/NSMarrowgateClient.h"

#include "platform/AppInfo.h"
#include "platform/AtomicFile.h"
#include "platform/QRXJson.h"
#include "platform/QRXURLFetch.h"
#include "platform/ServiceSettings.h"
#include "platform/SystemPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <optional>

namespace {

constexpr double kServiceTimeout = 10.0;

QMutex dependencyMutex;
std::optional<QVariantList> loadedDependencies;

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Tries the sources in order; the bytes that parsed become the new disk copy.
QVariantList loadDependencies()
{
    QList<QByteArray> sources;
    const QString service = NSMarrowgateClient::dependencyServiceAddress();
    if (!service.isEmpty())
        sources.append(QRXURLFetch::dataWithContentsOfURL(QUrl(service), kServiceTimeout));
    sources.append(fileBytes(NSMarrowgateClient::dependencyCachePath()));
    sources.append(fileBytes(AppInfo::resourcesFolder() + QStringLiteral("/dependencies.json")));
    for (const QByteArray &bytes : sources) {
        const QVariant parsed = QRXJson::objectWithJsonData(bytes);
        if (!parsed.isValid())
            continue;
        const QString cache = NSMarrowgateClient::dependencyCachePath();
        QDir().mkpath(QFileInfo(cache).absolutePath());
        AtomicFile::writeData(cache, bytes);
        return parsed.toList();
    }
    return {};
}

}

QString NSMarrowgateClient::dependencyCachePath()
{
    return SystemPaths::applicationSupportFolder(AppInfo::applicationName()) + QStringLiteral("/mgDependencies1.0.json");
}

QString NSMarrowgateClient::dependencyServiceAddress()
{
    const QString server = ServiceSettings::catalogueServerURL();
    return server.isEmpty() ? QString() : server + QStringLiteral("api/mgDependencies1.0.json");
}

QVariantList NSMarrowgateClient::portsDependencies()
{
    QMutexLocker locker(&dependencyMutex);
    if (!loadedDependencies)
        loadedDependencies = loadDependencies();
    return *loadedDependencies;
}

std::optional<QVariantMap> NSMarrowgateClient::portsDependencyOfName(const QString &name)
{
    for (const QVariant &record : portsDependencies()) {
        if (record.toMap().value(QStringLiteral("name")).toString() == name)
            return record.toMap();
    }
    return std::nullopt;
}

QStringList NSMarrowgateClient::portsDependencyNames()
{
    QStringList names;
    for (const QVariant &record : portsDependencies())
        names.append(record.toMap().value(QStringLiteral("name")).toString());
    return names;
}

void NSMarrowgateClient::resetCachesForTesting()
{
    QMutexLocker locker(&dependencyMutex);
    loadedDependencies.reset();
}
