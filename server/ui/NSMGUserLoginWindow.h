#pragma once

#include <QString>

#include <memory>

class NSMGUserClient;
class QCheckBox;
class QDialog;
class QLineEdit;
class QObject;
class QPushButton;

// The small modal login window of the user's forum account, with a
// remember-me check box. Made on the main thread; the client outlives it.
class NSMGUserLoginWindow
{
public:
    explicit NSMGUserLoginWindow(NSMGUserClient &client);
    ~NSMGUserLoginWindow();

    QDialog *loginWindow() const { return m_loginWindow.get(); }
    QLineEdit *usernameField() const { return m_usernameField; }
    QLineEdit *passwordField() const { return m_passwordField; }
    QCheckBox *rememberMeCheckbox() const { return m_rememberMeCheckbox; }
    QPushButton *loginButton() const { return m_loginButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }

    // Recalls the remembered credentials from the keychain into the window's
    // fields and returns at once; the fields fill in when the keychain
    // answers, unless the user typed in them or the window closed meanwhile.
    // The client holds them only once the user logs in with them.
    void loadUsernameAndPasswordFromKeychain();

    // The window's actions, on the main thread; the sender is ignored.
    // Fills in the remembered credentials, shows the window and runs it
    // modally until a login succeeds or the user cancels.
    void performUserLogin(QObject *sender = nullptr);
    // The login button: on success, remembers the credentials when asked and
    // closes the window; on failure the window stays open. The service is
    // asked away from the main thread, the button off until it answers.
    void loginWithUsernameAndPasswordFields(QObject *sender = nullptr);
    void cancelLogin(QObject *sender = nullptr);

private:
    void buildLoginWindow();
    void endModalLoop(int result);

    NSMGUserClient &m_client;
    std::unique_ptr<QDialog> m_loginWindow;
    QLineEdit *m_usernameField = nullptr;
    QLineEdit *m_passwordField = nullptr;
    QCheckBox *m_rememberMeCheckbox = nullptr;
    QPushButton *m_loginButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    bool m_windowOpen = false;
    bool m_inModalLoop = false;
    // Counts the window's closings: a recall answered after one is dropped.
    int m_closings = 0;
    bool m_loggingIn = false;
};
