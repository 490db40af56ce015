#pragma once

#include "platform/QRXModalAlert.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

enum AlertType : int {
    AlertTypeInformation = 0, // also success
    AlertTypeWarning = 1,
    AlertTypeError = 2,
    AlertTypeCritical = 3,
    AlertTypeNotice = 4,
};

// Answers of a modal alert: the first to fourth button.
enum ModalResponse : int {
    ModalResponseFirstButton = 1000,
    ModalResponseSecondButton = 1001,
    ModalResponseThirdButton = 1002,
    ModalResponseFourthButton = 1003,
};

// One alert as it reaches the responder.
struct QRXAlertRequest
{
    enum Kind { Message, Boolean, Input, Modal, Options };
    Kind kind = Message;
    int alertType = AlertTypeInformation;
    QString title;
    QString message;
    QString informativeText;
    QStringList buttons;
    QString defaultValue;
    // Boolean alerts: Yes is the default button.
    bool highlighting = false;
    // Option alerts: the options are the buttons, each with its icon here
    // (a null image for an option without one). Modal alerts: their own
    // icon, when they have one.
    QList<QImage> icons;
    // The alert of a modal request, with its accessory view; main thread only.
    QRXModalAlert *alert = nullptr;
};

struct QRXAlertAnswer
{
    QRXAlertAnswer() = default;
    QRXAlertAnswer(int answerButton, const QString &answerText = {}, bool wasCancelled = false)
        : button(answerButton), text(answerText), cancelled(wasCancelled)
    {
    }

    // The button pressed; in an option alert, the first to last option.
    int button = ModalResponseFirstButton;
    // The text of an input dialog; in an option alert, the chosen option's
    // name, which takes the place of the button when it is given.
    QString text;
    bool cancelled = false; // an input dialog closed without a value
};

// Modal alerts callable from any thread. A background caller blocks until the
// alert, shown on the main thread, is answered.
class QRXAlert
{
public:
    using Responder = std::function<QRXAlertAnswer(const QRXAlertRequest &)>;
    // Shows the alert's window on the main thread; nothing when no window can be shown.
    using Presenter = std::function<std::optional<QRXAlertAnswer>(const QRXAlertRequest &)>;

    static void showAlertOfType(int type, const QString &message);
    // YES for the Yes button; `highlighting` makes Yes the default button.
    static bool showBooleanAlertOfType(int type, const QString &message, bool highlighting);
    // The same question under a title of its own.
    static bool showBooleanAlertWithTitle(const QString &title, const QString &message, bool highlighting);
    // The text entered, or a null string when cancelled.
    static QString inputDialogWithTitle(const QString &title, const QString &message, const QString &defaultValue);
    // An information alert with a title of its own.
    static void showAlertWithTitle(const QString &title, const QString &message);
    // Asks the user to choose one of the options, each shown with its icon
    // (a null image for none); the chosen option, null when none is chosen.
    static QString showAlertWithTitle(const QString &title, const QString &message, const QStringList &buttonOptions,
                                      const QList<QImage> &andIconForEachOption);
    // YES when confirmed; the confirming (first) button says `confirmTitle`,
    // "OK" when that is empty, and a "Cancel" button follows.
    static bool confirmationDialogWithTitle(const QString &title, const QString &message,
                                            const QString &confirmTitle = {});
    // Runs the alert that `block` builds, on the main thread; 1000 to 1003 for the first to fourth button.
    static int runThreadSafeModalWithAlert(const std::function<void(QRXModalAlert &)> &block);

    static QString titleForAlertType(int type);

    // Answers every alert without showing a window, on the main thread. Tests use
    // it to read the exact texts and to answer questions. An empty responder
    // restores the windows.
    static void setResponder(Responder responder);
    // Whether a responder answers alerts now.
    static bool hasResponder();

    // A responder for as long as it lives; the one before comes back when it
    // goes, so a test's answers end with the test.
    class ScopedResponder
    {
    public:
        explicit ScopedResponder(Responder responder);
        ~ScopedResponder();
        ScopedResponder(const ScopedResponder &) = delete;
        ScopedResponder &operator=(const ScopedResponder &) = delete;

    private:
        std::shared_ptr<Responder> m_previous;
    };

    // The window layer registers how alerts are shown; until then (and in
    // programs without windows) an alert is written to the log and answered
    // with its cancel.
    static void setPresenter(Presenter presenter);

private:
    static bool askBoolean(int type, const QString &title, const QString &message, bool highlighting);
};
