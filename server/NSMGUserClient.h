#pragma once

#include "platform/QRXLoginManager.h"

#include <QString>

#include <functional>

class QObject;

// The user's catalogue-forum account: its login is a form post to the
// catalogue service; its window is NSMGUserLoginWindow. Made on the main
// thread, with the main interface.
class NSMGUserClient : public QRXLoginManager
{
public:
    NSMGUserClient();
    ~NSMGUserClient() override;

    QString keychainServiceName() const override;
    QString userDefaultsUsernameKey() const override;
    // Posts the held credentials to the catalogue service; any failure is told
    // in an error alert and logs the account off. Blocks for up to 10 s.
    bool loginWithStoredUsernameAndPassword() override;
    // The same login with these credentials, asked away from the main thread:
    // the account takes them (connected, or logged off when refused) on the
    // main thread, and then `done` is told, while `receiver` exists. Never
    // waits; empty credentials are refused at once, changing nothing.
    void loginWithUsernameInBackground(const QString &username, const QString &password, QObject *receiver,
                                       std::function<void(bool accepted)> done);
    // The catalogue service's login address.
    static QString loginServiceAddress();
};
