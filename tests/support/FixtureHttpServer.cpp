#include "tests/support/FixtureHttpServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QThread>
#include <QTimeZone>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace {

const char *reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 304: return "Not Modified";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

bool sendAll(int socket, const QByteArray &bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(socket, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

const char kHttpDateFormat[] = "ddd, dd MMM yyyy hh:mm:ss 'GMT'";

QByteArray httpDate(const QDateTime &moment)
{
    return QLocale::c().toString(moment.toUTC(), QString::fromLatin1(kHttpDateFormat)).toLatin1();
}

QDateTime parseHttpDate(const QByteArray &text)
{
    QDateTime moment = QLocale::c().toDateTime(QString::fromLatin1(text), QString::fromLatin1(kHttpDateFormat));
    moment.setTimeZone(QTimeZone::utc());
    return moment;
}

// Whether the client has hung up; waits up to `waitMs` for a sign of it.
bool clientHungUp(int socket, int waitMs)
{
    pollfd descriptor{socket, POLLIN, 0};
    if (::poll(&descriptor, 1, waitMs) <= 0)
        return false;
    char byte;
    return ::recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
}

// Reads until the headers and the announced body are in; false on a closed or broken connection.
bool readRequest(int socket, FixtureHttpServer::Request &request, const std::atomic<bool> &stopping)
{
    QByteArray buffer;
    qsizetype headerEnd = -1;
    qsizetype contentLength = 0;
    char chunk[16384];
    while (!stopping) {
        if (headerEnd >= 0 && buffer.size() >= headerEnd + 4 + contentLength)
            break;
        pollfd descriptor{socket, POLLIN, 0};
        if (::poll(&descriptor, 1, 100) <= 0)
            continue;
        const ssize_t n = ::recv(socket, chunk, sizeof chunk, 0);
        if (n <= 0)
            return false;
        buffer.append(chunk, n);
        if (headerEnd < 0 && (headerEnd = buffer.indexOf("\r\n\r\n")) >= 0) {
            const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            if (first.size() < 2)
                return false;
            request.method = first[0];
            const QByteArray target = first[1];
            const qsizetype question = target.indexOf('?');
            request.path = question < 0 ? target : target.left(question);
            request.query = question < 0 ? QByteArray() : target.mid(question + 1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0)
                    request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
            }
            contentLength = request.headers.value("content-length", "0").toLongLong();
        }
    }
    if (headerEnd < 0)
        return false;
    request.body = buffer.mid(headerEnd + 4, contentLength);
    return true;
}

}

FixtureHttpServer::Reply FixtureHttpServer::Reply::text(const QByteArray &body, int status)
{
    Reply reply;
    reply.status = status;
    reply.body = body;
    reply.contentType = "text/plain; charset=utf-8";
    return reply;
}

FixtureHttpServer::Reply FixtureHttpServer::Reply::redirect(const QByteArray &location, int status)
{
    Reply reply;
    reply.status = status;
    reply.headers.append(qMakePair(QByteArray("Location"), location));
    return reply;
}

FixtureHttpServer::FixtureHttpServer(const QString &fixtureFolder)
    : m_folder(fixtureFolder)
{
}

FixtureHttpServer::~FixtureHttpServer()
{
    stop();
}

QString FixtureHttpServer::nonLoopbackAddress()
{
    ifaddrs *interfaces = nullptr;
    if (::getifaddrs(&interfaces) != 0)
        return {};
    QString found;
    for (const ifaddrs *entry = interfaces; entry && found.isEmpty(); entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        const in_addr address = reinterpret_cast<const sockaddr_in *>(entry->ifa_addr)->sin_addr;
        if ((ntohl(address.s_addr) >> 24) == 127)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        if (::inet_ntop(AF_INET, &address, text, sizeof text))
            found = QString::fromLatin1(text);
    }
    ::freeifaddrs(interfaces);
    return found;
}

bool FixtureHttpServer::start(quint16 port, const QString &host)
{
    in_addr bound{};
    if (::inet_pton(AF_INET, host.toLatin1().constData(), &bound) != 1)
        return false;
    m_host = host;
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    if (m_listener < 0)
        return false;
    const int yes = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr = bound;
    address.sin_port = htons(port);
    if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(m_listener, 64) != 0) {
        ::close(m_listener);
        m_listener = -1;
        return false;
    }
    socklen_t length = sizeof address;
    ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_stopping = false;
    m_acceptThread = std::thread([this] { acceptLoop(); });
    return true;
}

void FixtureHttpServer::stop()
{
    if (m_listener < 0)
        return;
    m_stopping = true;
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    ::close(m_listener);
    m_listener = -1;
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(m_mutex);
        connections.swap(m_connections);
    }
    for (std::thread &connection : connections)
        connection.join();
}

QString FixtureHttpServer::baseUrl() const
{
    return QStringLiteral("http://%1:%2").arg(m_host).arg(m_port);
}

QString FixtureHttpServer::urlFor(const QString &path) const
{
    return baseUrl() + (path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path);
}

void FixtureHttpServer::setReply(const QByteArray &path, const Reply &reply)
{
    std::lock_guard lock(m_mutex);
    m_replies.insert(path, reply);
}

void FixtureHttpServer::setHandler(Handler handler)
{
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
}

QList<FixtureHttpServer::Request> FixtureHttpServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

QList<FixtureHttpServer::Request> FixtureHttpServer::requestsTo(const QByteArray &path) const
{
    QList<Request> matching;
    for (const Request &request : requests())
        if (request.path == path)
            matching.append(request);
    return matching;
}

QMap<QString, QString> FixtureHttpServer::formFields(const QByteArray &encoded)
{
    QMap<QString, QString> fields;
    for (const QByteArray &pair : encoded.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype equals = pair.indexOf('=');
        QByteArray key = equals < 0 ? pair : pair.left(equals);
        QByteArray value = equals < 0 ? QByteArray() : pair.mid(equals + 1);
        key.replace('+', ' ');
        value.replace('+', ' ');
        fields.insert(QString::fromUtf8(QByteArray::fromPercentEncoding(key)), QString::fromUtf8(QByteArray::fromPercentEncoding(value)));
    }
    return fields;
}

void FixtureHttpServer::clearRequests()
{
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

void FixtureHttpServer::acceptLoop()
{
    while (!m_stopping) {
        pollfd descriptor{m_listener, POLLIN, 0};
        if (::poll(&descriptor, 1, 50) <= 0)
            continue;
        const int socket = ::accept(m_listener, nullptr, nullptr);
        if (socket < 0)
            continue;
        std::lock_guard lock(m_mutex);
        m_connections.emplace_back([this, socket] { serve(socket); });
    }
}

FixtureHttpServer::Reply FixtureHttpServer::replyFor(const Request &request)
{
    Handler handler;
    std::optional<Reply> scripted;
    {
        std::lock_guard lock(m_mutex);
        m_requests.append(request);
        handler = m_handler;
        if (auto it = m_replies.constFind(request.path); it != m_replies.cend())
            scripted = *it;
    }
    if (handler) {
        if (auto custom = handler(request))
            return *custom;
    }
    if (scripted)
        return *scripted;
    if (request.path == kLoginPath)
        return loginReply(request);
    return fileReply(request.path, request.query);
}

void FixtureHttpServer::addForumAccount(const QString &user, const QString &password)
{
    std::lock_guard lock(m_mutex);
    m_forumAccounts.insert(user, password);
}

FixtureHttpServer::Reply FixtureHttpServer::loginReply(const Request &request) const
{
    const QMap<QString, QString> fields = formFields(request.body);
    bool accepted = false;
    if (request.method == "POST" && fields.contains(QStringLiteral("user"))) {
        std::lock_guard lock(m_mutex);
        const auto account = m_forumAccounts.constFind(fields.value(QStringLiteral("user")));
        accepted = account != m_forumAccounts.cend() && fields.contains(QStringLiteral("password"))
            && *account == fields.value(QStringLiteral("password"));
    }
    Reply reply = Reply::text(accepted ? QByteArray(R"({"success":true})")
                                       : QByteArray(R"({"success":false,"error":")") + kLoginRefusal + "\"}");
    reply.contentType = "application/json";
    return reply;
}

QString FixtureHttpServer::fileForQuery(const QString &folder, const QByteArray &query)
{
    const QMap<QString, QString> asked = formFields(query);
    QString best;
    qsizetype bestFields = 0;
    // Name order, so that of two names as specific the first one wins.
    for (const QString &name : QDir(folder).entryList(QDir::Files, QDir::Name)) {
        const QMap<QString, QString> named = formFields(name.toUtf8());
        const bool allAsked = std::all_of(named.keyValueBegin(), named.keyValueEnd(), [&](const auto &field) {
            return asked.contains(field.first) && asked.value(field.first) == field.second;
        });
        if (!named.isEmpty() && name.contains(QLatin1Char('=')) && allAsked && named.size() > bestFields) {
            best = name;
            bestFields = named.size();
        }
    }
    return best.isEmpty() ? QString() : folder + QLatin1Char('/') + best;
}

FixtureHttpServer::Reply FixtureHttpServer::fileReply(const QByteArray &requestPath, const QByteArray &query) const
{
    if (!m_folder.isEmpty()) {
        const QString root = QDir::cleanPath(m_folder);
        const QString relative = QString::fromUtf8(QByteArray::fromPercentEncoding(requestPath));
        QString path = QDir::cleanPath(root + QLatin1Char('/') + relative);
        // cleanPath resolves "..": whatever stays under the folder is served, nothing else.
        if (path.startsWith(root + QLatin1Char('/')) && QFileInfo(path).isDir() && !query.isEmpty())
            path = fileForQuery(path, query);
        QFile file(path);
        const QFileInfo info(path);
        if (path.startsWith(root + QLatin1Char('/')) && info.isFile() && file.open(QIODevice::ReadOnly)) {
            Reply reply;
            reply.bodyFile = path;
            reply.lastModified = info.lastModified();
            return reply;
        }
    }
    return Reply::text("not found", 404);
}

void FixtureHttpServer::Gate::open()
{
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
    }
    m_opened.notify_all();
}

int FixtureHttpServer::Gate::held() const
{
    std::lock_guard lock(m_mutex);
    return m_held;
}

int FixtureHttpServer::Gate::passed() const
{
    std::lock_guard lock(m_mutex);
    return m_passed;
}

void FixtureHttpServer::Gate::pass(const std::atomic<bool> &stopping)
{
    std::unique_lock lock(m_mutex);
    ++m_held;
    // Woken now and then to see whether the server is stopping.
    for (int waited = 0; !m_open && !stopping && waited < kLongestHoldMs; waited += 50)
        m_opened.wait_for(lock, std::chrono::milliseconds(50));
    --m_held;
    ++m_passed;
}

void FixtureHttpServer::serve(int socket)
{
    Request request;
    if (readRequest(socket, request, m_stopping)) {
        const Reply reply = replyFor(request);
        if (reply.gate)
            reply.gate->pass(m_stopping);
        for (int waited = 0; waited < reply.delayMs && !m_stopping; waited += 10)
            QThread::msleep(10);
        if (!m_stopping)
            sendReply(socket, request, reply);
    }
    ::shutdown(socket, SHUT_RDWR);
    ::close(socket);
}

void FixtureHttpServer::sendReply(int socket, const Request &request, const Reply &reply)
{
    const QByteArray since = request.headers.value("if-modified-since");
    if (reply.lastModified.isValid() && !since.isEmpty()) {
        const QDateTime sinceMoment = parseHttpDate(since);
        if (sinceMoment.isValid() && reply.lastModified.toSecsSinceEpoch() <= sinceMoment.toSecsSinceEpoch()) {
            sendAll(socket, "HTTP/1.1 304 Not Modified\r\nConnection: close\r\n\r\n");
            return;
        }
    }

    QFile file;
    const bool fromFile = reply.body.isEmpty() && !reply.bodyFile.isEmpty();
    if (fromFile) {
        file.setFileName(reply.bodyFile);
        if (!file.open(QIODevice::ReadOnly)) {
            sendAll(socket, "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return;
        }
    }
    const qint64 size = fromFile ? file.size() : reply.body.size();

    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    head += "Content-Type: " + reply.contentType + "\r\n";
    if (reply.announceLength)
        head += "Content-Length: " + QByteArray::number(size) + "\r\n";
    if (reply.lastModified.isValid())
        head += "Last-Modified: " + httpDate(reply.lastModified) + "\r\n";
    head += "Connection: close\r\n";
    for (const auto &[name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    head += "\r\n";
    if (!sendAll(socket, head) || request.method == "HEAD")
        return;

    const qint64 end = reply.truncateAfter >= 0 ? std::min<qint64>(reply.truncateAfter, size) : size;
    const qint64 stallAt = reply.stallAfter >= 0 ? std::min<qint64>(reply.stallAfter, end) : -1;
    constexpr qint64 kPiece = 256 * 1024;
    QByteArray piece;
    for (qint64 offset = 0; offset < end && !m_stopping;) {
        if (offset == stallAt) {
            for (int waited = 0; reply.stallMs < 0 || waited < reply.stallMs; waited += 10)
                if (m_stopping || clientHungUp(socket, 10))
                    return;
        }
        qint64 length = std::min(kPiece, end - offset);
        if (stallAt > offset)
            length = std::min(length, stallAt - offset);
        if (fromFile) {
            piece = file.read(length);
            if (piece.size() != length)
                return;
        } else {
            piece = QByteArray::fromRawData(reply.body.constData() + offset, static_cast<qsizetype>(length));
        }
        if (!sendAll(socket, piece))
            return;
        offset += length;
    }
}
