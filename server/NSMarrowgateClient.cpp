#include "server/NSMarrowgateClient.h"

#include "platform/AppInfo.h"
#include "platform/QRXJson.h"
#include "platform/SystemPaths.h"

#include <QFile>
#include <QStringList>

QString NSMarrowgateClient::dependencyCachePath()
{
    return SystemPaths::applicationSupportFolder(AppInfo::applicationName()) + QStringLiteral("/mgDependencies1.0.json");
}

QVariantList NSMarrowgateClient::portsDependencies()
{
    QFile file(dependencyCachePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QRXJson::objectWithJsonData(file.readAll()).toList();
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
