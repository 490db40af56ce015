#include "server/ui/NSMGUserLoginWindow.h"

#include "platform/Localization.h"
#include "server/NSMGUserClient.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

NSMGUserLoginWindow::NSMGUserLoginWindow(NSMGUserClient &client) : m_client(client)
{
    buildLoginWindow();
}

NSMGUserLoginWindow::~NSMGUserLoginWindow() = default;

void NSMGUserLoginWindow::loadUsernameAndPasswordFromKeychain()
{
    // The window may be gone by the answer: its dialog says whether it is.
    QPointer<QDialog> window = m_loginWindow.get();
    const int closings = m_closings;
    const QString shownName = m_usernameField->text();
    const QString shownSecret = m_passwordField->text();
    m_client.recallUsernameAndPasswordFromKeychain(
        [this, window, closings, shownName, shownSecret](const QString &name, const QString &secret) {
            if (!window || closings != m_closings || name.isEmpty())
                return;
            // What the user typed meanwhile stands.
            if (m_usernameField->text() != shownName || m_passwordField->text() != shownSecret)
                return;
            m_usernameField->setText(name);
            m_passwordField->setText(secret);
        });
}

void NSMGUserLoginWindow::performUserLogin(QObject *)
{
    // A second call while the window is open brings it forward. Qt nests
    // modal loops, so a modal window below this one keeps its own loop and
    // answer instead of being ended.
    if (m_windowOpen) {
        m_loginWindow->raise();
        m_loginWindow->activateWindow();
        return;
    }
    m_windowOpen = true;
    // The keychain may take a moment (or ask): the window opens at once and
    // shows what it holds when it answers.
    loadUsernameAndPasswordFromKeychain();
    m_loginWindow->show();
    m_loginWindow->raise();
    m_loginWindow->activateWindow();
    m_inModalLoop = true;
    m_loginWindow->exec();
    m_inModalLoop = false;
    m_windowOpen = false;
    ++m_closings;
    m_loginWindow->hide();
    // The typed password doesn't linger in a hidden window.
    m_passwordField->clear();
    // Recalled credentials that were never accepted aren't kept either.
    if (!m_client.isConnected())
        m_client.logoff();
}

void NSMGUserLoginWindow::loginWithUsernameAndPasswordFields(QObject *)
{
    if (m_loggingIn)
        return;
    m_loggingIn = true;
    m_loginButton->setEnabled(false);
    m_client.loginWithUsernameInBackground(m_usernameField->text(), m_passwordField->text(), m_loginWindow.get(),
                                           [this](bool accepted) {
                                               m_loggingIn = false;
                                               m_loginButton->setEnabled(true);
                                               if (!accepted)
                                                   return;
                                               // Closed while the service was asked: not logged in.
                                               if (!m_loginWindow->isVisible()) {
                                                   m_client.logoff();
                                                   return;
                                               }
                                               if (m_rememberMeCheckbox->isChecked())
                                                   m_client.saveUsernameAndPasswordInKeychain();
                                               endModalLoop(QDialog::Accepted);
                                           });
}

void NSMGUserLoginWindow::cancelLogin(QObject *)
{
    endModalLoop(QDialog::Rejected);
}

void NSMGUserLoginWindow::endModalLoop(int result)
{
    if (m_inModalLoop)
        m_loginWindow->done(result);
}

void NSMGUserLoginWindow::buildLoginWindow()
{
    m_loginWindow = std::make_unique<QDialog>();
    m_loginWindow->setWindowTitle(MGLocalized("Forum Login"));
    m_loginWindow->setModal(true);

    m_usernameField = new QLineEdit;
    m_usernameField->setObjectName(QStringLiteral("usernameField"));
    m_passwordField = new QLineEdit;
    m_passwordField->setObjectName(QStringLiteral("passwordField"));
    m_passwordField->setEchoMode(QLineEdit::Password);
    m_rememberMeCheckbox = new QCheckBox(MGLocalized("Remember me"));
    m_rememberMeCheckbox->setObjectName(QStringLiteral("rememberMeCheckbox"));

    auto *buttons = new QDialogButtonBox;
    m_loginButton = buttons->addButton(MGLocalized("Log In"), QDialogButtonBox::AcceptRole);
    m_loginButton->setObjectName(QStringLiteral("loginButton"));
    m_loginButton->setDefault(true);
    m_cancelButton = buttons->addButton(MGLocalized("Cancel"), QDialogButtonBox::RejectRole);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    // The buttons' own clicks, not the box's accepted/rejected, so that a
    // refused login leaves the window open.
    QObject::connect(m_loginButton, &QPushButton::clicked, m_loginWindow.get(), [this] { loginWithUsernameAndPasswordFields(); });
    QObject::connect(m_cancelButton, &QPushButton::clicked, m_loginWindow.get(), [this] { cancelLogin(); });

    auto *form = new QFormLayout;
    form->addRow(MGLocalized("User name:"), m_usernameField);
    form->addRow(MGLocalized("Password:"), m_passwordField);
    form->addRow(QString(), m_rememberMeCheckbox);
    auto *layout = new QVBoxLayout(m_loginWindow.get());
    layout->addLayout(form);
    layout->addWidget(buttons);
}
