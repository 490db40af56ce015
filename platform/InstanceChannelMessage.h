#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

// What one start of the program hands the running instance: its arguments as
// QDataStream writes a string list (a count, then each string's byte length
// and UTF-16 text, big-endian). Read back without trusting the counts further
// than the message's bytes can reach: anyone who can reach the channel
// writes these.
class InstanceChannelMessage
{
public:
    enum class Reading {
        Complete,
        Incomplete, // more of it may still come
        Malformed,  // no more bytes can make it a message
    };

    struct Result
    {
        Reading reading = Reading::Incomplete;
        QStringList arguments;
        qsizetype size = 0; // the bytes a complete message took
    };

    // Bounds what one start may send: a few paths and links.
    static constexpr qsizetype kMaximumSize = 64 * 1024;

    static QByteArray encode(const QStringList &arguments);
    static Result decode(QByteArrayView bytes);
};
