// Writes the seed corpus of instance-channel-message-fuzzer into the folder
// given: messages such as later starts send, written as they write them.

#include "platform/InstanceChannelMessage.h"

#include <QDir>
#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const QList<QPair<QString, QByteArray>> seeds = {
        {QStringLiteral("nothing"), InstanceChannelMessage::encode({})},
        {QStringLiteral("link"), InstanceChannelMessage::encode({QStringLiteral("mgid://4242")})},
        {QStringLiteral("documents"),
         InstanceChannelMessage::encode({QStringLiteral("/home/ada/Downloads/Some Game.wsi2"),
                                         QStringLiteral("/home/ada/Spiel – ✓ 🎮.wsi"), QStringLiteral("mgid://5")})},
        {QStringLiteral("null-and-empty"), InstanceChannelMessage::encode({QString(), QStringLiteral("")})},
        {QStringLiteral("count-beyond-bytes"), QByteArray::fromHex("7fffffff000000020061")},
    };
    for (const auto &[name, bytes] : seeds) {
        QFile file(folder.filePath(name));
        if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "couldn't write the seed %s\n", qPrintable(name));
            return 1;
        }
    }
    return 0;
}
