#include "library/NSAppData.h"

#include "server/NSMarrowgateClient.h"

std::optional<NSAppData> NSAppData::initServerAppWithID(qint64 appID)
{
    if (appID < 2)
        return std::nullopt;
    const std::optional<QVariantMap> dictionary = NSMarrowgateClient::completeDictionaryForAppID(appID);
    return dictionary ? initWithDictionary(appID, *dictionary) : std::nullopt;
}

std::optional<NSAppData> NSAppData::initWithDictionary(qint64 appID, const QVariantMap &dictionary)
{
    if (dictionary.value(QStringLiteral("path")).typeId() != QMetaType::QString)
        return std::nullopt;
    NSAppData entry;
    entry.m_appID = appID;
    entry.m_dictionary = dictionary;
    return entry;
}
