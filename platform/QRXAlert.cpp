#include "platform/QRXAlert.h"

#include "platform/AppInfo.h"
#include "platform/DispatchQueue.h"
#include "platform/Localization.h"
#include "platform/QRXModals.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QMutex>
#include <QPushButton>

#include <memory>

namespace {

QMutex responderMutex;
std::shared_ptr<QRXAlert::Responder> currentResponder;

std::shared_ptr<QRXAlert::Responder> responder()
{
    QMutexLocker locker(&responderMutex);
    return currentResponder;
}

bool canShowWindows()
{
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
}

QMessageBox::Icon iconForAlertType(int type)
{
    switch (type) {
    case AlertTypeWarning:
        return QMessageBox::Warning;
    case AlertTypeError:
    case AlertTypeCritical:
        return QMessageBox::Critical;
    default:
        return QMessageBox::Information;
    }
}

// Runs one alert on the main thread, through the responder when one is set;
// `show` puts up the real window. Without a way to ask, the answer is `fallback`.
QRXAlertAnswer answer(QRXAlertRequest request, const std::function<QRXAlertAnswer(QWidget *)> &show,
                      const QRXAlertAnswer &fallback)
{
    return DispatchQueue::returnThreadSafeBlock<QRXAlertAnswer>([&]() -> QRXAlertAnswer {
        QWidget *parent = QRXModals::takeNextModalWindow();
        if (const auto respond = responder())
            return (*respond)(request);
        if (!canShowWindows()) {
            qWarning("%s: %s", qPrintable(request.title), qPrintable(request.message));
            return fallback;
        }
        return show(parent);
    }, fallback);
}

// The accessory goes between the texts and the buttons, as on a Mac.
void insertAccessoryView(QMessageBox &box, QWidget *accessory)
{
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    auto *buttonBox = box.findChild<QDialogButtonBox *>();
    if (!grid || !buttonBox)
        return;
    const int row = grid->rowCount();
    grid->removeWidget(buttonBox);
    grid->addWidget(accessory, row, 1, 1, grid->columnCount() - 1);
    grid->addWidget(buttonBox, row + 1, 0, 1, grid->columnCount());
}

QRXAlertAnswer execMessageBox(QMessageBox &box, const QList<QAbstractButton *> &buttons)
{
    box.exec();
    const qsizetype index = buttons.indexOf(box.clickedButton());
    // Escape or the close box answers as the last button, the cancel of most alerts.
    return QRXAlertAnswer{ModalResponseFirstButton + int(index >= 0 ? index : buttons.size() - 1), {}, index < 0};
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
    QMutexLocker locker(&responderMutex);
    currentResponder = responderFunction ? std::make_shared<Responder>(std::move(responderFunction)) : nullptr;
}

void QRXAlert::showAlertOfType(int type, const QString &message)
{
    QRXAlertRequest request;
    request.kind = QRXAlertRequest::Message;
    request.alertType = type;
    request.title = titleForAlertType(type);
    request.message = message;
    request.buttons = {MGLocalized("OK")};
    answer(request, [&](QWidget *parent) {
        QMessageBox box(iconForAlertType(type), request.title, message, QMessageBox::NoButton, parent);
        // Messages often carry a server's or a file's text: shown as it is, never as markup.
        box.setTextFormat(Qt::PlainText);
        QAbstractButton *ok = box.addButton(request.buttons.first(), QMessageBox::AcceptRole);
        return execMessageBox(box, {ok});
    }, {});
}

bool QRXAlert::showBooleanAlertOfType(int type, const QString &message, bool highlighting)
{
    QRXAlertRequest request;
    request.kind = QRXAlertRequest::Boolean;
    request.alertType = type;
    request.title = titleForAlertType(type);
    request.message = message;
    request.buttons = {MGLocalized("Yes"), MGLocalized("No")};
    const QRXAlertAnswer reply = answer(request, [&](QWidget *parent) {
        QMessageBox box(iconForAlertType(type), request.title, message, QMessageBox::NoButton, parent);
        box.setTextFormat(Qt::PlainText);
        QPushButton *yes = box.addButton(request.buttons[0], QMessageBox::YesRole);
        QPushButton *no = box.addButton(request.buttons[1], QMessageBox::NoRole);
        box.setDefaultButton(highlighting ? yes : no);
        box.setEscapeButton(no);
        return execMessageBox(box, {yes, no});
    }, QRXAlertAnswer{ModalResponseSecondButton, {}, true});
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
    const QRXAlertAnswer reply = answer(request, [&](QWidget *parent) {
        bool ok = false;
        const QString text = QInputDialog::getText(parent, title, message, QLineEdit::Normal, defaultValue, &ok);
        return ok ? QRXAlertAnswer{ModalResponseFirstButton, text, false}
                  : QRXAlertAnswer{ModalResponseSecondButton, {}, true};
    }, QRXAlertAnswer{ModalResponseSecondButton, {}, true});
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
        request.alert = &alert;

        // Already on the main thread here, so the nested call runs inline.
        return answer(request, [&](QWidget *parent) {
            QMessageBox box(iconForAlertType(alert.alertType()), AppInfo::applicationName(), alert.messageText(),
                            QMessageBox::NoButton, parent);
            box.setInformativeText(alert.informativeText());
            QList<QAbstractButton *> buttons;
            for (const QString &title : alert.buttonTitles())
                buttons.append(box.addButton(title, QMessageBox::ActionRole));
            box.setDefaultButton(static_cast<QPushButton *>(buttons.first()));
            QWidget *accessory = alert.accessoryView();
            if (accessory)
                insertAccessoryView(box, accessory);
            const QRXAlertAnswer reply = execMessageBox(box, buttons);
            if (accessory)
                accessory->setParent(nullptr); // the alert owns it, not the box
            return reply;
        }, {}).button;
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
