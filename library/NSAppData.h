#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// One catalogue entry, as the port page shows it.
class NSAppData
{
public:
    // The entry of that catalogue number, from the catalogue service; nothing
    // for numbers below 2, when the service gives no entry, or for an entry
    // without a folder ("path").
    static std::optional<NSAppData> initServerAppWithID(qint64 appID);
    static std::optional<NSAppData> initWithDictionary(qint64 appID, const QVariantMap &dictionary);

    qint64 appID() const { return m_appID; }
    QString name() const { return m_dictionary.value(QStringLiteral("name")).toString(); }
    QVariantMap dictionary() const { return m_dictionary; }

private:
    qint64 m_appID = 0;
    QVariantMap m_dictionary;
};
