#include "platform/AtomicFile.h"

#include "platform/Localization.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

bool AtomicFile::writeData(const QString &path, const QByteArray &data, QString *error)
{
    auto fail = [&](const QString &reason) {
        if (error)
            *error = MGLocalized("Couldn't write \"%1\": %2").arg(path, reason);
        return false;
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
    if (file.write(data) != data.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return fail(reason);
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

bool AtomicFile::writeText(const QString &path, const QString &text, QString *error)
{
    return writeData(path, text.toUtf8(), error);
}

bool AtomicFile::writeAsciiText(const QString &path, const QString &text, QString *error)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            if (error)
                *error = MGLocalized("Couldn't write \"%1\": the text holds characters beyond ASCII").arg(path);
            return false;
        }
    }
    return writeData(path, text.toLatin1(), error);
}
