#pragma once

#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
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
    // Mail goes only to an https address or to this machine; anything else is
    // refused with an error alert and nothing is sent.
    static bool isAllowedMailFormAddress(const QUrl &url);

private:
    static bool postToMailForm(const std::function<std::optional<QString>(const QUrl &)> &post);
};
