#pragma once

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// The client of the catalogue service.
class NSMarrowgateClient
{
public:
    // The dependency catalogue (DependencyRecord dictionaries, in catalogue
    // order); empty when no copy of it can be read.
    static QVariantList portsDependencies();
    static std::optional<QVariantMap> portsDependencyOfName(const QString &name);

    // The names of the catalogue's records, in catalogue order.
    static QStringList portsDependencyNames();

    // The disk copy of the dependency catalogue in the program's support folder.
    static QString dependencyCachePath();
};
