#include "server/ui/NSMGUserLoginWindow.h"

#include "platform/DispatchQueue.h"
#include "platform/Localization.h"
#include "server/NSMGUserClient.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

NSMGUserLoginWindow::NSMGUserLoginWindow(NSMGUserClient &client) : m_client(client)
{
    buildLoginWindow();
}

NSMGUserLoginWindow::~NSMGUserLoginWindow() = default;

bool NSMGUserLoginWindow::loadUsernameAndPasswordFromKeychain()
{
    if (!m_client.loadUsernameAndPasswordFromKeychain())
        return false;
    const QString name = m_client.username();
    const QString secret = m_client.password();
    DispatchQueue::runThreadSafeBlock([&] {
        m_usernameField->setText(name);
        m_passwordField->setText(secret);
    });
    return true;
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
    // Filled in before the window appears: the keychain may take a moment
    // (or ask), and the window then opens showing what it holds.
    loadUsernameAndPasswordFromKeychain();
    m_loginWindow->show();
    m_loginWindow->raise();
    m_loginWindow->activateWindow();
    m_inModalLoop = true;
    m_loginWindow->exec();
    m_inModalLoop = false;
    m_windowOpen = false;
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
