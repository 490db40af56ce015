#pragma once

#include "platform/Result.h"

#include <QByteArray>
#include <QString>

// Whole-file writes that never leave a half-written file behind: the data goes
// into a file beside the target, which then replaces it in one rename.
class AtomicFile
{
public:
    static Result<void> writeData(const QString &path, const QByteArray &data);
    static Result<void> writeText(const QString &path, const QString &text);
    // For the text files the wrapper tool reads as ASCII: a text with any
    // character beyond 7 bits is not written at all.
    static Result<void> writeAsciiText(const QString &path, const QString &text);
};
