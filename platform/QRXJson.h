#pragma once

#include <QByteArray>
#include <QVariant>

// JSON in and out as Qt values: objects are QVariantMap, arrays QVariantList.
class QRXJson
{
public:
    // The parsed object or array; an invalid QVariant for anything else.
    static QVariant objectWithJsonData(const QByteArray &data, QString *error = nullptr);
};
