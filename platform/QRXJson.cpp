#include "platform/QRXJson.h"

#include <QJsonDocument>
#include <QJsonParseError>

QVariant QRXJson::objectWithJsonData(const QByteArray &data, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (document.isNull()) {
        if (error)
            *error = parseError.errorString();
        return {};
    }
    return document.toVariant();
}
