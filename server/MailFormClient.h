#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// The program's only mail sender: every message that leaves the program as
// mail is a form post to one page of the catalogue server, and the user is
// told the outcome with exactly one alert.
class MailFormClient
{
public:
    static bool sendMailWithPostValues(const QVariantMap &postValues);
    static bool sendMailWithPostString(const QString &postString);
    static bool checkMailSendingOutput(const std::optional<QString> &output);

    static QString mailFormAddress();
};
