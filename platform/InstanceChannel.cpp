#include "platform/InstanceChannel.h"
#include "platform/PlatformLog.h"

#include "platform/AppInfo.h"
#include "platform/InstanceChannelMessage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMetaObject>

#include <cerrno>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder of the user's own that holds the channel when the session gives
// no runtime folder. The shared temporary folder's names are anyone's to take
// first: the folder is taken only while it is this user's alone.
QString privateChannelFolder()
{
    const QString path = QDir::tempPath() + QLatin1Char('/') + AppInfo::bundleIdentifier() + QLatin1Char('-')
                         + QString::number(::geteuid());
    const QByteArray nativePath = QFile::encodeName(path);
    if (::mkdir(nativePath.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat info{};
    if (::lstat(nativePath.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        qCWarning(platformLog, "The single-instance channel's folder %s isn't this user's own: later starts open windows of their own.",
                 nativePath.constData());
        return {};
    }
    if ((info.st_mode & 077) != 0 && ::chmod(nativePath.constData(), 0700) != 0)
        return {};
    return path;
}

// Only this user's starts are heard, however the socket was reached.
bool peerIsThisUser(qintptr descriptor)
{
#ifdef SO_PEERCRED
    struct ucred credentials{};
    socklen_t length = sizeof credentials;
    return ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0
           && credentials.uid == ::geteuid();
#else
    uid_t user = 0;
    gid_t group = 0;
    return ::getpeereid(int(descriptor), &user, &group) == 0 && user == ::geteuid();
#endif
}

} // namespace

InstanceChannel::InstanceChannel(QObject *parent)
    : QObject(parent)
{
}

InstanceChannel::~InstanceChannel()
{
    close();
}

QString InstanceChannel::channelName()
{
    // The user's runtime folder is private to the user and to the session.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString folder = !runtime.isEmpty() && QFileInfo(runtime).isDir() ? runtime : privateChannelFolder();
    if (folder.isEmpty())
        return {};
    return folder + QLatin1Char('/') + AppInfo::bundleIdentifier() + QStringLiteral(".socket");
}

bool InstanceChannel::sendToRunningInstance(const QStringList &arguments, int timeoutMs)
{
    const QString name = channelName();
    if (name.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(InstanceChannelMessage::encode(arguments));
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // The running instance answers once it has taken the message.
    return socket.waitForReadyRead(timeoutMs) && socket.readAll() == "ok";
}

bool InstanceChannel::listen(std::function<void(const QStringList &)> handler)
{
    close();
    const QString name = channelName();
    if (name.isEmpty())
        return false;
    m_handler = std::move(handler);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name)) {
        // A channel left behind by an instance that ended without closing it.
        QLocalServer::removeServer(name);
        if (!m_server->listen(name)) {
            delete m_server;
            m_server = nullptr;
            return false;
        }
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            if (!peerIsThisUser(socket->socketDescriptor())) {
                qCWarning(platformLog, "The single-instance channel refused a connection from another user.");
                socket->abort();
                socket->deleteLater();
                continue;
            }
            connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                const QByteArray message = socket->peek(InstanceChannelMessage::kMaximumSize + 1);
                const InstanceChannelMessage::Result result = InstanceChannelMessage::decode(message);
                if (message.size() > InstanceChannelMessage::kMaximumSize
                    || result.reading == InstanceChannelMessage::Reading::Malformed) {
                    qCWarning(platformLog, "The single-instance channel refused a message that isn't a start's arguments.");
                    socket->abort();
                    return;
                }
                if (result.reading == InstanceChannelMessage::Reading::Incomplete)
                    return; // wait for the rest
                socket->read(message.size());
                socket->write("ok");
                socket->flush();
                // Handled once this read handler has returned: a document may
                // run an installation that waits in an event loop of its own,
                // and the socket may be deleted meanwhile.
                QMetaObject::invokeMethod(
                    this,
                    [this, arguments = result.arguments] {
                        if (m_handler)
                            m_handler(arguments);
                    },
                    Qt::QueuedConnection);
            });
        }
    });
    return true;
}
void InstanceChannel::close()
{
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
}

bool InstanceChannel::isListening() const
{
    return m_server && m_server->isListening();
}
