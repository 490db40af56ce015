#include "server/NSWebUtilities.h"
#include "platform/UserDefaults.h"

#include "tests/support/FixtureHttpServer.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

class WebUtilitiesTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(server.start()); }
    FixtureHttpServer server;
};

}

TEST_F(WebUtilitiesTest, PostsCarryARandomFieldAndTheirBody)
{
    server.setReply("/form", FixtureHttpServer::Reply::text("<!-- Success -->"));
    const QVariantMap values{{QStringLiteral("name"), QStringLiteral("Zoë & Co")}, {QStringLiteral("comment"), QStringLiteral("a=b+c d")}};
    const Outcome<std::optional<QString>> posted = NSWebUtilities::launchURL(QUrl(server.urlFor(QStringLiteral("/form"))), values, 5);
    EXPECT_EQ(posted.value(), std::optional<QString>(QStringLiteral("<!-- Success -->")));
    EXPECT_TRUE(posted.ok());
    EXPECT_TRUE(posted.message().isEmpty());
    EXPECT_TRUE(NSWebUtilities::launchURL(QUrl(server.urlFor(QStringLiteral("/form?lang=en"))), values, 5).value());

    const auto requests = server.requestsTo("/form");
    ASSERT_EQ(requests.size(), 2);
    EXPECT_TRUE(requests[0].query.startsWith("random="));
    EXPECT_TRUE(requests[1].query.startsWith("lang=en&random="));
    EXPECT_NE(FixtureHttpServer::formFields(requests[0].query).value(QStringLiteral("random")),
              FixtureHttpServer::formFields(requests[1].query).value(QStringLiteral("random")));
    EXPECT_EQ(requests[0].method, QByteArray("POST"));
    EXPECT_EQ(requests[0].headers.value("content-length").toInt(), requests[0].body.size());
    const auto fields = FixtureHttpServer::formFields(requests[0].body);
    EXPECT_EQ(fields.value(QStringLiteral("name")), QStringLiteral("Zoë & Co"));
    EXPECT_EQ(fields.value(QStringLiteral("comment")), QStringLiteral("a=b+c d"));
}

TEST_F(WebUtilitiesTest, PostOutcomes)
{
    server.setReply("/missing", FixtureHttpServer::Reply::text("the body", 404));
    server.setReply("/broken", FixtureHttpServer::Reply::text("oops", 500));
    server.setReply("/latin1", FixtureHttpServer::Reply::text(QByteArray("caf\xe9")));
    FixtureHttpServer::Reply slow = FixtureHttpServer::Reply::text("late");
    slow.delayMs = 3000;
    server.setReply("/slow", slow);

    // A failed post still answers its error text, and fails with it.
    const Outcome<std::optional<QString>> missing = NSWebUtilities::launchURL(QUrl(server.urlFor(QStringLiteral("/missing"))), QString(), 5);
    EXPECT_EQ(missing.value(), std::optional<QString>(QStringLiteral("Received invalid status code: 404.")));
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(missing.message(), QStringLiteral("Received invalid status code: 404."));
    EXPECT_EQ(NSWebUtilities::launchURL(QUrl(server.urlFor(QStringLiteral("/broken"))), QString(), 5).value(),
              std::optional<QString>(QStringLiteral("Received invalid status code: 500.")));
    const Outcome<std::optional<QString>> latin1 = NSWebUtilities::launchURL(QUrl(server.urlFor(QStringLiteral("/latin1"))), QString(), 5);
    EXPECT_FALSE(latin1.value());
    EXPECT_FALSE(latin1.ok());
    const auto timedOut = NSWebUtilities::launchURL(QUrl(server.urlFor(QStringLiteral("/slow"))), QString(), 0.3).value();
    ASSERT_TRUE(timedOut);
    EXPECT_EQ(*timedOut, QStringLiteral("The request timed out."));

    FixtureHttpServer closed;
    ASSERT_TRUE(closed.start());
    const QUrl gone(closed.urlFor(QStringLiteral("/x")));
    closed.stop();
    const auto unreachable = NSWebUtilities::launchURL(gone, QString(), 2).value();
    ASSERT_TRUE(unreachable);
    EXPECT_FALSE(unreachable->startsWith(QStringLiteral("Received invalid status code")));

    // Only web addresses are posted to.
    const auto refused = NSWebUtilities::launchURL(QUrl(QStringLiteral("file:///etc/passwd")), QString(), 2).value();
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->contains(QStringLiteral("isn't a web address")));
}

TEST(WebUtilities, FormEncodingReversesExactly)
{
    const QVariantMap values{{QStringLiteral("a b"), QStringLiteral("1&2=3+4")}, {QStringLiteral("pässword"), QStringLiteral("é/ü?")}};
    const QString encoded = NSWebUtilities::encodeToStringGetOrPostValues(values);
    EXPECT_EQ(encoded, QStringLiteral("a%20b=1%262%3D3%2B4&p%C3%A4ssword=%C3%A9%2F%C3%BC%3F"));
    const auto decoded = FixtureHttpServer::formFields(encoded.toLatin1());
    EXPECT_EQ(decoded.value(QStringLiteral("a b")), QStringLiteral("1&2=3+4"));
    EXPECT_EQ(decoded.value(QStringLiteral("pässword")), QStringLiteral("é/ü?"));
    EXPECT_TRUE(NSWebUtilities::encodeToStringGetOrPostValues({}).isEmpty());
}

TEST(WebUtilities, TimeLeft)
{
    struct Case { qint64 bytes, speed; const char *text; };
    const Case cases[] = {
        {3725, 1, "Time left: 1h 2m 5s"}, {60, 1, "Time left: 1m"}, {0, 1, "Time left: 0s"},
        {86400, 1, "Time left: 1d"}, {90061, 1, "Time left: 1d 1h 1m 1s"}, {7200, 2, "Time left: 1h"},
        {10, 0, "Time left: \u221E"}, {10, -5, "Time left: \u221E"}, {-10, 1, "Time left:"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NSWebUtilities::timeNeededToDownload(c.bytes, c.speed), QString::fromUtf8(c.text)) << c.bytes << "/" << c.speed;
}

TEST(WebUtilities, StoreLinksGetTheirReferral)
{
    UserDefaults::setObject(QVariantList{
        QVariantMap{{QStringLiteral("host"), QStringLiteral("store-one.test")}, {QStringLiteral("referral"), QStringLiteral("?ref=one")}},
        QVariantMap{{QStringLiteral("host"), QStringLiteral("store-two.test")}, {QStringLiteral("referral"), QStringLiteral("?pp=two")}},
        QVariantMap{{QStringLiteral("host"), QStringLiteral("store-three.test")}, {QStringLiteral("referral"), QStringLiteral("?aff=three")}},
        QVariantMap{{QStringLiteral("host"), QStringLiteral("redirect.test")}},
    }, QStringLiteral("storeReferralTable"));

    struct Case { const char *link; const char *prepared; };
    const Case cases[] = {
        {"https://www.store-one.test/game/x?utm=1", "https://www.store-one.test/game/x?ref=one"},
        {"http://store-two.test/app/y\n", "http://store-two.test/app/y?pp=two"},
        {"https://other.test/page?keep=1", "https://other.test/page?keep=1"},
        {"https://redirect.test/links/42/type/dlg/https://store-three.test/item/9?x=1", "https://store-three.test/item/9?aff=three"},
        {"https://redirect.test/links/42/type/dlg/https://elsewhere.test/a?b=c", "https://elsewhere.test/a?b=c"},
        {"not a link", nullptr},
    };
    for (const Case &c : cases) {
        const auto prepared = NSWebUtilities::prepareUrl(QString::fromLatin1(c.link));
        if (c.prepared)
            EXPECT_EQ(prepared, std::optional<QString>(QString::fromLatin1(c.prepared))) << c.link;
        else
            EXPECT_FALSE(prepared) << c.link;
    }
    EXPECT_FALSE(NSWebUtilities::prepareUrl(std::nullopt));
    UserDefaults::removeObjectForKey(QStringLiteral("storeReferralTable"));
}

TEST(WebUtilities, ReachabilityAndErrorPage)
{
    NSWebUtilities::setHostResolver([](const QString &host) { return host == QLatin1String("catalogue.test"); });
    EXPECT_TRUE(NSWebUtilities::isWebsiteAvailable(QStringLiteral("catalogue.test")));
    EXPECT_FALSE(NSWebUtilities::isWebsiteAvailable(QStringLiteral("elsewhere.test")));
    EXPECT_TRUE(NSWebUtilities::isWebsiteAvailable(QString()));
    NSWebUtilities::setHostResolver({});
    EXPECT_TRUE(NSWebUtilities::isWebsiteAvailable(QStringLiteral("localhost")));

    const QString page = NSWebUtilities::errorHTMLWithMessage(QStringLiteral("No <b>connection</b>"));
    EXPECT_TRUE(page.contains(QStringLiteral("No &lt;b&gt;connection&lt;/b&gt;")));
    EXPECT_TRUE(page.contains(QStringLiteral("bgcolor=\"black\"")));
    EXPECT_TRUE(page.contains(QStringLiteral("oncontextmenu=\"return false;\"")));
}

TEST(WebUtilities, CredentialsGoOnlyToHttpsOrThisMachine)
{
    struct Case { const char *address; bool secure; };
    const Case cases[] = {
        {"https://catalogue.test/api/userAuth1.0.php", true},
        {"HTTPS://catalogue.test/", true},
        {"http://127.0.0.1:8080/api/", true},
        {"http://127.8.9.1/", true},
        {"http://localhost/", true},
        {"http://[::1]:99/", true},
        {"http://catalogue.test/api/", false},
        {"http://127.0.0.1.example.test/", false},
        {"http://localhost.example.test/", false},
        {"http://10.0.0.1/", false},
        {"ftp://127.0.0.1/", false},
        {"file:///tmp/x", false},
        {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NSWebUtilities::isSecureForCredentials(QUrl(QString::fromLatin1(c.address))), c.secure) << c.address;
}

TEST_F(WebUtilitiesTest, APostThatMustNotFollowRedirectsAnswersWithTheRedirect)
{
    server.setReply("/moved", FixtureHttpServer::Reply::redirect("/elsewhere", 307));
    server.setReply("/elsewhere", FixtureHttpServer::Reply::text("took the body along"));
    const QUrl moved(server.urlFor(QStringLiteral("/moved")));
    EXPECT_EQ(NSWebUtilities::launchURL(moved, QStringLiteral("secret=1"), 5, false).value(),
              std::optional<QString>(QStringLiteral("Received invalid status code: 307.")));
    EXPECT_TRUE(server.requestsTo("/elsewhere").isEmpty());
    EXPECT_EQ(NSWebUtilities::launchURL(moved, QStringLiteral("public=1"), 5).value(),
              std::optional<QString>(QStringLiteral("took the body along")));
}
