#include "shell/DeveloperAccountController.h"

#include "library/NSAppsArray.h"
#include "library/NSLibraryTabView.h"
#include "platform/AppInfo.h"
#include "platform/Localization.h"
#include "server/NSMGDeveloperClient.h"
#include "shell/MainWindow.h"
#include "server/ui/NSMGDeveloperLoginWindow.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

DeveloperAccountController::DeveloperAccountController(QMainWindow *mainWindow, NSLibraryTabView *library,
                                                       QObject *parent)
    : QObject(parent)
    , m_mainWindow(mainWindow)
    , m_library(library)
    , m_developerLoginAction(new QAction(MGLocalized("Developer Login…"), this))
{
    connect(m_developerLoginAction, &QAction::triggered, this, [this] { performDeveloperLogin(); });
    setDeveloperClient(std::make_shared<NSMGDeveloperClient>());
}

// The login window holds the account by reference: it goes before the
// controller lets the account go.
DeveloperAccountController::~DeveloperAccountController()
{
    delete m_loginWindow;
}

void DeveloperAccountController::setDeveloperClient(std::shared_ptr<NSMGDeveloperClient> developer)
{
    // A login window made for the account before logs in that one: it
    // goes with it, and the next is made for this.
    delete m_loginWindow;
    m_developer = std::move(developer);
    // The catalogue list offers its add button to a connected developer,
    // however the account got connected.
    m_library->setDeveloperConnection([developer = m_developer] { return developer->isConnected(); });
}

NSMGDeveloperLoginWindow *DeveloperAccountController::loginWindow()
{
    if (!m_loginWindow) {
        m_loginWindow = new NSMGDeveloperLoginWindow(*m_developer, m_mainWindow);
        m_loginWindow->setLogin([this](const QString &username, const QString &password,
                                       const std::function<void(bool)> &completion) {
            loginWithUsername(username, password, completion);
        });
    }
    return m_loginWindow;
}

void DeveloperAccountController::performDeveloperLogin(QObject *)
{
    loginWindow()->performDeveloperLogin();
}

void DeveloperAccountController::loginWithUsername(const QString &username, const QString &password,
                                                   const std::function<void(bool)> &completion)
{
    QPointer<DeveloperAccountController> controller(this);
    m_developer->loginWithUsernameInBackground(
        username, password, [controller, username, completion](bool accepted) {
            if (accepted && controller)
                controller->showDeveloperMode(username);
            if (completion)
                completion(accepted);
        });
}

void DeveloperAccountController::showDeveloperMode(const QString &username)
{
    // Both values at once, so a name holding "%1" stays as typed.
    m_mainWindow->setWindowTitle(
        MGLocalized("%1 - Developer Mode [%2]").arg(AppInfo::applicationName(), username));
    // A second login replaces the menu of the first rather than adding one.
    removeDeveloperMenu();
    QMenuBar *menuBar = m_mainWindow->menuBar();
    QMenu *menu = developerMenu();
    menu->setParent(menuBar, menu->windowFlags());
    const QList<QAction *> menus = menuBar->actions();
    QAction *before = menus.value(kDeveloperMenuIndex, nullptr);
    const qsizetype help = m_helpMenu ? menus.indexOf(m_helpMenu->menuAction()) : -1;
    if (help >= 0 && (!before || help < kDeveloperMenuIndex))
        before = menus.at(help);
    menuBar->insertMenu(before, menu);
    m_developerMenu = menu;
    m_library->addApplicationButton()->setVisible(true);
    m_developerLoginAction->setEnabled(false);
}

QMenu *DeveloperAccountController::developerMenu()
{
    auto *menu = new QMenu(MGLocalized("Developer"));
    menu->setObjectName(QStringLiteral("developerMenu"));
    connect(menu->addAction(MGLocalized("Logoff")), &QAction::triggered, this, [this] { logoffUserAction(); });
    menu->addSeparator();
    connect(menu->addAction(MGLocalized("Add application")), &QAction::triggered, this, [this] {
        if (m_addApplication)
            m_addApplication();
    });
    return menu;
}

void DeveloperAccountController::logoffUserAction(QObject *)
{
    m_mainWindow->setWindowTitle(MainWindow::plainTitle());
    removeDeveloperMenu();
    m_developerLoginAction->setEnabled(true);
    // On the catalogue list the add button publishes, which needs the
    // account; on the local list it adds ports.
    m_library->addApplicationButton()->setVisible(m_library->appsArray().tabType() != NSAppsArray::TabServer);
    m_developer->logoffRemovingStoredCredentials();
}

void DeveloperAccountController::removeDeveloperMenu()
{
    if (!m_developerMenu)
        return;
    m_mainWindow->menuBar()->removeAction(m_developerMenu->menuAction());
    // Later: the menu may be the one whose Logoff is being handled.
    m_developerMenu->deleteLater();
    m_developerMenu = nullptr;
}
