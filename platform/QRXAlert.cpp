#include "platform/QRXAlert.h"
#include "platform/PlatformLog.h"

#include "platform/AppInfo.h"
#include "platform/DispatchQueue.h"
#include "platform/Localization.h"

#include "platform/RegisteredHook.h"

namespace {

RegisteredHook<QRXAlertAnswer(const QRXAlertRequest &)> responder;
RegisteredHook<std::optional<QRXAlertAnswer>(const QRXAlertRequest &)> presenter{"QRXAlert::setPresenter"};

// Runs one alert on the main thread, through the responder when one is set.
// Without a way to ask, the answer is `fallback`.
QRXAlertAnswer answer(const QRXAlertRequest &request, const QRXAlertAnswer &fallback)
{
    return DispatchQueue::returnThreadSafeBlock<QRXAlertAnswer>([&]() -> QRXAlertAnswer {
        if (const auto respond = responder.get())
            return (*respond)(request);
        if (const auto present = presenter.get()) {
            if (const std::optional<QRXAlertAnswer> shown = (*present)(request))
                return *shown;
        }
        qCWarning(platformLog, "%s: %s", qPrintable(request.title), qPrintable(request.message));
        return fallback;
    }, fallback);
}

}

QString QRXAlert::titleForAlertType(int type)
{
    switch (type) {
    case AlertTypeWarning:
        return MGLocalized("Warning");
    case AlertTypeError:
        return MGLocalized("Error");
    case AlertTypeCritical:
        return MGLocalized("Critical Error");
    case AlertTypeNotice:
        return MGLocalized("Notice");
    default:
        return AppInfo::applicationName();
    }
}

void QRXAlert::setResponder(Responder responderFunction)
{
    responder.set(std::move(responderFunction));
}

bool QRXAlert::hasResponder()
{
    return responder.get() != nullptr;
}

QRXAlert::ScopedResponder::ScopedResponder(Responder function) : m_previous(responder.get())
{
    responder.set(std::move(function));
}

QRXAlert::ScopedResponder::~ScopedResponder()
{
    responder.set(m_previous ? *m_previous : Responder{});
}

void QRXAlert::setPresenter(Presenter presenterFunction)
{
    presenter.set(std::move(presenterFunction));
}

void QRXAlert::showAlertOfType(int type, const QString &message)
{
    QRXAlertRequest request;
    request.kind = QRXAlertRequest::Message;
    request.alertType = type;
    request.title = titleForAlertType(type);
    request.message = message;
    request.buttons = {MGLocalized("OK")};
    answer(request, {});
}

bool QRXAlert::showBooleanAlertOfType(int type, const QString &message, bool highlighting)
{
    return askBoolean(type, titleForAlertType(type), message, highlighting);
}

bool QRXAlert::showBooleanAlertWithTitle(const QString &title, const QString &message, bool highlighting)
{
    return askBoolean(AlertTypeInformation, title, message, highlighting);
}

bool QRXAlert::askBoolean(int type, const QString &title, const QString &message, bool highlighting)
{
    QRXAlertRequest request;
    request.kind = QRXAlertRequest::Boolean;
    request.alertType = type;
    request.title = title;
    request.message = message;
    request.buttons = {MGLocalized("Yes"), MGLocalized("No")};
    request.highlighting = highlighting;
    const QRXAlertAnswer reply = answer(request, QRXAlertAnswer{ModalResponseSecondButton, {}, true});
    return reply.button == ModalResponseFirstButton;
}

QString QRXAlert::inputDialogWithTitle(const QString &title, const QString &message, const QString &defaultValue)
{
    QRXAlertRequest request;
    request.kind = QRXAlertRequest::Input;
    request.title = title;
    request.message = message;
    request.defaultValue = defaultValue;
    request.buttons = {MGLocalized("OK"), MGLocalized("Cancel")};
    const QRXAlertAnswer reply = answer(request, QRXAlertAnswer{ModalResponseSecondButton, {}, true});
    if (reply.cancelled || reply.button != ModalResponseFirstButton)
        return {};
    // An accepted empty field is an empty text, not a cancel.
    return reply.text.isNull() ? QStringLiteral("") : reply.text;
}

int QRXAlert::runThreadSafeModalWithAlert(const std::function<void(QRXModalAlert &)> &block)
{
    return DispatchQueue::returnThreadSafeBlock<int>([&] {
        QRXModalAlert alert;
        block(alert);
        if (alert.buttonTitles().isEmpty())
            alert.addButtonWithTitle(MGLocalized("OK"));

        QRXAlertRequest request;
        request.kind = QRXAlertRequest::Modal;
        request.alertType = alert.alertType();
        request.title = titleForAlertType(alert.alertType());
        request.message = alert.messageText();
        request.informativeText = alert.informativeText();
        request.buttons = alert.buttonTitles();
        if (!alert.icon().isNull())
            request.icons = {alert.icon()};
        request.alert = &alert;

        // Already on the main thread here, so the nested call runs inline.
        return answer(request, {}).button;
    });
}

void QRXAlert::showAlertWithTitle(const QString &title, const QString &message)
{
    runThreadSafeModalWithAlert([&](QRXModalAlert &alert) {
        alert.setMessageText(title);
        alert.setInformativeText(message);
    });
}

bool QRXAlert::confirmationDialogWithTitle(const QString &title, const QString &message, const QString &confirmTitle)
{
    return runThreadSafeModalWithAlert([&](QRXModalAlert &alert) {
               alert.setMessageText(title);
               alert.setInformativeText(message);
               alert.addButtonWithTitle(confirmTitle.isEmpty() ? MGLocalized("OK") : confirmTitle);
               alert.addButtonWithTitle(MGLocalized("Cancel"));
           })
        == ModalResponseFirstButton;
}

QString QRXAlert::showAlertWithTitle(const QString &title, const QString &message, const QStringList &buttonOptions,
                                     const QList<QImage> &andIconForEachOption)
{
    if (buttonOptions.isEmpty())
        return {};
    QRXAlertRequest request;
    request.kind = QRXAlertRequest::Options;
    request.title = title;
    request.message = message;
    request.buttons = buttonOptions;
    request.icons = andIconForEachOption;
    // One icon per option: missing ones are null images, extra ones dropped.
    request.icons.resize(buttonOptions.size());
    const QRXAlertAnswer reply = answer(request, QRXAlertAnswer{ModalResponseFirstButton, {}, true});
    if (reply.cancelled)
        return {};
    // An answer names one of the options or none: nothing else comes back.
    if (!reply.text.isNull())
        return buttonOptions.contains(reply.text) ? reply.text : QString();
    const qsizetype index = reply.button - ModalResponseFirstButton;
    return index >= 0 && index < buttonOptions.size() ? buttonOptions.at(index) : QString();
}
