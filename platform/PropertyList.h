#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// Property lists (Info.plist, X11 settings, mapping files, themes) as Qt values.
// XML and binary lists are read; lists are always written as XML.
//
//   string  <-> QString          integer <-> int (qint64 when it doesn't fit)
//   real    <-> double           boolean <-> bool
//   date    <-> QDateTime (UTC)  data    <-> QByteArray
//   array   <-> QVariantList     dict    <-> QVariantMap
//
// XML dates carry whole seconds only, as the format itself does.
class PropertyList
{
public:
    static std::optional<QVariant> readValue(const QByteArray &bytes, QString *error = nullptr);
    static std::optional<QVariantMap> readDictionary(const QByteArray &bytes, QString *error = nullptr);
    static std::optional<QVariantMap> readDictionaryFromFile(const QString &path, QString *error = nullptr);

    // A dictionary or list as XML text; nothing when it holds a value no
    // property list can carry.
    static std::optional<QByteArray> toXml(const QVariant &value, QString *error = nullptr);
    [[nodiscard]] static bool writeToFile(const QString &path, const QVariant &value, QString *error = nullptr);
};
