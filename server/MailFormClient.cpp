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

bool MailFormClient::isAllowedMailFormAddress(const QUrl &url)
{
    // A mail carries the sender's address and words, and often the
    // computer's facts: they travel encrypted, or never leave the machine. For
    // the same reason its post follows no redirect.
    return NSWebUtilities::isSecureForCredentials(url);
}

bool MailFormClient::sendMailWithPostValues(const QVariantMap &postValues)
{
    return postToMailForm([&](const QUrl &url) { return NSWebUtilities::launchURL(url, postValues, kMailTimeout, false).value(); });
}

bool MailFormClient::sendMailWithPostString(const QString &postString)
{
    return postToMailForm([&](const QUrl &url) { return NSWebUtilities::launchURL(url, postString, kMailTimeout, false).value(); });
}

bool MailFormClient::postToMailForm(const std::function<std::optional<QString>(const QUrl &)> &post)
{
    const QString address = mailFormAddress();
    if (address.isEmpty())
        return checkMailSendingOutput(std::nullopt);
    const QUrl url(address);
    if (!isAllowedMailFormAddress(url)) {
        QRXAlert::showAlertOfType(AlertTypeError,
                                  MGLocalized("The mail wasn't sent: the mail form's address (%1) is neither an https "
                                              "address nor one on this computer.")
                                      .arg(address));
        return false;
    }
    return checkMailSendingOutput(post(url));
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
