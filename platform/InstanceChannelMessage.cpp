#include "platform/InstanceChannelMessage.h"

#include <QDataStream>
#include <QIODevice>
#include <QtEndian>

namespace {

constexpr quint32 kNullString = 0xffffffff;

} // namespace

QByteArray InstanceChannelMessage::encode(const QStringList &arguments)
{
    QByteArray message;
    QDataStream stream(&message, QIODevice::WriteOnly);
    stream << arguments;
    return message;
}

InstanceChannelMessage::Result InstanceChannelMessage::decode(QByteArrayView bytes)
{
    // Every string takes at least its four-byte length: a count the largest
    // message can't hold is refused before anything is made for it.
    const auto wordAt = [&](qsizetype at) { return qFromBigEndian<quint32>(bytes.data() + at); };
    Result result;
    if (bytes.size() < 4)
        return result;
    const quint32 count = wordAt(0);
    if (count > quint32((kMaximumSize - 4) / 4)) {
        result.reading = Reading::Malformed;
        return result;
    }
    QStringList arguments;
    qsizetype at = 4;
    for (quint32 i = 0; i < count; ++i) {
        if (bytes.size() - at < 4)
            return result;
        const quint32 length = wordAt(at);
        at += 4;
        if (length == kNullString) {
            arguments.append(QString());
            continue;
        }
        if (length % 2 != 0 || qint64(length) > qint64(kMaximumSize) - at) {
            result.reading = Reading::Malformed;
            return result;
        }
        if (bytes.size() - at < qsizetype(length))
            return result;
        // An empty string stays one, as QDataStream reads it: not a null one.
        QString text(QLatin1String(""));
        if (length > 0) {
            text.resize(qsizetype(length / 2));
            qFromBigEndian<char16_t>(bytes.data() + at, qsizetype(length / 2), text.data());
        }
        arguments.append(text);
        at += length;
    }
    result.reading = Reading::Complete;
    result.arguments = std::move(arguments);
    result.size = at;
    return result;
}
