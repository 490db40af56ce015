#include "platform/AtomicFile.h"

#include "platform/Localization.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>

#include <algorithm>

namespace {

// A large file is written in pieces, and the disk is set to work on each
// piece as soon as it is in the page cache: the flush before the rename then
// waits only for the last pieces, not for the whole file.
bool writeStartingWriteback(QSaveFile &file, const QByteArray &data)
{
    constexpr qsizetype kPiece = 4 * 1024 * 1024;
    for (qsizetype at = 0; at < data.size(); at += kPiece) {
        const qsizetype size = std::min(kPiece, data.size() - at);
        if (file.write(data.constData() + at, size) != size)
            return false;
#if defined(SYNC_FILE_RANGE_WRITE)
        // Only a start: a failure shows in the flush that follows.
        if (data.size() > kPiece && file.handle() >= 0)
            ::sync_file_range(file.handle(), at, size, SYNC_FILE_RANGE_WRITE);
#endif
    }
    return true;
}

} // namespace

Result<void> AtomicFile::writeData(const QString &path, const QByteArray &data)
{
    auto fail = [&](const QString &reason) {
        return Failure(MGLocalized("Couldn't write \"%1\": %2").arg(path, reason));
    };

    const QFileInfo info(path);
    if (!QDir(info.absolutePath()).exists())
        return fail(MGLocalized("the folder doesn't exist"));

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    // A small text sits in the device's buffer until it is flushed, and the
    // commit doesn't count a failed flush: flushed here, a full disk is seen
    // before the rename.
    if (!writeStartingWriteback(file, data) || !file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return fail(reason);
    }
    if (!file.commit())
        return fail(file.errorString());
    return {};
}

Result<void> AtomicFile::writeText(const QString &path, const QString &text)
{
    return writeData(path, text.toUtf8());
}

Result<void> AtomicFile::writeAsciiText(const QString &path, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return Failure(MGLocalized("Couldn't write \"%1\": the text holds characters beyond ASCII").arg(path));
    }
    return writeData(path, text.toLatin1());
}
