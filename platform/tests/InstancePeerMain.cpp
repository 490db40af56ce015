// A later start of the program as the single-instance channel sees it, for
// the channel's tests:
//   instance-peer send <argument>...   hands the arguments over as a start does
//   instance-peer raw <hex bytes>      writes the bytes as they are
// It prints what the running instance answered and exits 0 when that was
// "ok", 1 when the instance closed the connection without it, 2 when nothing
// listened and 3 when the instance kept the connection without answering.

#include "platform/InstanceChannel.h"

#include <QCoreApplication>
#include <QLocalSocket>

#include <cstdio>
#include <cstring>

namespace {

constexpr int kPatienceMs = 30000;

int writeRaw(const QByteArray &message)
{
    QLocalSocket socket;
    socket.connectToServer(InstanceChannel::channelName());
    if (!socket.waitForConnected(kPatienceMs))
        return 2;
    socket.write(message);
    socket.waitForBytesWritten(kPatienceMs);
    QByteArray reply;
    while (reply.size() < 2 && socket.waitForReadyRead(kPatienceMs))
        reply += socket.readAll();
    reply += socket.readAll();
    std::fwrite(reply.constData(), 1, size_t(reply.size()), stdout);
    if (reply == "ok")
        return 0;
    return socket.state() == QLocalSocket::ConnectedState ? 3 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.value(0) == QLatin1String("send"))
        return InstanceChannel::sendToRunningInstance(arguments.mid(1), kPatienceMs) ? 0 : 1;
    if (arguments.value(0) == QLatin1String("raw") && arguments.size() == 2)
        return writeRaw(QByteArray::fromHex(arguments.at(1).toLatin1()));
    std::fprintf(stderr, "usage: %s send <argument>... | raw <hex bytes>\n", argv[0]);
    return 64;
}
