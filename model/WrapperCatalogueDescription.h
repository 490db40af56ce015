#pragma once

#include <QString>
#include <QVariantMap>

// The catalogue data a wrapper keeps about the port it holds.
class WrapperCatalogueDescription
{
public:
    // "mg_desc.json" when it holds a dictionary, else "mg_desc.wsii", else an
    // empty dictionary.
    static QVariantMap descriptionOfPortAtPath(const QString &wrapperPath);
    // Writes the catalogue data as "mg_desc.json", whole; a failed write
    // leaves the old file.
    [[nodiscard]] static bool setDescription(const QVariantMap &description, const QString &wrapperPath);
};
