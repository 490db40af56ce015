#include "server/NSDownloadManager.h"
#include "server/NSDownloadProgressReceiver.h"

#include "platform/QRXAlert.h"

#include "tests/support/FixtureHttpServer.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMutex>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

// Records what the downloader shows, and from which thread.
class RecordingReceiver : public NSDownloadProgressReceiver
{
public:
    struct Call
    {
        enum Kind { Indeterminate, Value, Subtitle };
        Kind kind;
        int number = 0;
        QString text;
        bool onMainThread = false;
    };

    void setActionProgressIndicatorIndeterminate(bool indeterminate) override { record({Call::Indeterminate, indeterminate, {}}); }
    void setActionProgressIndicatorValue(int thousandths) override
    {
        record({Call::Value, thousandths, {}});
        lastValue = thousandths;
    }
    void setActionProgressIndicatorSubtitle(const QString &subtitle) override { record({Call::Subtitle, 0, subtitle}); }

    QList<Call> calls() const
    {
        QMutexLocker locker(&m_mutex);
        return m_calls;
    }
    QList<int> values() const
    {
        QList<int> found;
        for (const Call &call : calls())
            if (call.kind == Call::Value)
                found.append(call.number);
        return found;
    }
    QStringList subtitles() const
    {
        QStringList found;
        for (const Call &call : calls())
            if (call.kind == Call::Subtitle)
                found.append(call.text);
        return found;
    }
    void clear()
    {
        QMutexLocker locker(&m_mutex);
        m_calls.clear();
        lastValue = -1;
    }

    std::atomic<int> lastValue{-1};

private:
    void record(Call call)
    {
        call.onMainThread = QThread::currentThread() == qApp->thread();
        QMutexLocker locker(&m_mutex);
        m_calls.append(call);
    }

    mutable QMutex m_mutex;
    QList<Call> m_calls;
};

QByteArray patternedBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7919 + (i >> 11)) & 0xff);
    return bytes;
}

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

class DownloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        folder = TestEnvironment::makeScratchFolder(QStringLiteral("downloads"));
        destination = folder + QStringLiteral("/Engine.tar.7z");
        manager.setInstallerWindow(&receiver);
        alertResponder.emplace([this](const QRXAlertRequest &request) {
            alerts.append(request);
            if (onAlert)
                onAlert(request);
            if (answers.isEmpty()) {
                ADD_FAILURE() << "unexpected alert: " << request.message.toStdString();
                return QRXAlertAnswer{ModalResponseSecondButton, {}, true};
            }
            return answers.takeFirst();
        });
    }

    QString url(const char *path) const { return server.urlFor(QString::fromLatin1(path)); }

    // Runs the download on a worker thread while the main thread answers its
    // questions, as the program does; `whileRunning` runs on the main thread.
    bool runDownload(const std::function<bool()> &work, const std::function<bool()> &whileRunning = {})
    {
        std::atomic<bool> done{false};
        bool result = false;
        std::thread worker([&] {
            result = work();
            done = true;
        });
        if (whileRunning) {
            EXPECT_TRUE(whileRunning());
        }
        EXPECT_TRUE(processEventsUntil([&] { return done.load(); }, 30000));
        worker.join();
        return result;
    }

    bool download(const QString &address, bool prompting = false, bool silent = false, const QDateTime &since = {})
    {
        return runDownload([&] { return manager.downloadFile(QUrl(address), destination, silent, prompting, since, 256); });
    }

    bool leftNothing() const
    {
        return !QFileInfo::exists(destination) && !QFileInfo::exists(destination + QStringLiteral(".part"));
    }

    FixtureHttpServer server{fixturePath(QStringLiteral("files"))};
    NSDownloadManager manager;
    RecordingReceiver receiver;
    QString folder;
    QString destination;
    QList<QRXAlertRequest> alerts;
    QList<QRXAlertAnswer> answers;
    std::function<void(const QRXAlertRequest &)> onAlert;
    std::optional<QRXAlert::ScopedResponder> alertResponder;
};

const QRXAlertAnswer Yes{ModalResponseFirstButton};
const QRXAlertAnswer No{ModalResponseSecondButton};

}

TEST_F(DownloadTest, CompleteDownloadShowsThousandthsFromTheWorkerThread)
{
    const QByteArray body = patternedBytes(3 * 1024 * 1024 + 17);
    FixtureHttpServer::Reply reply;
    reply.body = body;
    server.setReply("/engine", reply);

    EXPECT_TRUE(download(url("/engine")));
    EXPECT_EQ(contentsOf(destination), body);
    EXPECT_FALSE(QFileInfo::exists(destination + QStringLiteral(".part")));
    EXPECT_TRUE(manager.connectionDidFinishLoading());
    EXPECT_TRUE(alerts.isEmpty());

    const auto calls = receiver.calls();
    ASSERT_GE(calls.size(), 5);
    EXPECT_EQ(calls[0].kind, RecordingReceiver::Call::Indeterminate);
    EXPECT_EQ(calls[0].number, 0);
    EXPECT_EQ(calls[1].kind, RecordingReceiver::Call::Value);
    EXPECT_EQ(calls[1].number, 0);
    EXPECT_EQ(calls[calls.size() - 2].kind, RecordingReceiver::Call::Indeterminate);
    EXPECT_EQ(calls[calls.size() - 2].number, 1);
    EXPECT_EQ(calls.last().kind, RecordingReceiver::Call::Subtitle);
    EXPECT_EQ(calls.last().text, QString());
    for (const auto &call : calls)
        EXPECT_FALSE(call.onMainThread);

    // Each value only once, rising to the whole file.
    const QList<int> values = receiver.values();
    ASSERT_GT(values.size(), 2);
    for (qsizetype i = 1; i < values.size(); ++i)
        EXPECT_GT(values[i], values[i - 1]);
    EXPECT_EQ(values.last(), 1000);

    // The announced length must be the length that arrives, so nothing compressed is asked for.
    EXPECT_FALSE(server.requestsTo("/engine").value(0).headers.value("accept-encoding").contains("gzip"));
}

TEST_F(DownloadTest, BodiesWithoutALengthOrBehindARedirectArriveWhole)
{
    const QByteArray body = patternedBytes(200000);
    FixtureHttpServer::Reply unannounced;
    unannounced.body = body;
    unannounced.announceLength = false;
    server.setReply("/unannounced", unannounced);
    FixtureHttpServer::Reply moved = FixtureHttpServer::Reply::redirect(url("/checksum.txt").toUtf8());
    moved.body = "<html>Moved</html>";
    server.setReply("/moved", moved);

    EXPECT_TRUE(download(url("/unannounced")));
    EXPECT_EQ(contentsOf(destination), body);
    // Without a size there is nothing to count thousandths of: only the reset to 0.
    EXPECT_EQ(receiver.values(), QList<int>{0});

    receiver.clear();
    EXPECT_TRUE(download(url("/moved")));
    EXPECT_EQ(contentsOf(destination), QByteArray("Marrowgate checksum fixture\n"));
    EXPECT_EQ(receiver.values().last(), 1000);
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(DownloadTest, OnceASecondTheTextTellsWhatArrivedAndHowFast)
{
    struct Case
    {
        const char *path;
        bool announceLength;
        QString expectedStart;
    };
    const Case cases[] = {
        {"/known", true, QStringLiteral("1000 B of 9.8 KB (1000 B/s) - Time left:")},
        {"/unknown", false, QStringLiteral("1000 B (1000 B/s)")},
    };
    for (const Case &c : cases) {
        // The first kilobyte, then a pause that outlasts the first tick.
        FixtureHttpServer::Reply reply;
        reply.body = patternedBytes(10000);
        reply.announceLength = c.announceLength;
        reply.stallAfter = 1000;
        reply.stallMs = 1500;
        server.setReply(c.path, reply);
        receiver.clear();

        EXPECT_TRUE(download(url(c.path))) << c.path;
        const QStringList subtitles = receiver.subtitles();
        ASSERT_GE(subtitles.size(), 2) << c.path;
        EXPECT_TRUE(subtitles[0].startsWith(c.expectedStart)) << subtitles[0].toStdString();
        EXPECT_EQ(subtitles.last(), QString());
    }
}

TEST_F(DownloadTest, FailedRepliesNeverBecomeTheFileWhenNotPrompting)
{
    FixtureHttpServer::Reply truncated;
    truncated.body = patternedBytes(1000);
    truncated.truncateAfter = 500;
    server.setReply("/truncated", truncated);
    server.setReply("/missing", FixtureHttpServer::Reply::text("<html>Not here</html>", 404));
    server.setReply("/broken", FixtureHttpServer::Reply::text("<html>Server error</html>", 500));
    server.setReply("/empty", FixtureHttpServer::Reply::text(""));
    FixtureHttpServer closed;
    ASSERT_TRUE(closed.start());
    const QString refused = closed.urlFor(QStringLiteral("/engine"));
    closed.stop();

    for (const QString &address : {url("/truncated"), url("/missing"), url("/broken"), url("/empty"), refused}) {
        EXPECT_FALSE(download(address)) << address.toStdString();
        EXPECT_TRUE(leftNothing()) << address.toStdString();
    }
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(DownloadTest, AnErrorPageIsOfferedAsAMissingFileNotSaved)
{
    for (int status : {404, 500}) {
        server.setReply("/page", FixtureHttpServer::Reply::text("<html>Error page</html>", status));
        alerts.clear();
        answers = {No};
        EXPECT_FALSE(download(url("/page"), true)) << status;
        EXPECT_TRUE(leftNothing());
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts[0].kind, QRXAlertRequest::Boolean);
        EXPECT_EQ(alerts[0].alertType, AlertTypeError);
        EXPECT_EQ(alerts[0].message, QStringLiteral("The Engine.tar.7z file isn't available. Do you want to inform an updated link?"));
    }
}

TEST_F(DownloadTest, AnEmptyDownloadAsksForAnUpdatedLink)
{
    server.setReply("/empty", FixtureHttpServer::Reply::text(""));
    answers = {Yes, QRXAlertAnswer{ModalResponseFirstButton, url("/checksum.txt")}};
    EXPECT_TRUE(download(url("/empty"), true));
    EXPECT_EQ(contentsOf(destination), QByteArray("Marrowgate checksum fixture\n"));
    ASSERT_EQ(alerts.size(), 2);
    EXPECT_EQ(alerts[0].message, QStringLiteral("The Engine.tar.7z file isn't available. Do you want to inform an updated link?"));
    EXPECT_EQ(alerts[1].kind, QRXAlertRequest::Input);
    EXPECT_EQ(alerts[1].title, QStringLiteral("Engine.tar.7z URL"));
    EXPECT_EQ(alerts[1].message, QStringLiteral("Inform the updated link:"));
    EXPECT_EQ(alerts[1].defaultValue, QString());

    // Closing the link dialog gives no link, which is refused as invalid.
    QFile::remove(destination);
    alerts.clear();
    answers = {Yes, QRXAlertAnswer{ModalResponseSecondButton, {}, true}, Yes};
    EXPECT_FALSE(download(url("/empty"), true));
    ASSERT_EQ(alerts.size(), 3);
    EXPECT_EQ(alerts[2].kind, QRXAlertRequest::Message);
    EXPECT_EQ(alerts[2].alertType, AlertTypeError);
    EXPECT_EQ(alerts[2].message, QStringLiteral("The download link of Engine.tar.7z seems to be invalid."));
    EXPECT_TRUE(leftNothing());
}

TEST_F(DownloadTest, ADamagedDownloadIsKeptOrFetchedAgainAsTheUserAnswers)
{
    const QByteArray body = patternedBytes(1000);
    std::atomic<int> requests{0};
    server.setHandler([&](const FixtureHttpServer::Request &request) -> std::optional<FixtureHttpServer::Reply> {
        if (request.path != "/flaky")
            return std::nullopt;
        FixtureHttpServer::Reply reply;
        reply.body = body;
        if (requests++ == 0)
            reply.truncateAfter = 400; // only the first is cut short
        return reply;
    });

    struct Case
    {
        QRXAlertAnswer answer;
        QByteArray expected;
        int requests;
    };
    for (const Case &c : {Case{Yes, body.left(400), 1}, Case{No, body, 2}}) {
        requests = 0;
        alerts.clear();
        answers = {c.answer};
        EXPECT_TRUE(download(url("/flaky"), true));
        EXPECT_EQ(contentsOf(destination), c.expected);
        EXPECT_EQ(requests.load(), c.requests);
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts[0].alertType, AlertTypeError);
        EXPECT_TRUE(alerts[0].message.startsWith(QStringLiteral("The download of Engine.tar.7z seems to have been corrupted. ")));
        EXPECT_TRUE(alerts[0].message.endsWith(QStringLiteral(" Do you want save that file anyway?")));
        EXPECT_FALSE(QFileInfo::exists(destination + QStringLiteral(".part")));
        QFile::remove(destination);
    }
}

TEST_F(DownloadTest, AnUnchangedFileIsKeptAndANewerOneReplacesIt)
{
    const QDateTime published = QDateTime::currentDateTimeUtc().addDays(-10);
    FixtureHttpServer::Reply reply = FixtureHttpServer::Reply::text("the newer installer");
    reply.lastModified = published;
    server.setReply("/installer", reply);

    // The file we have is newer than the server's: nothing comes, the file stays.
    writeFile(destination, "the installer we have");
    EXPECT_TRUE(download(url("/installer"), false, false, published.addDays(1)));
    EXPECT_EQ(contentsOf(destination), QByteArray("the installer we have"));
    ASSERT_EQ(server.requestsTo("/installer").size(), 1);
    EXPECT_FALSE(server.requestsTo("/installer")[0].headers.value("if-modified-since").isEmpty());

    // Asked into an empty place (as the replacement download does), unchanged means no file.
    QFile::remove(destination);
    EXPECT_FALSE(download(url("/installer"), false, false, published.addDays(1)));
    EXPECT_TRUE(leftNothing());

    // A server that ignores the condition but sends a file no newer than ours changes nothing either.
    FixtureHttpServer::Reply ignoring = FixtureHttpServer::Reply::text("the same installer again");
    ignoring.headers.append(qMakePair(QByteArray("Last-Modified"),
        QLocale::c().toString(published, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toLatin1()));
    server.setReply("/ignoring", ignoring);
    writeFile(destination, "the installer we have");
    EXPECT_TRUE(download(url("/ignoring"), false, false, published.addDays(1)));
    EXPECT_EQ(contentsOf(destination), QByteArray("the installer we have"));

    // Older than the server's: the newer one replaces it.
    writeFile(destination, "the installer we have");
    EXPECT_TRUE(download(url("/installer"), false, false, published.addDays(-1)));
    EXPECT_EQ(contentsOf(destination), QByteArray("the newer installer"));
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(DownloadTest, AStalledTransferTimesOut)
{
    manager.setTimeoutInterval(1);
    FixtureHttpServer::Reply stalled;
    stalled.body = patternedBytes(1000);
    stalled.stallAfter = 100;
    server.setReply("/stalled", stalled);
    FixtureHttpServer::Reply silent = FixtureHttpServer::Reply::text("late");
    silent.delayMs = 4000;
    server.setReply("/silent", silent);

    EXPECT_FALSE(download(url("/stalled")));
    EXPECT_TRUE(leftNothing());
    EXPECT_FALSE(download(url("/silent")));
    EXPECT_TRUE(leftNothing());
    EXPECT_TRUE(alerts.isEmpty());

    // When asked, the reason is in the question, and what came can be kept.
    answers = {Yes};
    EXPECT_TRUE(download(url("/stalled"), true));
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts[0].message.contains(QStringLiteral("The request timed out.")));
    EXPECT_EQ(contentsOf(destination), patternedBytes(1000).left(100));
}

TEST_F(DownloadTest, PersistentDownloadTriesFourTimesAndKeepsNoRejectedFile)
{
    std::atomic<int> requests{0};
    server.setHandler([&](const FixtureHttpServer::Request &request) -> std::optional<FixtureHttpServer::Reply> {
        if (request.path == "/winetrick" || request.path == "/gone")
            ++requests;
        return std::nullopt;
    });
    server.setReply("/winetrick", FixtureHttpServer::Reply::text("archive"));
    server.setReply("/gone", FixtureHttpServer::Reply::text("no such file", 404));

    struct Case
    {
        const char *path;
        int acceptedAttempt; // 0: never
        bool expected;
        int requests;
        int tests;
    };
    const Case cases[] = {
        {"/winetrick", 0, false, 4, 4},
        {"/winetrick", 2, true, 2, 2},
        {"/gone", 0, false, 4, 0},
    };
    for (const Case &c : cases) {
        requests = 0;
        int tests = 0;
        writeFile(destination, "left from before");
        const bool result = runDownload([&] {
            return manager.downloadFile(url(c.path), destination, false, 256, [&](const QString &path) {
                EXPECT_EQ(contentsOf(path), QByteArray("archive"));
                return ++tests == c.acceptedAttempt;
            });
        });
        EXPECT_EQ(result, c.expected) << c.path;
        EXPECT_EQ(requests.load(), c.requests) << c.path;
        EXPECT_EQ(tests, c.tests) << c.path;
        EXPECT_EQ(QFileInfo::exists(destination), c.expected) << c.path;
        EXPECT_FALSE(QFileInfo::exists(destination + QStringLiteral(".part")));
    }
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(DownloadTest, TerminateEndsTheTransferAndTheObjectIsReused)
{
    FixtureHttpServer::Reply endless;
    endless.body = patternedBytes(100000);
    endless.stallAfter = 1000;
    server.setReply("/engine", endless);

    const bool result = runDownload(
        [&] { return manager.downloadFile(QUrl(url("/engine")), destination, false, true, 256); },
        [&] {
            // Once bytes are flowing, the Cancel button's call, from the main thread.
            const bool flowing = processEventsUntil([&] { return receiver.lastValue.load() > 0; });
            manager.terminateDownload();
            return flowing;
        });
    EXPECT_FALSE(result);
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_TRUE(leftNothing());
    EXPECT_TRUE(manager.connectionDidFinishLoading());

    // Reused once its owner starts a new job.
    const QByteArray fresh = patternedBytes(5000).toBase64();
    server.setReply("/engine", FixtureHttpServer::Reply::text(fresh));
    receiver.clear();
    manager.clearTermination();
    EXPECT_TRUE(download(url("/engine"), true));
    EXPECT_EQ(contentsOf(destination), fresh);
    EXPECT_EQ(receiver.values().first(), 0);
    EXPECT_EQ(receiver.values().last(), 1000);
}

TEST_F(DownloadTest, TerminateBetweenDownloadsStopsTheNextOneUntilCleared)
{
    manager.terminateDownload();
    EXPECT_TRUE(manager.connectionDidFinishLoading());
    EXPECT_TRUE(manager.isSilence());
    EXPECT_FALSE(manager.promptingErrors());

    // A Cancel pressed just before a download starts stops it, plain or persistent.
    EXPECT_FALSE(download(url("/checksum.txt"), true));
    EXPECT_FALSE(runDownload([&] {
        return manager.downloadFile(url("/checksum.txt"), destination, false, 256, [](const QString &) { return true; });
    }));
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(leftNothing());
    EXPECT_TRUE(alerts.isEmpty());

    manager.clearTermination();
    EXPECT_TRUE(download(url("/checksum.txt"), true));
    EXPECT_TRUE(manager.promptingErrors());
    EXPECT_FALSE(manager.isSilence());
    EXPECT_EQ(contentsOf(destination), QByteArray("Marrowgate checksum fixture\n"));
}

TEST_F(DownloadTest, AFileAlreadyThereIsUsedReplacedOrMovedAsAnswered)
{
    const QByteArray served("Marrowgate checksum fixture\n");
    const QString use = QStringLiteral("There is already a file called \"Engine.tar.7z\" in the specified folder. Do you want to use it instead?");
    const QString invalidUse = QStringLiteral("The link seems to be invalid, but there is already a file called \"Engine.tar.7z\" "
                                              "in the specified folder. Do you want to use it instead?");
    struct Case
    {
        const char *name;
        QString address;
        bool prompting;
        QList<QRXAlertAnswer> answers;
        QStringList questions;
        bool expected;
        QByteArray contents; // empty: no file
        int requests;
    };
    const QString good = url("/checksum.txt");
    const QString noPath = server.baseUrl();
    const Case cases[] = {
        {"use it", good, true, {Yes}, {use}, true, "ours", 0},
        {"override it", good, true, {No, Yes}, {use, QStringLiteral("Do you want to override it?")}, true, served, 1},
        {"move it away", good, true, {No, No, Yes},
         {use, QStringLiteral("Do you want to override it?"), QStringLiteral("Move that file to a different folder and then press Ok.")}, true, served, 1},
        {"not asked", good, false, {}, {}, true, served, 1},
        {"invalid link, keep", noPath, true, {Yes}, {invalidUse}, true, "ours", 0},
        {"invalid link, not asked", noPath, false, {}, {}, true, "ours", 0},
    };
    // The user moves the file away when told to.
    onAlert = [&](const QRXAlertRequest &request) {
        if (request.message.startsWith(QStringLiteral("Move that file")))
            QFile::rename(destination, folder + QStringLiteral("/moved away"));
    };
    for (const Case &c : cases) {
        writeFile(destination, "ours");
        server.clearRequests();
        alerts.clear();
        answers = c.answers;
        EXPECT_EQ(download(c.address, c.prompting), c.expected) << c.name;
        QStringList questions;
        for (const auto &alert : alerts)
            questions.append(alert.message);
        EXPECT_EQ(questions, c.questions) << c.name;
        EXPECT_EQ(contentsOf(destination), c.contents) << c.name;
        EXPECT_EQ(server.requests().size(), c.requests) << c.name;
    }
}

TEST_F(DownloadTest, AnInvalidLinkWithoutAFileIsRefused)
{
    for (const QString &address : {QString(), QStringLiteral("http:///engine"), server.baseUrl()}) {
        alerts.clear();
        EXPECT_FALSE(download(address)) << address.toStdString();
        EXPECT_TRUE(alerts.isEmpty());

        answers = {Yes};
        EXPECT_FALSE(download(address, true));
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts[0].alertType, AlertTypeError);
        EXPECT_EQ(alerts[0].message, QStringLiteral("The download link of Engine.tar.7z seems to be invalid."));
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(DownloadTest, ADestinationThatCantBeWrittenFetchesNothing)
{
    writeFile(folder + QStringLiteral("/plain file"), "not a folder");
    destination = folder + QStringLiteral("/plain file/Engine.tar.7z");
    EXPECT_FALSE(download(url("/checksum.txt"), true));
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(DownloadTest, SilentDownloadsShowNothing)
{
    EXPECT_TRUE(download(url("/checksum.txt"), false, true));
    EXPECT_EQ(contentsOf(destination), QByteArray("Marrowgate checksum fixture\n"));
    EXPECT_TRUE(receiver.calls().isEmpty());

    // Without a window the download goes on alike.
    manager.setInstallerWindow(nullptr);
    EXPECT_EQ(manager.installerWindow(), nullptr);
    EXPECT_TRUE(download(url("/checksum.txt")));
    EXPECT_TRUE(receiver.calls().isEmpty());
}
