#include "platform/RegisteredHooks.h"
#include "widgets/NSMGWebView.h"

#include "installation/tests/WizardScreenshots.h"
#include "platform/ServiceSettings.h"
#include "platform/UserDefaults.h"
#include "widgets/QRXWebViewNavigationBar.h"
#include "tests/support/AlertRecorder.h"
#include "tests/support/FixtureHttpServer.h"
#include "tests/support/TestEnvironment.h"

#include <QDesktopServices>
#include <QTest>
#include <QToolButton>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Takes the links the view hands to the desktop.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl &url) { urls.append(url); }
};

const QByteArray kNewsPage = R"(<!DOCTYPE html><html><head><title>Marrowgate news</title></head>
<body><h1 id="page-content-title">This week</h1><p id="text">Three new ports.</p>
<p><a id="outside" href="https://unknown.example.com/">elsewhere</a></p>
<p><a id="program" href="mgid://4242">a port</a></p>
<p><a id="browser" href="https://affiliate.example.com/r?to=1">a store</a></p>
<p><a id="file" href="file:///etc/passwd">a file</a></p>
<p><a id="forum" href="/smf/index.php?action=forum">the forum</a></p>
<p><a id="download" href="/kit/Marrowgate-2.0.zip">the program</a></p>
<p><a id="donate" href="https://pay.example.com/give">donate</a></p>
<p><a id="newwindow" target="_blank" href="/smf/index.php?action=forum">the forum, in a window of its own</a></p>
<p><a id="newwindowaway" target="_blank" href="https://unknown.example.com/">elsewhere, in a window of its own</a></p>
</body></html>)";

class WebViewTest : public ::testing::Test
{
protected:
    // What a test sets of the program's hooks goes with it.
    const RegisteredHooks::Scope hooks;
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        UserDefaults::setObject(server.baseUrl() + QStringLiteral("/"), ServiceSettings::kCatalogueServerURL);
        UserDefaults::setObject(QVariantList{QVariantMap{{QStringLiteral("host"), QStringLiteral("affiliate.example.com")},
                                                         {QStringLiteral("rule"), QStringLiteral("browser")}},
                                             QVariantMap{{QStringLiteral("host"), QStringLiteral("pay.example.com")},
                                                         {QStringLiteral("rule"), QStringLiteral("donate")}}},
                                NSMGWebView::kWebViewHostTable);
        server.setReply("/news.html", html(kNewsPage));
        server.setReply("/smf/index.php", html("<html><head><title>Forum</title></head><body><p id=\"text\">Boards</p></body></html>"));
        view.resize(900, 600);
        view.show();
        for (const char *scheme : {"http", "https", "com-codeweavers-crossover-crosstie"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");
    }

    void TearDown() override
    {
        for (const char *scheme : {"http", "https", "com-codeweavers-crossover-crosstie"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        NSMGWebView::setProgramLinkHandler({});
    }

    static FixtureHttpServer::Reply html(const QByteArray &body)
    {
        FixtureHttpServer::Reply reply = FixtureHttpServer::Reply::text(body);
        reply.contentType = "text/html; charset=utf-8";
        return reply;
    }

    QString address(const QString &path) const { return server.baseUrl() + path; }

    // The script's answer in the page shown; nothing when the page gives none in time.
    std::optional<QVariant> evaluate(const QString &script)
    {
        if (!view.engineView())
            return std::nullopt;
        auto answer = std::make_shared<std::optional<QVariant>>();
        view.engineView()->page()->runJavaScript(script, [answer](const QVariant &value) { *answer = value; });
        if (!processEventsUntil([&] { return answer->has_value(); }, 5000))
            return std::nullopt;
        return *answer;
    }

    // Waits until the page answers the script with the text.
    bool pageShows(const QString &script, const QString &expected)
    {
        return processEventsUntil([&] {
            const std::optional<QVariant> value = evaluate(script);
            return value && value->toString() == expected;
        }, 15000);
    }

    void click(const char *id)
    {
        evaluate(QStringLiteral("document.getElementById('%1').click()").arg(QString::fromLatin1(id)));
    }

    // A click of the mouse, as the user gives it: a link to another program
    // is only followed on the user's own gesture.
    void clickWithMouse(const char *id)
    {
        // Input reaches the page only once the compositor has drawn it: two
        // animation frames after the load, a mouse click is no longer lost.
        evaluate(QStringLiteral("window.mgFramed = false; requestAnimationFrame(function () {"
                                " requestAnimationFrame(function () { window.mgFramed = true; }); }); true"));
        ASSERT_TRUE(processEventsUntil([&] {
            const std::optional<QVariant> framed = evaluate(QStringLiteral("window.mgFramed === true"));
            return framed && framed->toBool();
        })) << "the page was never drawn";
        const QVariantList box = evaluate(QStringLiteral("(function () { var r = document.getElementById('%1').getBoundingClientRect();"
                                                         " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
                                              .arg(QString::fromLatin1(id)))
                                     ->toList();
        ASSERT_EQ(box.size(), 2);
        const double zoom = view.engineView()->zoomFactor();
        QTest::mouseClick(view.engineView()->focusProxy(), Qt::LeftButton, {},
                          QPoint(int(box.at(0).toDouble() * zoom), int(box.at(1).toDouble() * zoom)));
    }

    // Time for a navigation that should not happen to show that it didn't.
    void settle()
    {
        QElapsedTimer timer;
        timer.start();
        processEventsUntil([&] { return timer.elapsed() > 700; }, 2000);
    }

    FixtureHttpServer server;
    NSMGWebView view;
    UrlCatcher catcher;
};

TEST_F(WebViewTest, APageOfTheServerLoadsOnceAndAgainAfterOtherContent)
{
    EXPECT_EQ(view.engineView(), nullptr);
    ASSERT_TRUE(view.loadURLWithString(address(QStringLiteral("/news.html"))));
    ASSERT_NE(view.engineView(), nullptr);
    ASSERT_TRUE(pageShows(QStringLiteral("document.title"), QStringLiteral("Marrowgate news")));
    EXPECT_EQ(evaluate(QStringLiteral("document.getElementById('text').textContent"))->toString(), QStringLiteral("Three new ports."));
    EXPECT_EQ(server.requestsTo("/news.html").size(), 1);

    // The page already shown is not fetched again.
    EXPECT_TRUE(view.loadURLWithString(address(QStringLiteral("/news.html"))));
    settle();
    EXPECT_EQ(server.requestsTo("/news.html").size(), 1);

    view.loadHTMLString(QStringLiteral("<html><head><title>Given</title></head><body><p id=\"text\">From the program</p></body></html>"));
    ASSERT_TRUE(pageShows(QStringLiteral("document.title"), QStringLiteral("Given")));
    EXPECT_EQ(evaluate(QStringLiteral("document.getElementById('text').textContent"))->toString(), QStringLiteral("From the program"));
    EXPECT_TRUE(view.currentAddress().isEmpty());

    // After other content the same address loads again.
    EXPECT_TRUE(view.loadURLWithString(address(QStringLiteral("/news.html"))));
    ASSERT_TRUE(pageShows(QStringLiteral("document.title"), QStringLiteral("Marrowgate news")));
    EXPECT_EQ(server.requestsTo("/news.html").size(), 2);
}

TEST_F(WebViewTest, AHiddenViewLoadsWhenItIsShown)
{
    NSMGWebView hidden;
    ASSERT_TRUE(hidden.loadURLWithString(address(QStringLiteral("/news.html"))));
    settle();
    EXPECT_EQ(hidden.engineView(), nullptr);
    EXPECT_TRUE(server.requestsTo("/news.html").isEmpty());
    hidden.show();
    ASSERT_NE(hidden.engineView(), nullptr);
    EXPECT_TRUE(processEventsUntil([&] { return server.requestsTo("/news.html").size() == 1; }, 15000));
}

TEST_F(WebViewTest, AnUnreachableAddressShowsTheErrorPageAndIsTriedAgain)
{
    FixtureHttpServer gone;
    ASSERT_TRUE(gone.start());
    const QString unreachable = gone.baseUrl() + QStringLiteral("/news.html");
    gone.stop();

    ASSERT_TRUE(view.loadURLWithString(unreachable));
    ASSERT_TRUE(processEventsUntil([&] {
        const std::optional<QVariant> text = evaluate(QStringLiteral("(document.getElementById('error-message') || {}).textContent || ''"));
        return text && text->toString().contains(QStringLiteral("couldn't be loaded"));
    }, 15000));
    const QString message = evaluate(QStringLiteral("document.getElementById('error-message').textContent"))->toString();
    EXPECT_TRUE(message.contains(QUrl(unreachable).toDisplayString())) << message.toStdString();
    // The failed address isn't taken as shown.
    EXPECT_TRUE(view.currentAddress().isEmpty());

    view.showErrorMessage(QStringLiteral("Couldn't load trailer.\n<b>not bold</b>"));
    ASSERT_TRUE(pageShows(QStringLiteral("document.getElementById('error-message').innerText"),
                          QStringLiteral("Couldn't load trailer.\n<b>not bold</b>")));
}

TEST_F(WebViewTest, TheEmptyPageStopsWhatWasShown)
{
    ASSERT_TRUE(view.loadURLWithString(address(QStringLiteral("/news.html"))));
    ASSERT_TRUE(pageShows(QStringLiteral("document.title"), QStringLiteral("Marrowgate news")));
    view.loadEmptyPage();
    ASSERT_TRUE(pageShows(QStringLiteral("location.href"), QStringLiteral("about:blank")));
    EXPECT_EQ(evaluate(QStringLiteral("document.body ? document.body.innerHTML : ''"))->toString(), QString());
    EXPECT_TRUE(view.currentAddress().isEmpty());

    // A view that never showed a page starts no engine for its empty page.
    NSMGWebView unused;
    unused.show();
    unused.loadEmptyPage();
    EXPECT_EQ(unused.engineView(), nullptr);
}

TEST_F(WebViewTest, TheTextZoomIsAppliedAtEveryLoad)
{
    UserDefaults::setObject(2, NSMGWebView::kIncreaseTextSizeKey);
    ASSERT_TRUE(view.loadURLWithString(address(QStringLiteral("/news.html"))));
    ASSERT_TRUE(pageShows(QStringLiteral("document.title"), QStringLiteral("Marrowgate news")));
    EXPECT_EQ(view.zoomTimes(), 2);
    EXPECT_NEAR(view.engineView()->zoomFactor(), 1.44, 0.001);

    UserDefaults::setObject(0, NSMGWebView::kIncreaseTextSizeKey);
    EXPECT_TRUE(view.loadURLWithString(address(QStringLiteral("/news.html"))));
    EXPECT_NEAR(view.engineView()->zoomFactor(), 1.0, 0.001);
}

TEST_F(WebViewTest, RefusedAndHandedOnLinksLeaveThePageAsItWas)
{
    QStringList programLinks;
    NSMGWebView::setProgramLinkHandler([&](const QString &link) { programLinks << link; });
    const QString news = address(QStringLiteral("/news.html"));
    ASSERT_TRUE(view.loadURLWithString(news));
    ASSERT_TRUE(pageShows(QStringLiteral("document.title"), QStringLiteral("Marrowgate news")));

    // One at a time: a later click would cancel a navigation not yet asked for.
    clickWithMouse("program");
    ASSERT_TRUE(processEventsUntil([&] { return !programLinks.isEmpty(); }));
    click("browser");
    ASSERT_TRUE(processEventsUntil([&] { return !catcher.urls.isEmpty(); }));
    click("outside");
    settle();
    click("file");
    settle();
    clickWithMouse("newwindowaway");
    settle();
    {
        // The program's own download and the payment service are refused with a word why.
        AlertRecorder alerts;
        click("download");
        ASSERT_TRUE(processEventsUntil([&] { return alerts.requests.size() == 1; }));
        click("donate");
        ASSERT_TRUE(processEventsUntil([&] { return alerts.requests.size() == 2; }));
        EXPECT_EQ(alerts.requests.at(0).alertType, int(AlertTypeWarning));
        EXPECT_EQ(alerts.requests.at(0).message,
                  QStringLiteral("\"I'm sorry, Dave. I'm afraid I can't do that.\"\n\nYou don't need to download the Marrowgate. You already have it!"));
        EXPECT_EQ(alerts.requests.at(1).alertType, int(AlertTypeNotice));
        EXPECT_EQ(alerts.requests.at(1).message, QStringLiteral("If you want to donate to us, please go to the Help tab and press Donate."));
        EXPECT_TRUE(server.requestsTo("/kit/Marrowgate-2.0.zip").isEmpty());
    }
    EXPECT_EQ(programLinks, QStringList{QStringLiteral("mgid://4242")});
    EXPECT_EQ(catcher.urls, QList<QUrl>{QUrl(QStringLiteral("https://affiliate.example.com/r?to=1"))});
    EXPECT_EQ(evaluate(QStringLiteral("location.href"))->toString(), news);
    EXPECT_EQ(evaluate(QStringLiteral("document.title"))->toString(), QStringLiteral("Marrowgate news"));
    EXPECT_FALSE(view.engineView()->history()->canGoBack());

    // A link to a page of the catalogue server is followed inside, also one
    // meant for a window of its own.
    clickWithMouse("newwindow");
    ASSERT_TRUE(pageShows(QStringLiteral("document.title"), QStringLiteral("Forum")));
    EXPECT_TRUE(view.navigationBar()->backButton()->isEnabled());
}

// The catalogue's host stays inside only as the catalogue is served: its
// registration, in whatever letters, and the same host at another port go to
// the desktop's browser, and the page stays as it was.
TEST_F(WebViewTest, TheCataloguesRegistrationAndItsHostElsewhereGoToTheBrowser)
{
    FixtureHttpServer otherPort;
    ASSERT_TRUE(otherPort.start());
    otherPort.setReply("/smf/index.php", html("<html><head><title>Elsewhere</title></head><body></body></html>"));
    const QString elsewhere = otherPort.baseUrl() + QStringLiteral("/smf/index.php");
    const QByteArray page = "<html><head><title>Links</title></head><body>"
                            "<p><a id=\"register\" href=\"/smf/index.php?ACTION=register\">register</a></p>"
                            "<p><a id=\"elsewhere\" href=\"" + elsewhere.toUtf8() + "\">elsewhere</a></p>"
                            "</body></html>";
    server.setReply("/links.html", html(page));
    const QString links = address(QStringLiteral("/links.html"));
    ASSERT_TRUE(view.loadURLWithString(links));
    ASSERT_TRUE(pageShows(QStringLiteral("document.title"), QStringLiteral("Links")));

    click("register");
    ASSERT_TRUE(processEventsUntil([&] { return catcher.urls.size() == 1; }));
    click("elsewhere");
    ASSERT_TRUE(processEventsUntil([&] { return catcher.urls.size() == 2; }));
    EXPECT_EQ(catcher.urls, (QList<QUrl>{QUrl(address(QStringLiteral("/smf/index.php?ACTION=register"))), QUrl(elsewhere)}));
    EXPECT_EQ(evaluate(QStringLiteral("location.href"))->toString(), links);
    EXPECT_TRUE(server.requestsTo("/smf/index.php").isEmpty());
    EXPECT_TRUE(otherPort.requestsTo("/smf/index.php").isEmpty());
}

TEST_F(WebViewTest, FormsGoThroughThePolicyWithTheirFields)
{
    // The program's mail sender (the mail form client, in the program), and
    // its rule for the mail form's address: here the fixture server's.
    QStringList mails;
    NSMGWebView::setMailPostHandler([&mails](const QString &postString) { mails.append(postString); });
    NSMGWebView::setMailFormAddressCheck([this](const QUrl &url) { return url.port() == QUrl(server.baseUrl()).port(); });
    const QByteArray page = R"(<html><head><title>Contact</title></head><body>
<form id="mail" method="post" action="/en/send_form_email.php">
<input name="name" value="Ada Lovelace"><textarea name="message">Hello &amp; welcome</textarea>
<button id="send" name="submit" value="Send">Send</button></form>
<form id="search" method="post" action="/smf/index.php?action=search">
<input name="search" value="wine 9"><button id="find">Find</button></form>
<form id="away" method="post" action="https://unknown.example.com/collect">
<input name="secret" value="1"><button id="leak">Leak</button></form>
</body></html>)";
    server.setReply("/contact.html", html(page));
    const QString contact = address(QStringLiteral("/contact.html"));
    ASSERT_TRUE(view.loadURLWithString(contact));
    ASSERT_TRUE(pageShows(QStringLiteral("document.title"), QStringLiteral("Contact")));

    // The mail form's post is sent by the program, and the page stays.
    click("send");
    ASSERT_TRUE(processEventsUntil([&] { return !mails.isEmpty(); }, 15000));
    ASSERT_EQ(mails.size(), 1);
    const QMap<QString, QString> fields = FixtureHttpServer::formFields(mails.first().toUtf8());
    EXPECT_EQ(fields.value(QStringLiteral("name")), QStringLiteral("Ada Lovelace"));
    EXPECT_EQ(fields.value(QStringLiteral("message")), QStringLiteral("Hello & welcome"));
    EXPECT_EQ(fields.value(QStringLiteral("submit")), QStringLiteral("Send"));
    // The page posted nothing itself.
    EXPECT_TRUE(server.requestsTo("/en/send_form_email.php").isEmpty());
    EXPECT_EQ(evaluate(QStringLiteral("location.href"))->toString(), contact);

    // A form posted to a host outside the table goes nowhere.
    click("leak");
    settle();
    EXPECT_EQ(evaluate(QStringLiteral("location.href"))->toString(), contact);

    // A form posted to a page that stays inside is posted by the page, fields and all.
    click("find");
    ASSERT_TRUE(pageShows(QStringLiteral("document.title"), QStringLiteral("Forum")));
    const QList<FixtureHttpServer::Request> searches = server.requestsTo("/smf/index.php");
    ASSERT_EQ(searches.size(), 1);
    EXPECT_EQ(searches.first().method, QByteArray("POST"));
    EXPECT_EQ(FixtureHttpServer::formFields(searches.first().body).value(QStringLiteral("search")), QStringLiteral("wine 9"));
    EXPECT_EQ(mails.size(), 1);
}

TEST_F(WebViewTest, ScreenshotOfAPageWithTheNavigationBar)
{
    ASSERT_TRUE(view.loadURLWithString(address(QStringLiteral("/news.html"))));
    ASSERT_TRUE(pageShows(QStringLiteral("document.title"), QStringLiteral("Marrowgate news")));
    EXPECT_FALSE(view.hidesNavigationBar());
    settle();
    saveWizardScreenshot(view, QStringLiteral("web-view-news"));

    view.setHideNavigationBar(true);
    EXPECT_TRUE(view.navigationBar()->isHidden());
}

} // namespace

TEST(WebViewBackground, AViewThatDrawsNoBackgroundShowsItsPageOnATransparentGround)
{
    QWidget window;
    window.resize(300, 200);
    NSMGWebView clear(&window);
    clear.setDrawsBackground(false);
    clear.resize(300, 200);
    clear.loadHTMLString(QStringLiteral("<p>home</p>"));
    window.show();
    ASSERT_NE(clear.engineView(), nullptr);
    EXPECT_EQ(clear.engineView()->page()->backgroundColor(), QColor(Qt::transparent));
    // Switched back once the page is made, the page's ground is drawn again.
    clear.setDrawsBackground(true);
    EXPECT_EQ(clear.engineView()->page()->backgroundColor(), QColor(Qt::white));
    NSMGWebView plain(&window);
    plain.loadHTMLString(QStringLiteral("<p>news</p>"));
    plain.show();
    ASSERT_NE(plain.engineView(), nullptr);
    EXPECT_TRUE(plain.drawsBackground());
    EXPECT_NE(plain.engineView()->page()->backgroundColor(), QColor(Qt::transparent));
}

#include "WebViewTests.moc"
