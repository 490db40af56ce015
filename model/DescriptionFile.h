#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// Reads the description files a wrapper keeps: legacy archives and JSON.
class DescriptionFile
{
public:
    // The dictionary a regular file holds in its legacy archive form.
    static std::optional<QVariantMap> archivedDictionaryAtPath(const QString &path);
    // The dictionary a regular file holds as JSON.
    static std::optional<QVariantMap> jsonDictionaryAtPath(const QString &path);
};
