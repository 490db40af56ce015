// The developer account in the main window against a real FTP server over
// TLS: the login command and its window, the developer mode (title, the
// "Developer" menu, the library's add button) and the logoff that ends it and
// forgets the remembered credentials.
#include "installation/tests/WizardScreenshots.h"
#include "library/CatalogueEntriesBuffer.h"
#include "library/NSAppData.h"
#include "library/NSAppsArray.h"
#include "library/NSGameMenu.h"
#include "library/NSLibraryTabView.h"
#include "platform/RegisteredHooks.h"
#include "platform/ServiceSettings.h"
#include "platform/UserDefaults.h"
#include "publishing/WrapperUploader.h"
#include "server/NSMGDeveloperClient.h"
#include "server/ui/NSMGDeveloperLoginWindow.h"
#include "shell/AppDelegate.h"
#include "shell/DeveloperAccountController.h"
#include "shell/LayerServices.h"
#include "shell/MainWindow.h"

#include "tests/support/AlertRecorder.h"
#include "tests/support/Eventually.h"
#include "tests/support/FixtureHttpServer.h"
#include "tests/support/FtpFixtureServer.h"
#include "tests/support/KeychainAnswers.h"
#include "tests/support/NewCatalogueClient.h"

#include <QAction>
#include <QDir>
#include <QScreen>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

const QString kName = QStringLiteral("dev");
const QString kPassword = QStringLiteral("pässwörd €1");

class DeveloperAccount : public testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(server.start(kName + QStringLiteral("@127.0.0.1"), kPassword, &error)) << error.toStdString();
        UserDefaults::setObject(server.host(), ServiceSettings::kCatalogueFTPHost);
        client().setTrustedCertificatesFile(server.certificatePath());
        account().setDeveloperClient(m_developer);
    }

    NSMGDeveloperClient &client() const { return *m_developer; }
    DeveloperAccountController &account() const { return *window.developerAccount(); }

    // The program menu's command, as a person finds it.
    QAction *loginCommand() const
    {
        for (QAction *menu : window.menuBar()->actions()) {
            if (!menu->menu())
                continue;
            for (QAction *item : menu->menu()->actions()) {
                if (item->text() == QStringLiteral("Developer Login…"))
                    return item;
            }
        }
        return nullptr;
    }

    QStringList menuTitles() const
    {
        QStringList titles;
        for (QAction *menu : window.menuBar()->actions())
            titles << menu->text();
        return titles;
    }

    // Logs in through the window the command opens, remembering the account.
    void logInThroughTheWindow(const QString &name = kName)
    {
        QTimer opened;
        QObject::connect(&opened, &QTimer::timeout, [&] {
            NSMGDeveloperLoginWindow *login = account().loginWindow();
            if (!login->isVisible())
                return;
            opened.stop();
            login->usernameField()->setText(name);
            login->passwordField()->setText(kPassword);
            login->rememberMeCheckbox()->setChecked(true);
            login->loginButton()->click();
            EXPECT_EVENTUALLY(!login->isVisible(), 20000);
        });
        opened.start(10);
        ASSERT_NE(loginCommand(), nullptr);
        loginCommand()->trigger();
        // Remembered once the keychain has answered.
        ASSERT_TRUE(QTest::qWaitFor([&] { return UserDefaults::stringForKey(NSMGDeveloperClient::kUsernameKey) == name; },
                                    KeychainAnswers::kTimeoutMs));
    }

    // The whole screen with the menu open under its title in the menu bar,
    // where the window manager's title bar shows too; only on a real X server.
    void saveMenuScreenshot(QMenu *menu, const QString &name) const
    {
        const QString folder = qEnvironmentVariable("MG_SCREENSHOT_DIR");
        QScreen *screen = QGuiApplication::primaryScreen();
        if (folder.isEmpty() || !screen || QGuiApplication::platformName() != QLatin1String("xcb"))
            return;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QRect place = window.menuBar()->actionGeometry(menu->menuAction());
        menu->popup(window.menuBar()->mapToGlobal(place.bottomLeft()));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        QTest::qWait(100);
        QDir().mkpath(folder);
        screen->grabWindow(0).save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
        menu->hide();
    }

    void showListOfTab(qint64 tab)
    {
        bool shown = false;
        window.libraryTabSelector()->appsArray().loadToArrayAppsFromTab(tab, QString(), [&] { shown = true; });
        ASSERT_EVENTUALLY(shown, 5000);
        ASSERT_EQ(window.libraryTabSelector()->appsArray().tabType(), tab);
    }

    const std::shared_ptr<NSMGDeveloperClient> m_developer = std::make_shared<NSMGDeveloperClient>();
    FtpFixtureServer server;
    AlertRecorder alerts;
    mutable MainWindow window{useNewCatalogueClient(), std::make_shared<CatalogueEntriesBuffer>()};
};

} // namespace

TEST_F(DeveloperAccount, ALoginThroughTheWindowShowsTheDeveloperMode)
{
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Marrowgate"));
    const QStringList before = menuTitles();
    QPushButton *add = window.libraryTabSelector()->addApplicationButton();
    add->hide();

    ASSERT_NE(loginCommand(), nullptr);
    EXPECT_TRUE(loginCommand()->isEnabled());
    saveMenuScreenshot(window.menuBar()->actions().first()->menu(), QStringLiteral("developer-login-command"));

    logInThroughTheWindow();
    EXPECT_TRUE(client().isConnected());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Marrowgate - Developer Mode [dev]"));
    EXPECT_TRUE(add->isVisibleTo(window.libraryTabSelector()));
    // Fewer menus than the Developer menu's place: it goes at the end, but
    // before Help, which ends a menu bar.
    ASSERT_LT(before.size(), DeveloperAccountController::kDeveloperMenuIndex);
    ASSERT_EQ(before.last(), QStringLiteral("Help"));
    QStringList expected = before;
    expected.insert(before.size() - 1, QStringLiteral("Developer"));
    EXPECT_EQ(menuTitles(), expected);
    QMenu *menu = account().shownDeveloperMenu();
    ASSERT_NE(menu, nullptr);
    const QList<QAction *> items = menu->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Logoff"));
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[2]->text(), QStringLiteral("Add application"));
    // Logoff is the way out; the login command waits for it.
    EXPECT_FALSE(loginCommand()->isEnabled());

    int added = 0;
    account().setAddApplicationAction([&] { ++added; });
    items[2]->trigger();
    EXPECT_EQ(added, 1);

    saveMenuScreenshot(menu, QStringLiteral("developer-mode-menu"));
    EXPECT_TRUE(alerts.requests.isEmpty());
}

TEST_F(DeveloperAccount, ARefusedLoginThroughTheCommandSaysWhyAndLeavesTheDeveloperModeOff)
{
    const QStringList before = menuTitles();
    QTimer opened;
    QObject::connect(&opened, &QTimer::timeout, [&] {
        NSMGDeveloperLoginWindow *login = account().loginWindow();
        if (!login->isVisible())
            return;
        opened.stop();
        login->usernameField()->setText(kName);
        login->passwordField()->setText(QStringLiteral("wrong"));
        login->loginButton()->click();
        EXPECT_EVENTUALLY(!login->isChecking(), 20000);
        EXPECT_TRUE(login->isVisible());
        EXPECT_EQ(alerts.messages(), QStringList{QStringLiteral("The FTP server refused the developer name or password.")});
        login->cancelButton()->click();
    });
    opened.start(10);
    ASSERT_NE(loginCommand(), nullptr);
    loginCommand()->trigger();
    EXPECT_FALSE(account().isInDeveloperMode());
    EXPECT_FALSE(client().isConnected());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Marrowgate"));
    EXPECT_EQ(menuTitles(), before);
    EXPECT_EQ(alerts.requests.size(), 1);
}

TEST_F(DeveloperAccount, TheDeveloperMenuTakesTheSixthPlaceWhenThereIsOne)
{
    // More menus, before Help as a menu bar has them.
    QAction *help = window.menuBar()->actions().last();
    ASSERT_EQ(help->text(), QStringLiteral("Help"));
    for (int i = 0; i < 5; ++i)
        window.menuBar()->insertMenu(help, new QMenu(QStringLiteral("Menu %1").arg(i), window.menuBar()));
    const QStringList before = menuTitles();
    ASSERT_GT(before.size(), DeveloperAccountController::kDeveloperMenuIndex);
    logInThroughTheWindow();
    QStringList expected = before;
    expected.insert(DeveloperAccountController::kDeveloperMenuIndex, QStringLiteral("Developer"));
    EXPECT_EQ(menuTitles(), expected);

    // Logoff takes away its own menu, not whatever stands at that place.
    account().logoffUserAction();
    ASSERT_EVENTUALLY_EQ(menuTitles(), before, 5000);
}

TEST_F(DeveloperAccount, ASecondLoginKeepsOneDeveloperMenuAndANameStaysAsTyped)
{
    logInThroughTheWindow();
    // Another account, on a server of its own, whose name looks like a
    // placeholder.
    const QString odd = QStringLiteral("%1 dev %2");
    FtpFixtureServer other;
    QString error;
    ASSERT_TRUE(other.start(odd + QStringLiteral("@127.0.0.1"), kPassword, &error)) << error.toStdString();
    UserDefaults::setObject(other.host(), ServiceSettings::kCatalogueFTPHost);
    client().setTrustedCertificatesFile(other.certificatePath());
    bool answered = false;
    account().loginWithUsername(odd, kPassword, [&](bool accepted) {
        answered = true;
        EXPECT_TRUE(accepted);
    });
    ASSERT_EVENTUALLY(answered, 20000);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Marrowgate - Developer Mode [%1 dev %2]"));
    ASSERT_EVENTUALLY_EQ(menuTitles().count(QStringLiteral("Developer")), 1, 5000);
    EXPECT_EQ(client().username(), odd);
}

TEST_F(DeveloperAccount, LogoffEndsTheDeveloperModeAndForgetsTheAccount)
{
    struct Case
    {
        const char *what;
        qint64 tab;
        bool addButtonShown;
    };
    // On the catalogue list the add button would publish; on the local list
    // it adds ports.
    const Case cases[] = {
        {"catalogue list", NSAppsArray::TabServer, false},
        {"local list", NSAppsArray::TabLocal, true},
    };
    const QStringList before = menuTitles();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        logInThroughTheWindow();
        ASSERT_TRUE(account().isInDeveloperMode());
        ASSERT_EQ(UserDefaults::stringForKey(NSMGDeveloperClient::kUsernameKey), kName);
        showListOfTab(c.tab);

        account().shownDeveloperMenu()->actions().first()->trigger(); // Logoff
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Marrowgate"));
        EXPECT_FALSE(account().isInDeveloperMode());
        ASSERT_EVENTUALLY_EQ(menuTitles(), before, 5000);
        EXPECT_EQ(window.libraryTabSelector()->addApplicationButton()->isVisibleTo(window.libraryTabSelector()),
                  c.addButtonShown);
        EXPECT_TRUE(loginCommand()->isEnabled());
        EXPECT_FALSE(client().isConnected());
        EXPECT_TRUE(client().username().isNull());
        EXPECT_TRUE(client().password().isNull());
        EXPECT_TRUE(UserDefaults::stringForKey(NSMGDeveloperClient::kUsernameKey).isEmpty());
        EXPECT_EQ(KeychainAnswers::password(NSMGDeveloperClient::kKeychainServiceName, kName),
                  std::nullopt);
        // The next start finds nothing to log in with.
        EXPECT_FALSE(KeychainAnswers::loadCredentials(client()));
    }
    EXPECT_TRUE(alerts.requests.isEmpty());
}

// The game menu's developer commands go with the account the wiring was
// handed, and only while the server has accepted it.
TEST_F(DeveloperAccount, TheGameMenuOffersTheHandedAccountsEntriesWhileItIsConnected)
{
    const RegisteredHooks::Scope hooks;
    LayerServices::registerDeveloperAccount(m_developer);
    const auto entry = std::make_shared<NSAppData>();
    entry->setCreator(kName);
    EXPECT_FALSE(NSGameMenu::isDeveloperOfEntry(entry));
    ASSERT_TRUE(client().loginWithUsername(kName, kPassword));
    EXPECT_TRUE(NSGameMenu::isDeveloperOfEntry(entry));
    entry->setCreator(QStringLiteral("someone else"));
    EXPECT_FALSE(NSGameMenu::isDeveloperOfEntry(entry));
    entry->setCreator(kName);
    client().logoff();
    EXPECT_FALSE(NSGameMenu::isDeveloperOfEntry(entry));
}

TEST_F(DeveloperAccount, TheCatalogueListOffersItsAddButtonToAConnectedDeveloper)
{
    NSLibraryTabView *library = window.libraryTabSelector();
    EXPECT_FALSE(library->isDeveloperConnected());
    ASSERT_TRUE(client().loginWithUsername(kName, kPassword));
    EXPECT_TRUE(library->isDeveloperConnected());
    client().logoff();
    EXPECT_FALSE(library->isDeveloperConnected());
}

// Two delegates of one process, each with the account its own window logs
// in: the one logged in publishes into the entry's FTP folder; the other
// still offers its login, and its publishing leaves the folder as it was.
TEST(DeveloperAccounts, EachDelegatePublishesAsTheAccountItsWindowLoggedIn)
{
    FtpFixtureServer ftp;
    QString error;
    ASSERT_TRUE(ftp.start(kName + QStringLiteral("@127.0.0.1"), kPassword, &error)) << error.toStdString();
    UserDefaults::setObject(ftp.host(), ServiceSettings::kCatalogueFTPHost);
    FixtureHttpServer http;
    ASSERT_TRUE(http.start());
    const QByteArray addPath = "/api/addApplication1.0.php";
    http.setReply(addPath, FixtureHttpServer::Reply::text("1"));
    UserDefaults::setObject(http.baseUrl() + QStringLiteral("/"), ServiceSettings::kCatalogueServerURL);
    AlertRecorder alerts;

    const QStringList arguments{QStringLiteral("/usr/bin/marrowgate")};
    AppDelegate publishing(arguments, useNewCatalogueClient());
    AppDelegate other(arguments, useNewCatalogueClient());
    // Both would be taken by the server: only the login tells them apart.
    for (AppDelegate *delegate : {&publishing, &other})
        delegate->developerClient()->setTrustedCertificatesFile(ftp.certificatePath());
    std::optional<bool> accepted;
    publishing.window()->developerAccount()->loginWithUsername(kName, kPassword,
                                                               [&](bool value) { accepted = value; });
    ASSERT_EVENTUALLY(accepted.has_value(), 20000);
    ASSERT_TRUE(*accepted);
    EXPECT_TRUE(publishing.window()->developerAccount()->isInDeveloperMode());
    EXPECT_TRUE(publishing.window()->libraryTabSelector()->isDeveloperConnected());
    EXPECT_FALSE(other.window()->developerAccount()->isInDeveloperMode());
    EXPECT_TRUE(other.window()->developerAccount()->developerLoginAction()->isEnabled());
    EXPECT_FALSE(other.window()->libraryTabSelector()->isDeveloperConnected());

    struct Case
    {
        const char *what;
        AppDelegate *delegate;
        qint64 id;
        QString sentName;
        bool published;
    };
    const Case cases[] = {
        {"logged in", &publishing, 7101, kName, true},
        {"not logged in", &other, 7102, QString(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = ftp.rootPath() + QLatin1Char('/') + QString::number(c.id);
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile description(folder + QStringLiteral("/Steam.wsi2"));
        ASSERT_TRUE(description.open(QIODevice::WriteOnly));
        description.write("steam");
        description.close();
        http.clearRequests();
        const auto entry = std::make_shared<NSAppData>();
        entry->setAppID(c.id);
        entry->setAppName(QStringLiteral("Game"));
        bool done = false;
        c.delegate->uploader()->replacePortWithNativeAppForApplication(entry, [&] { done = true; });
        ASSERT_EVENTUALLY(done, 30000);
        ASSERT_EQ(http.requestsTo(addPath).size(), 1);
        EXPECT_EQ(FixtureHttpServer::formFields(http.requestsTo(addPath)[0].body).value(QStringLiteral("ftp_user")),
                  c.sentName);
        EXPECT_EQ(QFile::exists(description.fileName()), !c.published);
    }
}
