#include "platform/ui/QRXAlertWindow.h"

#include "platform/AppInfo.h"
#include "platform/ui/QRXModals.h"
#include "platform/ui/QRXOptionAlertDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>

namespace {

constexpr int kInputQuestionWidth = 420;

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

QRXAlertAnswer showMessage(const QRXAlertRequest &request, QWidget *parent)
{
    QMessageBox box(iconForAlertType(request.alertType), request.title, request.message, QMessageBox::NoButton, parent);
    // Messages often carry a server's or a file's text: shown as it is, never as markup.
    box.setTextFormat(Qt::PlainText);
    QAbstractButton *ok = box.addButton(request.buttons.first(), QMessageBox::AcceptRole);
    return execMessageBox(box, {ok});
}

QRXAlertAnswer showBoolean(const QRXAlertRequest &request, QWidget *parent)
{
    QMessageBox box(iconForAlertType(request.alertType), request.title, request.message, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    QPushButton *yes = box.addButton(request.buttons[0], QMessageBox::YesRole);
    QPushButton *no = box.addButton(request.buttons[1], QMessageBox::NoRole);
    box.setDefaultButton(request.highlighting ? yes : no);
    box.setEscapeButton(no);
    return execMessageBox(box, {yes, no});
}

QRXAlertAnswer showInput(const QRXAlertRequest &request, QWidget *parent)
{
    QInputDialog dialog(parent);
    dialog.setWindowTitle(request.title);
    dialog.setLabelText(request.message);
    dialog.setTextValue(request.defaultValue);
    // A question of a few sentences wraps, as an alert's text does, rather
    // than widening the dialog past the screen.
    if (auto *label = dialog.findChild<QLabel *>()) {
        label->setWordWrap(true);
        label->setMinimumWidth(kInputQuestionWidth);
    }
    const bool ok = dialog.exec() == QDialog::Accepted;
    return ok ? QRXAlertAnswer{ModalResponseFirstButton, dialog.textValue(), false}
              : QRXAlertAnswer{ModalResponseSecondButton, {}, true};
}

QRXAlertAnswer showModal(const QRXAlertRequest &request, QWidget *parent)
{
    QRXModalAlert &alert = *request.alert;
    QMessageBox box(iconForAlertType(alert.alertType()), AppInfo::applicationName(), alert.messageText(),
                    QMessageBox::NoButton, parent);
    box.setInformativeText(alert.informativeText());
    if (!alert.icon().isNull())
        box.setIconPixmap(QPixmap::fromImage(alert.icon().scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    QList<QAbstractButton *> buttons;
    for (const QString &title : alert.buttonTitles())
        buttons.append(box.addButton(title, QMessageBox::ActionRole));
    box.setDefaultButton(static_cast<QPushButton *>(buttons.first()));
    auto *accessory = qobject_cast<QWidget *>(alert.accessoryView());
    if (accessory)
        insertAccessoryView(box, accessory);
    const QRXAlertAnswer reply = execMessageBox(box, buttons);
    if (accessory)
        accessory->setParent(nullptr); // the alert owns it, not the box
    return reply;
}

QRXAlertAnswer showOptions(const QRXAlertRequest &request, QWidget *parent)
{
    QRXOptionAlertDialog dialog(request.title, request.message, request.buttons, request.icons, parent);
    dialog.exec();
    const int index = dialog.chosenIndex();
    if (index < 0)
        return QRXAlertAnswer{ModalResponseFirstButton, {}, true};
    return QRXAlertAnswer{ModalResponseFirstButton + index, request.buttons.at(index), false};
}

}

std::optional<QRXAlertAnswer> QRXAlertWindow::present(const QRXAlertRequest &request)
{
    QWidget *parent = QRXModals::takeNextModalWindow();
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return std::nullopt;
    switch (request.kind) {
    case QRXAlertRequest::Message:
        return showMessage(request, parent);
    case QRXAlertRequest::Boolean:
        return showBoolean(request, parent);
    case QRXAlertRequest::Input:
        return showInput(request, parent);
    case QRXAlertRequest::Modal:
        return showModal(request, parent);
    case QRXAlertRequest::Options:
        return showOptions(request, parent);
    }
    return std::nullopt;
}
