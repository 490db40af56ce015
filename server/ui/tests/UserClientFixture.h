#pragma once

#include "server/NSMGUserClient.h"
#include "server/ui/NSMGUserLoginWindow.h"
#include "server/NSWebUtilities.h"

#include <QTest>
#include "platform/QRXAlert.h"
#include "platform/UserDefaults.h"

#include "tests/support/FixtureHttpServer.h"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// A forum account against the fixture server's login service, with every
// alert recorded and answered.

using Reply = FixtureHttpServer::Reply;

inline const QString kUser = QStringLiteral("alice");
inline const QString kPassword = QStringLiteral("s3cret wörd&=");

class UserClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        server.addForumAccount(kUser, kPassword);
        UserDefaults::setObject(server.baseUrl() + QStringLiteral("/"), QStringLiteral("catalogueServerURL"));
        alertResponder.emplace([this](const QRXAlertRequest &request) {
            alerts.push_back(request.message.toStdString());
            alertTypes.append(request.alertType);
            return QRXAlertAnswer();
        });
    }
    QList<FixtureHttpServer::Request> loginRequests() const { return server.requestsTo(FixtureHttpServer::kLoginPath); }

    // Opens the login window, runs `whileOpen` once its modal loop runs, and
    // closes it with Cancel should `whileOpen` leave it open.
    void runLoginWindow(const std::function<void()> &whileOpen)
    {
        QTimer opened;
        QObject::connect(&opened, &QTimer::timeout, [&] {
            if (!window.loginWindow()->isVisible())
                return;
            opened.stop();
            whileOpen();
            if (window.loginWindow()->isVisible())
                window.cancelButton()->click();
        });
        opened.start(10);
        window.performUserLogin();
    }

    // The Log In button, with the service's answer waited for: the login is
    // asked away from the main thread.
    void clickLogIn()
    {
        window.loginButton()->click();
        EXPECT_TRUE(QTest::qWaitFor([this] { return window.loginButton()->isEnabled(); }, 20000));
    }

    void type(const QString &user, const QString &password)
    {
        window.usernameField()->setText(user);
        window.passwordField()->setText(password);
    }

    FixtureHttpServer server;
    NSMGUserClient client;
    NSMGUserLoginWindow window{client};
    std::vector<std::string> alerts;
    QList<int> alertTypes;
    std::optional<QRXAlert::ScopedResponder> alertResponder;
};
