#include "platform/InstanceChannel.h"

#include "platform/AppInfo.h"

#include <QDataStream>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMetaObject>

#include <unistd.h>

namespace {

// Bounds what one connection may send: a few paths and links.
constexpr qint64 kMaximumMessageSize = 64 * 1024;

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
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime + QLatin1Char('/') + AppInfo::bundleIdentifier() + QStringLiteral(".socket");
    return AppInfo::bundleIdentifier() + QStringLiteral("-") + QString::number(getuid());
}

bool InstanceChannel::sendToRunningInstance(const QStringList &arguments, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(channelName());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QByteArray message;
    QDataStream stream(&message, QIODevice::WriteOnly);
    stream << arguments;
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // The running instance answers once it has taken the message.
    return socket.waitForReadyRead(timeoutMs) && socket.readAll() == "ok";
}

bool InstanceChannel::listen(std::function<void(const QStringList &)> handler)
{
    close();
    m_handler = std::move(handler);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(channelName())) {
        // A channel left behind by an instance that ended without closing it.
        QLocalServer::removeServer(channelName());
        if (!m_server->listen(channelName())) {
            delete m_server;
            m_server = nullptr;
            return false;
        }
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                const QByteArray message = socket->peek(kMaximumMessageSize + 1);
                if (message.size() > kMaximumMessageSize) {
                    socket->abort();
                    return;
                }
                QDataStream stream(message);
                QStringList arguments;
                stream.startTransaction();
                stream >> arguments;
                if (!stream.commitTransaction())
                    return; // wait for the rest
                socket->read(message.size());
                socket->write("ok");
                socket->flush();
                // Handled once this read handler has returned: a document may
                // run an installation that waits in an event loop of its own,
                // and the socket may be deleted meanwhile.
                QMetaObject::invokeMethod(
                    this,
                    [this, arguments] {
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
