#include "platform/RegisteredHooks.h"
#include "widgets/NSMGWebView.h"

#include "platform/ServiceSettings.h"
#include "platform/UserDefaults.h"

#include <QVariantMap>

#include <gtest/gtest.h>

namespace {

using Navigation = NSMGWebView::Navigation;

QVariantMap row(const QString &host, const QString &rule, const QString &marker = {})
{
    return {{QStringLiteral("host"), host}, {QStringLiteral("rule"), rule}, {QStringLiteral("marker"), marker}};
}

QVariantMap rowServedAt(const QString &host, bool http, int port)
{
    QVariantMap served = row(host, QStringLiteral("inside"));
    served.insert(QStringLiteral("http"), http);
    if (port > 0)
        served.insert(QStringLiteral("port"), port);
    return served;
}

class WebViewPolicyTest : public ::testing::Test
{
protected:
    // What a test sets of the program's hooks goes with it.
    const RegisteredHooks::Scope hooks;
    void SetUp() override
    {
        UserDefaults::setObject(QStringLiteral("https://catalogue.example.net/"), ServiceSettings::kCatalogueServerURL);
        UserDefaults::setObject(QVariantList{
                                    row(QStringLiteral("partner.example.org"), QStringLiteral("inside")),
                                    row(QStringLiteral("search.example.com"), QStringLiteral("inside")),
                                    row(QStringLiteral("store.example.com"), QStringLiteral("inside"), QStringLiteral("partner.example.org")),
                                    row(QStringLiteral("pay.example.com"), QStringLiteral("donate")),
                                    row(QStringLiteral("affiliate.example.com"), QStringLiteral("browser")),
                                    row(QStringLiteral("video.example.com"), QStringLiteral("video")),
                                    rowServedAt(QStringLiteral("plain.example.org"), true, 0),
                                    rowServedAt(QStringLiteral("elsewhere.example.org"), false, 8443),
                                },
                                NSMGWebView::kWebViewHostTable);
    }
};

struct PolicyCase
{
    const char *address;
    bool allowEverything;
    Navigation expected;
};

TEST_F(WebViewPolicyTest, EveryAddressGoesWhereTheTableSays)
{
    const PolicyCase cases[] = {
        // the catalogue server's forum stays inside, its registration goes to the browser
        {"https://catalogue.example.net/smf/index.php?action=forum", false, Navigation::StayInside},
        {"https://forum.catalogue.example.net/smf/", false, Navigation::StayInside},
        {"https://catalogue.example.net/smf/index.php?action=register", false, Navigation::OpenInBrowser},
        // a look-alike host is not the catalogue, nor a host that merely ends in its name
        {"https://catalogue.example.net.evil.net/smf/", false, Navigation::Refuse},
        {"https://catalogue.example.evil.net/smf/", false, Navigation::Refuse},
        {"https://evilcatalogue.example.net/smf/", false, Navigation::Refuse},
        {"https://CATALOGUE.example.NET/smf/", false, Navigation::StayInside},
        // only over https at the catalogue's own port: a page of the host by any other way goes to the browser
        {"https://catalogue.example.net:443/smf/index.php?action=forum", false, Navigation::StayInside},
        {"http://catalogue.example.net/smf/index.php?action=forum", false, Navigation::OpenInBrowser},
        {"http://catalogue.example.net:443/smf/", false, Navigation::OpenInBrowser},
        {"https://catalogue.example.net:444/smf/", false, Navigation::OpenInBrowser},
        {"http://forum.catalogue.example.net/smf/", false, Navigation::OpenInBrowser},
        // the registration whatever its letters or encoding
        {"https://catalogue.example.net/smf/index.php?ACTION=register", false, Navigation::OpenInBrowser},
        {"https://catalogue.example.net/smf/index.php?Action=Register", false, Navigation::OpenInBrowser},
        {"https://catalogue.example.net/smf/index.php?%61ction=%72egister", false, Navigation::OpenInBrowser},
        {"https://catalogue.example.net/smf/index.php?action%3Dregister", false, Navigation::OpenInBrowser},
        {"https://catalogue.example.net/smf/index.php?action%3dREGISTER", false, Navigation::OpenInBrowser},
        // the program's own download, the mail form
        {"https://catalogue.example.net/kit/Marrowgate-2.0.zip", false, Navigation::DownloadWarning},
        {"https://catalogue.example.net:443/kit/Marrowgate-2.0.zip", false, Navigation::DownloadWarning},
        {"http://catalogue.example.net/kit/Marrowgate-2.0.zip", false, Navigation::DownloadWarning},
        {"https://catalogue.example.net/en/send_form_email.php", false, Navigation::Refuse},
        // the other rows
        {"https://partner.example.org/games", false, Navigation::StayInside},
        {"https://www.search.example.com/?q=x", false, Navigation::StayInside},
        {"https://store.example.com/game/1", false, Navigation::StayInside},
        {"https://store.example.com/game/1?ref=partner.example.org", false, Navigation::OpenInBrowser},
        {"https://store.example.com/game/1?ref=PARTNER.Example.org", false, Navigation::OpenInBrowser},
        {"https://store.example.com/game/1?ref=partner%2Eexample%2Eorg", false, Navigation::OpenInBrowser},
        {"http://partner.example.org/games", false, Navigation::OpenInBrowser},
        {"https://partner.example.org:8443/games", false, Navigation::OpenInBrowser},
        // plain http, or another port, only where the row says so
        {"http://plain.example.org/", false, Navigation::StayInside},
        {"https://plain.example.org/", false, Navigation::StayInside},
        {"http://plain.example.org:8080/", false, Navigation::OpenInBrowser},
        {"https://elsewhere.example.org:8443/", false, Navigation::StayInside},
        {"https://elsewhere.example.org/", false, Navigation::OpenInBrowser},
        {"http://elsewhere.example.org:8443/", false, Navigation::OpenInBrowser},
        {"https://pay.example.com/donate", false, Navigation::DonationNotice},
        {"https://affiliate.example.com/r?to=1", false, Navigation::OpenInBrowser},
        {"https://unknown.example.com/", false, Navigation::Refuse},
        // the video site: player pages inside, anything else to the browser, even with everything allowed
        {"https://www.video.example.com/embed/abc", false, Navigation::StayInside},
        {"https://www.video.example.com/pyv_embed?x=1", false, Navigation::StayInside},
        {"https://www.video.example.com/v/abc", false, Navigation::StayInside},
        {"http://www.video.example.com/embed/abc", false, Navigation::OpenInBrowser},
        {"https://www.video.example.com:444/embed/abc", false, Navigation::OpenInBrowser},
        {"https://www.video.example.com/watch?v=abc", false, Navigation::OpenInBrowser},
        {"https://www.video.example.com/watch?v=abc", true, Navigation::OpenInBrowser},
        {"https://m.video.example.com/embed/abc", false, Navigation::OpenInBrowser},
        {"https://video.example.com.evil.net/embed/abc", false, Navigation::Refuse},
        // everything allowed: any web page stays inside, but no other scheme
        {"https://unknown.example.com/", true, Navigation::StayInside},
        {"https://store.example.com/game/1?ref=partner.example.org", true, Navigation::StayInside},
        {"file:///etc/passwd", true, Navigation::Refuse},
        // schemes
        {"about:blank", false, Navigation::StayInside},
        {"mgid://1234", false, Navigation::OpenInProgram},
        {"com-codeweavers-crossover-crosstie:install?x=1", false, Navigation::HandOff},
        {"file:///etc/passwd", false, Navigation::Refuse},
        {"javascript:alert(1)", false, Navigation::Refuse},
        {"data:text/html,<b>x</b>", false, Navigation::Refuse},
        {"ftp://catalogue.example.net/file", false, Navigation::Refuse},
        {"steam://run/1", false, Navigation::Refuse},
        {"about:config", false, Navigation::Refuse},
        {"https://catalogue.example.net/smf/index.php?action=forum#top", false, Navigation::StayInside},
    };
    for (const PolicyCase &c : cases) {
        EXPECT_EQ(NSMGWebView::shouldLoadUrl(QUrl(QString::fromUtf8(c.address)), std::nullopt, c.allowEverything), c.expected)
            << c.address << (c.allowEverything ? " (everything allowed)" : "");
    }
}

TEST_F(WebViewPolicyTest, OnlyAPostToTheMailFormIsSentAsMail)
{
    // The mail form client's rule, as the program registers it: here any https address.
    NSMGWebView::setMailFormAddressCheck([](const QUrl &url) { return url.scheme() == QLatin1String("https"); });
    const QUrl mailForm(QStringLiteral("https://catalogue.example.net/en/send_form_email.php"));
    EXPECT_EQ(NSMGWebView::shouldLoadUrl(mailForm, QByteArray("name=a&message=b"), false), Navigation::SendMail);
    EXPECT_EQ(NSMGWebView::shouldLoadUrl(mailForm, std::nullopt, false), Navigation::Refuse);
    // The same page on another host is no mail form.
    EXPECT_EQ(NSMGWebView::shouldLoadUrl(QUrl(QStringLiteral("https://evil.example.net/en/send_form_email.php")),
                                         QByteArray("name=a"), false),
              Navigation::Refuse);
}

TEST_F(WebViewPolicyTest, WithoutACatalogueSettingNoAddressIsTheCatalogues)
{
    UserDefaults::removeObjectForKey(ServiceSettings::kCatalogueServerURL);
    UserDefaults::removeObjectForKey(NSMGWebView::kWebViewHostTable);
    for (const char *address : {"https://catalogue.example.net/smf/", "https://x.example.net/en/send_form_email.php",
                                "https://x.example.net/kit/Marrowgate.zip"})
        EXPECT_EQ(NSMGWebView::shouldLoadUrl(QUrl(QString::fromUtf8(address)), QByteArray("a=b"), false), Navigation::Refuse) << address;
    EXPECT_EQ(NSMGWebView::shouldLoadUrl(QUrl(QStringLiteral("about:blank")), std::nullopt, false), Navigation::StayInside);
}

TEST(WebViewProgramLink, TheCatalogueNumberSurvivesTheUrl)
{
    EXPECT_EQ(NSMGWebView::programLinkOfUrl(QUrl(QStringLiteral("mgid://4242"))), QStringLiteral("mgid://4242"));
    EXPECT_EQ(NSMGWebView::programLinkOfUrl(QUrl(QStringLiteral("mgid://7"))), QStringLiteral("mgid://7"));
    EXPECT_EQ(NSMGWebView::programLinkOfUrl(QUrl(QStringLiteral("mgid://12abc"))), QStringLiteral("mgid://12abc"));
}

TEST(WebViewHostMatch, ExactHostOrDomainSuffixOnly)
{
    EXPECT_TRUE(NSMGWebView::hostMatches(QStringLiteral("example.net"), QStringLiteral("example.net")));
    EXPECT_TRUE(NSMGWebView::hostMatches(QStringLiteral("a.b.example.net"), QStringLiteral("example.net")));
    EXPECT_FALSE(NSMGWebView::hostMatches(QStringLiteral("badexample.net"), QStringLiteral("example.net")));
    EXPECT_FALSE(NSMGWebView::hostMatches(QStringLiteral("example.net.evil"), QStringLiteral("example.net")));
    EXPECT_FALSE(NSMGWebView::hostMatches(QString(), QStringLiteral("example.net")));
    EXPECT_FALSE(NSMGWebView::hostMatches(QStringLiteral("example.net"), QString()));
}

// A view that is never shown starts no engine, whatever it is asked to load.
TEST(WebViewLoading, TheSameAddressIsLoadedOnceAndAgainAfterOtherContent)
{
    UserDefaults::setObject(QStringLiteral("https://catalogue.example.net/"), ServiceSettings::kCatalogueServerURL);
    NSMGWebView view;
    const QString forum = QStringLiteral("https://catalogue.example.net/smf/index.php?action=forum");
    EXPECT_TRUE(view.loadURLWithString(forum));
    EXPECT_EQ(view.currentAddress(), forum);
    EXPECT_TRUE(view.loadURLWithString(forum));
    view.loadHTMLString(QStringLiteral("<p>x</p>"));
    EXPECT_TRUE(view.currentAddress().isEmpty());
    EXPECT_TRUE(view.loadURLWithString(forum));
    view.loadEmptyPage();
    EXPECT_TRUE(view.currentAddress().isEmpty());
    view.showErrorMessage(QStringLiteral("Couldn't load trailer."));
    EXPECT_TRUE(view.currentAddress().isEmpty());
    // Addresses the view can't show are refused and forget nothing shown.
    for (const char *address : {"", "file:///etc/passwd", "javascript:alert(1)", " https://catalogue.example.net/", "mgid://12"})
        EXPECT_FALSE(view.loadURLWithString(QString::fromUtf8(address))) << address;
    EXPECT_EQ(view.engineView(), nullptr);
}

TEST(WebViewLoading, TheTextZoomComesFromTheUserDefault)
{
    NSMGWebView view;
    UserDefaults::setObject(2, NSMGWebView::kIncreaseTextSizeKey);
    view.loadURLWithString(QStringLiteral("about:blank"));
    EXPECT_EQ(view.zoomTimes(), 2);
    EXPECT_DOUBLE_EQ(QRXWebView::zoomFactorForTimes(2), 1.44);
    EXPECT_DOUBLE_EQ(QRXWebView::zoomFactorForTimes(0), 1.0);
    EXPECT_DOUBLE_EQ(QRXWebView::zoomFactorForTimes(1000), 5.0);
    EXPECT_DOUBLE_EQ(QRXWebView::zoomFactorForTimes(-1000), 0.25);
    EXPECT_EQ(view.navigationBarButtonsTextColor(), QColor(27, 121, 250));
}

} // namespace
