#include "server/NSMGDeveloperClient.h"

NSMGDeveloperClient &NSMGDeveloperClient::sharedInstance()
{
    static NSMGDeveloperClient client;
    return client;
}

QString NSMGDeveloperClient::keychainServiceName() const
{
    return kKeychainServiceName;
}

QString NSMGDeveloperClient::userDefaultsUsernameKey() const
{
    return kUsernameKey;
}
