#pragma once

#include "server/ui/NSMGDeveloperLoginWindow.h"

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class NSLibraryTabView;
class NSMGDeveloperClient;
class QAction;
class QMainWindow;

// The developer account in the main interface: the developer-login command
// and its window, and while a developer logged in through it the developer
// mode: the main window's title, the "Developer" menu and the library's add
// button. The main window owns it; everything runs on the main thread.
class DeveloperAccountController : public QObject
{
    Q_OBJECT

public:
    // Where the Developer menu goes among the menu bar's menus; at the end
    // when there are fewer, and never after the Help menu.
    static constexpr int kDeveloperMenuIndex = 5;

    DeveloperAccountController(QMainWindow *mainWindow, NSLibraryTabView *library, QObject *parent = nullptr);
    ~DeveloperAccountController() override;

    // The account it logs in and off; one of its own, logged off, until the
    // shell hands the program's.
    void setDeveloperClient(std::shared_ptr<NSMGDeveloperClient> developer);
    NSMGDeveloperClient &developerClient() const { return *m_developer; }

    // The "Developer Login…" command; the main window puts it in a menu.
    QAction *developerLoginAction() const { return m_developerLoginAction; }
    // What the Developer menu's "Add application" does; the shell sets it.
    void setAddApplicationAction(std::function<void()> action) { m_addApplication = std::move(action); }

    // The menu bar's Help menu, which stays the last one.
    void setHelpMenu(QMenu *helpMenu) { m_helpMenu = helpMenu; }

    // Runs the login window.
    void performDeveloperLogin(QObject *sender = nullptr);
    NSMGDeveloperLoginWindow *loginWindow();
    // The login of the window: answers on the main thread, and shows the
    // developer mode once the server accepted.
    void loginWithUsername(const QString &username, const QString &password,
                           const std::function<void(bool accepted)> &completion);
    // A new "Developer" menu: Logoff, a separator, Add application.
    QMenu *developerMenu();
    // The Developer menu's "Logoff": the plain title, no Developer menu, the
    // add button as the library's list wants it, and the account forgotten
    // with its remembered credentials.
    void logoffUserAction(QObject *sender = nullptr);

    bool isInDeveloperMode() const { return !m_developerMenu.isNull(); }
    QMenu *shownDeveloperMenu() const { return m_developerMenu; }

private:
    void showDeveloperMode(const QString &username);
    void removeDeveloperMenu();

    QMainWindow *m_mainWindow;
    NSLibraryTabView *m_library;
    std::shared_ptr<NSMGDeveloperClient> m_developer;
    QAction *m_developerLoginAction = nullptr;
    // A window of the main window, which owns it.
    QPointer<NSMGDeveloperLoginWindow> m_loginWindow;
    QPointer<QMenu> m_developerMenu;
    QPointer<QMenu> m_helpMenu;
    std::function<void()> m_addApplication;
};
