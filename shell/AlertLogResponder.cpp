#include "shell/AlertLogResponder.h"

#include "platform/QRXAlert.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>

namespace {

QString kindName(QRXAlertRequest::Kind kind)
{
    switch (kind) {
    case QRXAlertRequest::Message:
        return QStringLiteral("message");
    case QRXAlertRequest::Boolean:
        return QStringLiteral("boolean");
    case QRXAlertRequest::Input:
        return QStringLiteral("input");
    case QRXAlertRequest::Modal:
        return QStringLiteral("modal");
    case QRXAlertRequest::Options:
        return QStringLiteral("options");
    }
    return {};
}

} // namespace

bool AlertLogResponder::installFromEnvironment()
{
    const QString logPath = qEnvironmentVariable(logVariable);
    if (logPath.isEmpty())
        return false;
    const QString input = qEnvironmentVariable(inputVariable);
    QRXAlert::setResponder([logPath, input](const QRXAlertRequest &request) {
        QJsonObject line{
            {QStringLiteral("kind"), kindName(request.kind)},
            {QStringLiteral("type"), request.alertType},
            {QStringLiteral("title"), request.title},
            {QStringLiteral("message"), request.message},
            {QStringLiteral("informativeText"), request.informativeText},
            {QStringLiteral("buttons"), QJsonArray::fromStringList(request.buttons)},
        };
        if (request.alert) {
            if (const auto *label = qobject_cast<QLabel *>(request.alert->accessoryView()))
                line.insert(QStringLiteral("accessoryText"), label->text());
        }
        // A log, appended line by line as the alerts come: the test reads it while the program runs.
        QFile log(logPath);
        if (log.open(QIODevice::WriteOnly | QIODevice::Append)) {
            log.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
            log.close();
        }
        if (request.kind == QRXAlertRequest::Input)
            return QRXAlertAnswer{ModalResponseFirstButton, input.isNull() ? request.defaultValue : input, false};
        return QRXAlertAnswer{ModalResponseFirstButton};
    });
    return true;
}
