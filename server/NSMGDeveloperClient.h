#pragma once

#include "platform/QRXLoginManager.h"

// The developer's account on the catalogue server, one for the program, made
// on first use. Its credentials are those of the catalogue's upload host.
class NSMGDeveloperClient : public QRXLoginManager
{
public:
    static NSMGDeveloperClient &sharedInstance();

    QString keychainServiceName() const override;
    QString userDefaultsUsernameKey() const override;

    static inline const QString kKeychainServiceName = QStringLiteral("Marrowgate Developer Login");
    static inline const QString kUsernameKey = QStringLiteral("Developer Login");
};
