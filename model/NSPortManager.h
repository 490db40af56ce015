#pragma once

#include <QString>
#include <QVariantMap>

// The handle on one installed port.
class NSPortManager
{
public:
    // The catalogue data kept in the wrapper: "mg_desc.json" when it holds a
    // dictionary, else "mg_desc.wsii", else an empty dictionary.
    static QVariantMap descriptionOfPortAtPath(const QString &wrapperPath);
    // Writes the catalogue data as "mg_desc.json", whole; a failed write
    // leaves the old file.
    static bool setDescription(const QVariantMap &description, const QString &wrapperPath);
};
