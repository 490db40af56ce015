#include "server/ui/NSMGDeveloperLoginWindow.h"

#include "platform/Localization.h"
#include "server/NSMGDeveloperClient.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

NSMGDeveloperLoginWindow::NSMGDeveloperLoginWindow(NSMGDeveloperClient &client, QWidget *parent)
    : QDialog(parent)
    , m_client(client)
    , m_login([&client](const QString &username, const QString &password,
                        const std::function<void(bool)> &completion) {
        client.loginWithUsernameInBackground(username, password, completion);
    })
{
    setWindowTitle(MGLocalized("Developer Login"));
    setModal(true);

    m_usernameField = new QLineEdit;
    m_usernameField->setObjectName(QStringLiteral("usernameField"));
    m_passwordField = new QLineEdit;
    m_passwordField->setObjectName(QStringLiteral("passwordField"));
    m_passwordField->setEchoMode(QLineEdit::Password);
    m_rememberMeCheckbox = new QCheckBox(MGLocalized("Remember me"));
    m_rememberMeCheckbox->setObjectName(QStringLiteral("rememberMeCheckbox"));
    m_checkingLabel = new QLabel(MGLocalized("Checking the developer account with the server…"));
    m_checkingLabel->setObjectName(QStringLiteral("checkingLabel"));
    // Its room is kept while hidden, so the window doesn't jump.
    QSizePolicy keepRoom = m_checkingLabel->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    m_checkingLabel->setSizePolicy(keepRoom);
    m_checkingLabel->hide();

    auto *buttons = new QDialogButtonBox;
    m_loginButton = buttons->addButton(MGLocalized("Log In"), QDialogButtonBox::AcceptRole);
    m_loginButton->setObjectName(QStringLiteral("loginButton"));
    m_loginButton->setDefault(true);
    m_cancelButton = buttons->addButton(MGLocalized("Cancel"), QDialogButtonBox::RejectRole);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    // The buttons' own clicks, not the box's accepted/rejected, so that a
    // refused login leaves the window open.
    connect(m_loginButton, &QPushButton::clicked, this, [this] { loginWithUsernameAndPasswordFields(); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { cancelLogin(); });

    auto *form = new QFormLayout;
    form->addRow(MGLocalized("Developer name:"), m_usernameField);
    form->addRow(MGLocalized("Password:"), m_passwordField);
    form->addRow(QString(), m_rememberMeCheckbox);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_checkingLabel);
    layout->addWidget(buttons);
    setMinimumWidth(360);
}

NSMGDeveloperLoginWindow::~NSMGDeveloperLoginWindow() = default;

void NSMGDeveloperLoginWindow::performDeveloperLogin(QObject *)
{
    // Qt nests modal loops, so a modal window below this one keeps its own
    // loop and answer instead of being ended.
    if (isVisible()) {
        raise();
        activateWindow();
        return;
    }
    show();
    raise();
    activateWindow();
    m_inModalLoop = true;
    exec();
    m_inModalLoop = false;
    hide();
    // The typed password doesn't linger in a hidden window.
    m_passwordField->clear();
}

void NSMGDeveloperLoginWindow::loginWithUsernameAndPasswordFields(QObject *)
{
    if (m_checking)
        return;
    setChecking(true);
    QPointer<NSMGDeveloperLoginWindow> window(this);
    m_login(m_usernameField->text(), m_passwordField->text(), [window](bool accepted) {
        if (!window)
            return;
        window->setChecking(false);
        if (!accepted)
            return;
        if (window->m_rememberMeCheckbox->isChecked())
            window->m_client.saveUsernameAndPasswordInKeychain();
        window->endModalLoop(QDialog::Accepted);
    });
}

void NSMGDeveloperLoginWindow::cancelLogin(QObject *)
{
    if (!m_checking)
        endModalLoop(QDialog::Rejected);
}

void NSMGDeveloperLoginWindow::reject()
{
    if (!m_checking)
        QDialog::reject();
}

void NSMGDeveloperLoginWindow::setChecking(bool checking)
{
    m_checking = checking;
    for (QWidget *control : {static_cast<QWidget *>(m_usernameField), static_cast<QWidget *>(m_passwordField),
                             static_cast<QWidget *>(m_rememberMeCheckbox), static_cast<QWidget *>(m_loginButton),
                             static_cast<QWidget *>(m_cancelButton)})
        control->setEnabled(!checking);
    m_checkingLabel->setVisible(checking);
    if (!checking)
        m_passwordField->setFocus();
}

void NSMGDeveloperLoginWindow::endModalLoop(int result)
{
    if (m_inModalLoop)
        done(result);
    else
        hide();
}
