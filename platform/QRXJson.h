#pragma once

#include <QByteArray>
#include <QVariant>

// JSON in and out as Qt values: objects are QVariantMap, arrays QVariantList.
class QRXJson
{
public:
    // The parsed object or array; an invalid QVariant for anything else.
    static QVariant objectWithJsonData(const QByteArray &data, QString *error = nullptr);
    // A number or a boolean, as a reader of JSON or of a property list gives
    // them; texts of digits are not numbers here.
    static bool isNumber(const QVariant &value);
};
