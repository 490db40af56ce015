#include "server/MailFormClient.h"

#include "platform/DispatchQueue.h"
#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "platform/ServiceSettings.h"
#include "server/NSWebUtilities.h"

#include <QTextDocument>
#include <QUrl>

namespace {

constexpr double kMailTimeout = 10.0;

} // namespace

QString MailFormClient::mailFormAddress()
{
    const QString server = ServiceSettings::catalogueServerURL();
    return server.isEmpty() ? QString() : server + QStringLiteral("en/send_form_email.php");
}

bool MailFormClient::sendMailWithPostValues(const QVariantMap &postValues)
{
    const QString address = mailFormAddress();
    return checkMailSendingOutput(address.isEmpty() ? std::nullopt
                                                    : NSWebUtilities::launchURL(QUrl(address), postValues, kMailTimeout));
}

bool MailFormClient::sendMailWithPostString(const QString &postString)
{
    const QString address = mailFormAddress();
    return checkMailSendingOutput(address.isEmpty() ? std::nullopt
                                                    : NSWebUtilities::launchURL(QUrl(address), postString, kMailTimeout));
}

bool MailFormClient::checkMailSendingOutput(const std::optional<QString> &output)
{
    if (!output) {
        QRXAlert::showAlertOfType(AlertTypeError, MGLocalized("An unknown error happened while sending the mail!"));
        return false;
    }
    if (output->startsWith(QStringLiteral("<!-- Success -->"))) {
        QRXAlert::showAlertOfType(AlertTypeInformation, MGLocalized("Message sent with success!"));
        return true;
    }
    if (output->toLower().contains(QStringLiteral("<body"))) {
        // The server's own words, without the page around them; built on the
        // main thread because a text document is a GUI object.
        QString plain;
        DispatchQueue::runThreadSafeBlock([&] {
            QTextDocument document;
            document.setHtml(*output);
            plain = document.toPlainText().trimmed();
        });
        QRXAlert::showAlertOfType(AlertTypeError, plain);
    } else {
        QRXAlert::showAlertOfType(AlertTypeError, *output);
    }
    return false;
}
