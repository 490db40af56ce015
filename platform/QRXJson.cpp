#include "platform/QRXJson.h"

#include <QJsonDocument>
#include <QJsonParseError>

Result<QVariant> QRXJson::objectWithJsonData(const QByteArray &data)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (document.isNull())
        return Failure(parseError.errorString());
    return document.toVariant();
}

bool QRXJson::isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}
