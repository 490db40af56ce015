#include "shell/NSHelpTab.h"

#include "server/MailFormClient.h"

QString NSHelpTab::mailFormAddress()
{
    return MailFormClient::mailFormAddress();
}

bool NSHelpTab::sendMailWithPostValues(const QVariantMap &postValues)
{
    return MailFormClient::sendMailWithPostValues(postValues);
}

bool NSHelpTab::sendMailWithPostString(const QString &postString)
{
    return MailFormClient::sendMailWithPostString(postString);
}

bool NSHelpTab::checkMailSendingOutput(const std::optional<QString> &output)
{
    return MailFormClient::checkMailSendingOutput(output);
}
