#pragma once

#include "platform/QRXLoginManager.h"

#include <QString>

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
    // The catalogue service's login address.
    static QString loginServiceAddress();
};
