#include "server/MailFormClient.h"

#include "platform/QRXAlert.h"
#include "platform/ServiceSettings.h"
#include "platform/UserDefaults.h"

#include "tests/support/AlertRecorder.h"
#include "tests/support/CatalogueServiceFixture.h"
#include "tests/support/FixtureHttpServer.h"

#include <gtest/gtest.h>

namespace {

const QVariantMap kMail{{QStringLiteral("name"), QStringLiteral("Ana")},
                        {QStringLiteral("email"), QStringLiteral("ana@example.org")},
                        {QStringLiteral("subject"), QStringLiteral("Crash at start")},
                        {QStringLiteral("comment"), QStringLiteral("<br>It crashes.")}};

class MailFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        catalogue = std::make_unique<CatalogueServiceFixture>(server);
    }

    FixtureHttpServer server;
    std::unique_ptr<CatalogueServiceFixture> catalogue;
    AlertRecorder alerts;
};

} // namespace

TEST_F(MailFormTest, ATakenPostEndsInTheSuccessAlert)
{
    EXPECT_TRUE(MailFormClient::sendMailWithPostValues(kMail));
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests[0].alertType, AlertTypeInformation);
    EXPECT_EQ(alerts.requests[0].message, QStringLiteral("Message sent with success!"));
    const auto posts = catalogue->mailFormPosts();
    ASSERT_EQ(posts.size(), 1);
    for (auto field = kMail.cbegin(); field != kMail.cend(); ++field)
        EXPECT_EQ(posts[0].value(field.key()), field.value().toString()) << qPrintable(field.key());

    // A ready-made body goes as it is.
    alerts.clear();
    EXPECT_TRUE(MailFormClient::sendMailWithPostString(QStringLiteral("name=A&email=a%40b&subject=Hello&comment=Hi%20there")));
    ASSERT_EQ(catalogue->mailFormPosts().size(), 2);
    EXPECT_EQ(catalogue->mailFormPosts()[1].value(QStringLiteral("comment")), QStringLiteral("Hi there"));
    EXPECT_EQ(alerts.messages(), QStringList{QStringLiteral("Message sent with success!")});
}

TEST_F(MailFormTest, RepliesOtherThanTheMarkerAreFailuresInTheServersOwnWords)
{
    struct Case
    {
        const char *what;
        QByteArray reply; // empty: the form's own check refuses the post
        QString shown;
    };
    const Case cases[] = {
        {"the form's error page, as its visible text", {}, QStringLiteral("The message was not sent\nThe field \"comment\" is missing.")},
        {"a page of the server's own",
         "<html><head><title>T</title><script>var x = '<b>';</script></head><BODY><p>Quota &amp; limits <b>reached</b></p></body></html>",
         QStringLiteral("Quota & limits reached")},
        {"a blank before the marker", " <!-- Success -->", QStringLiteral(" <!-- Success -->")},
        {"plain text", "Mail server down", QStringLiteral("Mail server down")},
    };
    for (const Case &c : cases) {
        alerts.clear();
        catalogue->setMailFormFailurePage(c.reply);
        QVariantMap mail = kMail;
        if (c.reply.isEmpty())
            mail.remove(QStringLiteral("comment"));
        EXPECT_FALSE(MailFormClient::sendMailWithPostValues(mail)) << c.what;
        ASSERT_EQ(alerts.requests.size(), 1) << c.what;
        EXPECT_EQ(alerts.requests[0].alertType, AlertTypeError) << c.what;
        EXPECT_EQ(alerts.requests[0].message, c.shown) << c.what;
    }
}

TEST_F(MailFormTest, WithoutAReplyTheErrorIsUnknown)
{
    UserDefaults::removeObjectForKey(ServiceSettings::kCatalogueServerURL);
    EXPECT_FALSE(MailFormClient::sendMailWithPostValues(kMail));
    EXPECT_EQ(alerts.messages(), QStringList{QStringLiteral("An unknown error happened while sending the mail!")});
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(MailFormTest, MailGoesOnlyToHttpsOrToThisMachine)
{
    struct Case
    {
        const char *address;
        bool allowed;
    };
    const Case cases[] = {
        {"https://catalogue.example.net/en/send_form_email.php", true},
        {"http://127.0.0.1:8080/en/send_form_email.php", true},
        {"http://localhost/en/send_form_email.php", true},
        {"http://[::1]/en/send_form_email.php", true},
        {"http://catalogue.example.net/en/send_form_email.php", false},
        {"http://127.0.0.1.example.net/en/send_form_email.php", false},
        {"ftp://catalogue.example.net/en/send_form_email.php", false},
        {"file:///tmp/send_form_email.php", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MailFormClient::isAllowedMailFormAddress(QUrl(QString::fromLatin1(c.address))), c.allowed) << c.address;

    // A catalogue server on another machine over plain http: refused, nothing sent.
    UserDefaults::setObject(QStringLiteral("http://catalogue.example.net/"), ServiceSettings::kCatalogueServerURL);
    EXPECT_FALSE(MailFormClient::sendMailWithPostValues(kMail));
    EXPECT_FALSE(MailFormClient::sendMailWithPostString(QStringLiteral("name=A")));
    ASSERT_EQ(alerts.requests.size(), 2);
    EXPECT_EQ(alerts.requests[0].alertType, AlertTypeError);
    EXPECT_EQ(alerts.requests[0].message,
              QStringLiteral("The mail wasn't sent: the mail form's address (http://catalogue.example.net/en/"
                             "send_form_email.php) is neither an https address nor one on this computer."));
}

TEST_F(MailFormTest, APostFollowsNoRedirect)
{
    catalogue->setRawReply(CatalogueServiceFixture::kMailFormPath, FixtureHttpServer::Reply::redirect("/elsewhere"));
    server.setReply("/elsewhere", FixtureHttpServer::Reply::text("<!-- Success -->"));
    EXPECT_FALSE(MailFormClient::sendMailWithPostValues(kMail));
    EXPECT_TRUE(server.requestsTo("/elsewhere").isEmpty());
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests[0].alertType, AlertTypeError);
}
