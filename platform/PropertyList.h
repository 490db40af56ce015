#pragma once

#include "platform/Result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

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
    static Result<QVariant> readValue(const QByteArray &bytes);
    static Result<QVariantMap> readDictionary(const QByteArray &bytes);
    static Result<QVariantMap> readDictionaryFromFile(const QString &path);
    // Of the top dictionary, only the values under these keys (those it
    // holds), as readDictionary gives them; quicker for plain XML lists.
    static Result<QVariantMap> readKeys(const QByteArray &bytes, const QStringList &keys);
    // Reads only a regular file, refusing a pipe or a device without waiting on it.
    static Result<QVariantMap> readKeysFromFile(const QString &path, const QStringList &keys);

    // A dictionary or list as XML text; the reason when it holds a value no
    // property list can carry.
    static Result<QByteArray> toXml(const QVariant &value);
    static Result<void> writeToFile(const QString &path, const QVariant &value);
};
