#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// The help tab. Its mail-form posts go through the catalogue server's mail
// form client, which tells the user the outcome.
class NSHelpTab
{
public:
    static bool sendMailWithPostValues(const QVariantMap &postValues);
    static bool sendMailWithPostString(const QString &postString);
    static bool checkMailSendingOutput(const std::optional<QString> &output);

    static QString mailFormAddress();
};
