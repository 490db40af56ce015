#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// A real HTTP/1.1 server on 127.0.0.1 (or another address of this machine)
// and a free port, for tests: it serves the files of a fixture folder
// (streamed from disk, with their modification time as Last-Modified) and
// replies scripted per path, and keeps a log of every request it was sent.
//
// How a request names a file of the folder, so that a folder can stand for a
// service whose answers depend on the query (`api/download.php?id=3&type=Other`):
// - a path that names a file is answered with it, whatever the query;
// - a path that names a folder, asked with a query, is answered with the file
//   of that folder whose name is a query of its own (`id=3&type=Other`, `id=3`)
//   whose every field the request has with the same value; of several, the
//   one naming the most fields (`brief=true&id=3` ahead of `id=3`). Fields the
//   request has beyond those (a random number against caches) don't matter.
// - anything else is 404.
class FixtureHttpServer
{
public:
    struct Request
    {
        QByteArray method;
        QByteArray path;   // without the query
        QByteArray query;  // after "?", undecoded
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    // Holds back the replies that name it until the test opens it, so that
    // a test sees what the program does while an answer is outstanding
    // however slow the machine is, and whether it asked without waiting.
    // A reply held longer than kLongestHoldMs goes anyway, so a program
    // that waits for it on its main thread fails its test instead of
    // hanging it.
    class Gate
    {
    public:
        static constexpr int kLongestHoldMs = 30000;
        void open();
        // Replies waiting at the gate now, and replies that went through it.
        int held() const;
        int passed() const;

    private:
        friend class FixtureHttpServer;
        void pass(const std::atomic<bool> &stopping);
        mutable std::mutex m_mutex;
        std::condition_variable m_opened;
        bool m_open = false;
        int m_held = 0;
        int m_passed = 0;
    };

    struct Reply
    {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/octet-stream";
        QList<QPair<QByteArray, QByteArray>> headers;
        int delayMs = 0;            // wait this long before answering
        qsizetype truncateAfter = -1; // announce the whole body, send only this many bytes, then close
        // The body is this file, read from disk as it is sent, when `body` is empty.
        QString bodyFile;
        // Without a Content-Length the body ends when the connection closes.
        bool announceLength = true;
        // After this many body bytes, send nothing for stallMs (-1: until the
        // client hangs up or the server stops), then the rest.
        qsizetype stallAfter = -1;
        int stallMs = -1;
        // Sent as Last-Modified when valid; a request whose If-Modified-Since
        // is not older gets 304 without a body.
        QDateTime lastModified;
        // Sent only once this gate opens, when set.
        std::shared_ptr<Gate> gate;

        static Reply text(const QByteArray &body, int status = 200);
        static Reply redirect(const QByteArray &location, int status = 302);
    };

    using Handler = std::function<std::optional<Reply>(const Request &)>;

    explicit FixtureHttpServer(const QString &fixtureFolder = {});
    ~FixtureHttpServer();
    FixtureHttpServer(const FixtureHttpServer &) = delete;
    FixtureHttpServer &operator=(const FixtureHttpServer &) = delete;

    // On a free port, or on the given one; on 127.0.0.1 unless another IPv4
    // address of this machine is given.
    bool start(quint16 port = 0, const QString &host = QStringLiteral("127.0.0.1"));
    // An IPv4 address of this machine outside 127.0.0.0/8, where a server is
    // reached as from elsewhere; empty when the machine has none.
    static QString nonLoopbackAddress();
    void stop();

    quint16 port() const { return m_port; }
    QString baseUrl() const;
    QString urlFor(const QString &path) const;

    // Replies for an exact path, ahead of the fixture files.
    void setReply(const QByteArray &path, const Reply &reply);
    // Asked first for every request; nothing means "go on as usual".
    void setHandler(Handler handler);

    // The catalogue service's login: a form post to kLoginPath whose "user"
    // and "password" fields name an added account is answered
    // {"success":true}; any other is refused with kLoginRefusal as its
    // "error". Scripted replies for the path come first.
    static constexpr const char *kLoginPath = "/api/userAuth1.0.php";
    static constexpr const char *kLoginRefusal = "Wrong user name or password.";
    void addForumAccount(const QString &user, const QString &password);

    QList<Request> requests() const;
    // The requests made to one path, in order.
    QList<Request> requestsTo(const QByteArray &path) const;
    // The fields of a form-encoded text (a body or a query), decoded.
    static QMap<QString, QString> formFields(const QByteArray &encoded);
    void clearRequests();
    // The file of `folder` that answers a request with this query (see
    // above); empty when none does.
    static QString fileForQuery(const QString &folder, const QByteArray &query);

private:
    void acceptLoop();
    void serve(int socket);
    Reply replyFor(const Request &request);
    Reply fileReply(const QByteArray &requestPath, const QByteArray &query) const;

    void sendReply(int socket, const Request &request, const Reply &reply);
    Reply loginReply(const Request &request) const;

    QString m_folder;
    QString m_host = QStringLiteral("127.0.0.1");
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptThread;

    mutable std::mutex m_mutex;
    std::vector<std::thread> m_connections;
    QMap<QByteArray, Reply> m_replies;
    Handler m_handler;
    QMap<QString, QString> m_forumAccounts;
    QList<Request> m_requests;
};
