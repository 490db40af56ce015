#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class NSMGDeveloperClient;
class QCheckBox;
class QLabel;
class QLineEdit;
class QObject;
class QPushButton;

// The modal login window of the developer account, with a remember-me check
// box. The server's check runs on a worker: meanwhile the window stays up and
// answers, its fields and buttons disabled and a note saying so. Made and used
// on the main thread; the client outlives it.
class NSMGDeveloperLoginWindow : public QDialog
{
    Q_OBJECT

public:
    // The login proper: the typed texts, answered once on the main thread.
    using Login = std::function<void(const QString &username, const QString &password,
                                     const std::function<void(bool accepted)> &completion)>;

    explicit NSMGDeveloperLoginWindow(NSMGDeveloperClient &client, QWidget *parent = nullptr);
    ~NSMGDeveloperLoginWindow() override;

    // Replaces the client's own login, for one that shows the developer mode
    // when the server accepts.
    void setLogin(Login login) { m_login = std::move(login); }

    QDialog *loginWindow() { return this; }
    QLineEdit *usernameField() const { return m_usernameField; }
    QLineEdit *passwordField() const { return m_passwordField; }
    QCheckBox *rememberMeCheckbox() const { return m_rememberMeCheckbox; }
    QPushButton *loginButton() const { return m_loginButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QLabel *checkingLabel() const { return m_checkingLabel; }
    bool isChecking() const { return m_checking; }

    // The window's actions, on the main thread; the sender is ignored.
    // Shows the window as it was left and runs it modally until a login
    // succeeds or the user cancels; a second call while it is open brings it
    // forward.
    void performDeveloperLogin(QObject *sender = nullptr);
    // The log-in button: starts the check. On success the credentials are
    // remembered when asked and the window closes; on a refusal it stays open
    // for another try.
    void loginWithUsernameAndPasswordFields(QObject *sender = nullptr);
    void cancelLogin(QObject *sender = nullptr);

    // While the check runs neither Escape nor the window's close button ends
    // the window: the answer is on its way.
    void reject() override;

private:
    void setChecking(bool checking);
    void endModalLoop(int result);

    NSMGDeveloperClient &m_client;
    Login m_login;
    QLineEdit *m_usernameField = nullptr;
    QLineEdit *m_passwordField = nullptr;
    QCheckBox *m_rememberMeCheckbox = nullptr;
    QPushButton *m_loginButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QLabel *m_checkingLabel = nullptr;
    bool m_checking = false;
    bool m_inModalLoop = false;
};
