#include "platform/HttpTransfer.h"
#include "platform/DispatchQueue.h"
#include "platform/QRXURLFetch.h"

#include "tests/support/MainThreadAllowance.h"
#include "tests/support/FixtureHttpServer.h"
#include "tests/support/SilentServer.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>

namespace {

struct Outcome
{
    int status = -1;
    QByteArray data;
    QString error;
    bool called = false;
};

Outcome fetch(const QString &url, double timeout = 5.0, QByteArray *returned = nullptr)
{
    Outcome outcome;
    const QByteArray result = QRXURLFetch::dataWithContentsOfURL(QUrl(url), timeout,
        [&](int status, const QByteArray &data, const QString &error) {
            outcome = {status, data, error, true};
        });
    if (returned)
        *returned = result;
    return outcome;
}

// The fetches' own tests call them as the program's threads do, on the
// test's thread.
class FetchTest : public ::testing::Test
{
protected:
    const MainThreadAllowance allowance;
    void SetUp() override { ASSERT_TRUE(server.start()); }
    FixtureHttpServer server{fixturePath(QStringLiteral("files"))};
};

}

TEST_F(FetchTest, SuccessGivesStatusAndDataBeforeReturning)
{
    server.setReply("/requirements", FixtureHttpServer::Reply::text("{\"ok\":true}"));
    QByteArray returned;
    const Outcome outcome = fetch(server.urlFor(QStringLiteral("/requirements?version=1")), 5.0, &returned);
    EXPECT_TRUE(outcome.called);
    EXPECT_EQ(outcome.status, 200);
    EXPECT_EQ(outcome.data, QByteArray("{\"ok\":true}"));
    EXPECT_TRUE(outcome.error.isEmpty());
    EXPECT_EQ(returned, outcome.data);

    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].path, QByteArray("/requirements"));
    EXPECT_EQ(server.requests()[0].query, QByteArray("version=1"));
}

TEST_F(FetchTest, FixtureFilesAreServedAndNothingOutsideTheirFolder)
{
    EXPECT_EQ(fetch(server.urlFor(QStringLiteral("/checksum.txt"))).data, QByteArray("Marrowgate checksum fixture\n"));
    EXPECT_EQ(fetch(server.urlFor(QStringLiteral("/%2e%2e/plist/array-root.plist"))).status, 404);
}

TEST_F(FetchTest, NonSuccessStatusIsAFailureWithThatStatus)
{
    for (int status : {404, 500, 503}) {
        server.setReply("/missing", FixtureHttpServer::Reply::text("nope", status));
        QByteArray returned = "unchanged";
        const Outcome outcome = fetch(server.urlFor(QStringLiteral("/missing")), 5.0, &returned);
        EXPECT_EQ(outcome.status, status);
        EXPECT_FALSE(outcome.error.isEmpty());
        EXPECT_TRUE(returned.isEmpty());
    }
}

TEST_F(FetchTest, TimeOutIsAFailure)
{
    FixtureHttpServer::Reply slow = FixtureHttpServer::Reply::text("late");
    slow.delayMs = 5000;
    server.setReply("/slow", slow);
    HttpRequest request;
    request.url = QUrl(server.urlFor(QStringLiteral("/slow")));
    request.timeoutSeconds = 0.3;
    const HttpReply reply = HttpTransfer::perform(request);
    EXPECT_TRUE(reply.timedOut);
    EXPECT_FALSE(reply.succeeded());

    QByteArray returned;
    const Outcome outcome = fetch(server.urlFor(QStringLiteral("/slow")), 0.3, &returned);
    EXPECT_TRUE(outcome.called);
    EXPECT_FALSE(outcome.error.isEmpty());
    EXPECT_TRUE(returned.isEmpty());
}

TEST_F(FetchTest, TruncatedBodyIsAFailure)
{
    FixtureHttpServer::Reply cut = FixtureHttpServer::Reply::text(QByteArray(1000, 'x'));
    cut.truncateAfter = 100;
    server.setReply("/cut", cut);
    QByteArray returned;
    const Outcome outcome = fetch(server.urlFor(QStringLiteral("/cut")), 5.0, &returned);
    EXPECT_FALSE(outcome.error.isEmpty());
    EXPECT_TRUE(returned.isEmpty());
}

TEST_F(FetchTest, RedirectsAreFollowedOnlyToWebAddresses)
{
    server.setReply("/old", FixtureHttpServer::Reply::redirect(server.urlFor(QStringLiteral("/checksum.txt")).toUtf8()));
    EXPECT_EQ(fetch(server.urlFor(QStringLiteral("/old"))).data, QByteArray("Marrowgate checksum fixture\n"));

    for (const QByteArray &target : {QByteArray("file:///etc/passwd"), QByteArray("ftp://127.0.0.1/x")}) {
        server.setReply("/elsewhere", FixtureHttpServer::Reply::redirect(target));
        QByteArray returned;
        const Outcome outcome = fetch(server.urlFor(QStringLiteral("/elsewhere")), 5.0, &returned);
        EXPECT_FALSE(outcome.error.isEmpty()) << target.constData();
        EXPECT_TRUE(returned.isEmpty());
    }

    server.setReply("/loop", FixtureHttpServer::Reply::redirect(server.urlFor(QStringLiteral("/loop")).toUtf8()));
    EXPECT_FALSE(fetch(server.urlFor(QStringLiteral("/loop"))).error.isEmpty());
}

TEST_F(FetchTest, RefusedConnectionAndForeignSchemesFail)
{
    FixtureHttpServer closed;
    ASSERT_TRUE(closed.start());
    const QString url = closed.urlFor(QStringLiteral("/x"));
    closed.stop();
    Outcome outcome = fetch(url);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_FALSE(outcome.error.isEmpty());

    outcome = fetch(QStringLiteral("file:///etc/hostname"));
    EXPECT_TRUE(outcome.called);
    EXPECT_FALSE(outcome.error.isEmpty());
    EXPECT_TRUE(outcome.data.isEmpty());
}

TEST_F(FetchTest, StringFetchDecodesTheText)
{
    server.setReply("/text", FixtureHttpServer::Reply::text("Café"));
    int status = 0;
    const QString text = QRXURLFetch::stringWithContentsOfURL(QUrl(server.urlFor(QStringLiteral("/text"))),
        QStringConverter::Utf8, 5.0, [&](int s, const QString &, const QString &) { status = s; });
    EXPECT_EQ(text, QStringLiteral("Café"));
    EXPECT_EQ(status, 200);
}

TEST_F(FetchTest, PostSendsItsBody)
{
    server.setReply("/form", FixtureHttpServer::Reply::text("<!-- Success -->"));
    HttpRequest request;
    request.url = QUrl(server.urlFor(QStringLiteral("/form")));
    request.method = "POST";
    request.body = "name=a%20b&comment=c";
    request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded")));
    const HttpReply reply = HttpTransfer::perform(request);
    EXPECT_TRUE(reply.succeeded());
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].method, QByteArray("POST"));
    EXPECT_EQ(server.requests()[0].body, QByteArray("name=a%20b&comment=c"));
    EXPECT_EQ(server.requests()[0].headers.value("content-type"), QByteArray("application/x-www-form-urlencoded"));
}

// The program's end tells its queue work to stop: a transfer of that work,
// waiting for a server that never answers, ends as a cancelled one at once
// instead of holding the end to its bound.
TEST(FetchAtTheEnd, ATransferOfQueueWorkToldToStopEndsCancelled)
{
    SilentServer silent;
    ASSERT_TRUE(silent.isListening());
    std::atomic<bool> started{false};
    std::optional<HttpReply> reply;
    DispatchQueue::dispatchQueueWithName(QStringLiteral("transfer-at-the-end"), DispatchQueue::PriorityNormal, false, [&] {
        HttpRequest request;
        request.url = QUrl(silent.url());
        request.timeoutSeconds = 30;
        started = true;
        reply = HttpTransfer::perform(request);
    });
    ASSERT_TRUE(processEventsUntil([&] { return started.load(); }));

    const QStringList left = DispatchQueue::stopAllWorkAndWait(DispatchQueue::kDefaultExitWaitBound);
    if (!left.isEmpty())
        processEventsUntil([&] { return !DispatchQueue::runningWork().contains(QStringLiteral("transfer-at-the-end")); }, 40000);
    EXPECT_TRUE(left.isEmpty()) << qPrintable(left.join(QLatin1Char(' ')));
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->cancelled);
    EXPECT_FALSE(reply->succeeded());
}
