#pragma once

#include "platform/QRXLoginManager.h"

#include <QString>

#include <memory>

class QCheckBox;
class QDialog;
class QLineEdit;
class QObject;
class QPushButton;

// The user's catalogue-forum account: its login is a form post to the
// catalogue service, and it owns a small modal login window with a
// remember-me check box. Made on the main thread, with the main interface.
class NSMGUserClient : public QRXLoginManager
{
public:
    NSMGUserClient();
    ~NSMGUserClient() override;

    QDialog *loginWindow() const { return m_loginWindow.get(); }
    QLineEdit *usernameField() const { return m_usernameField; }
    QLineEdit *passwordField() const { return m_passwordField; }
    QCheckBox *rememberMeCheckbox() const { return m_rememberMeCheckbox; }
    QPushButton *loginButton() const { return m_loginButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }

    QString keychainServiceName() const override;
    QString userDefaultsUsernameKey() const override;
    // Posts the held credentials to the catalogue service; any failure is told
    // in an error alert and logs the account off. Blocks for up to 10 s.
    bool loginWithStoredUsernameAndPassword() override;
    // Also puts the recalled name and password into the window's fields.
    bool loadUsernameAndPasswordFromKeychain() override;

    // The window's actions, on the main thread; the sender is ignored.
    // Fills in the remembered credentials, shows the window and runs it
    // modally until a login succeeds or the user cancels.
    void performUserLogin(QObject *sender = nullptr);
    // The login button: on success, remembers the credentials when asked and
    // closes the window; on failure the window stays open.
    void loginWithUsernameAndPasswordFields(QObject *sender = nullptr);
    void cancelLogin(QObject *sender = nullptr);

    // The catalogue service's login address.
    static QString loginServiceAddress();

private:
    void buildLoginWindow();
    void endModalLoop(int result);

    std::unique_ptr<QDialog> m_loginWindow;
    QLineEdit *m_usernameField = nullptr;
    QLineEdit *m_passwordField = nullptr;
    QCheckBox *m_rememberMeCheckbox = nullptr;
    QPushButton *m_loginButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    bool m_windowOpen = false;
    bool m_inModalLoop = false;
};
