#include "platform/NSImageBase64.h"

#include "platform/QRXTask.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

QString NSImageBase64::base64EncodedStringOptimizingImage(const QImage &image, bool optimize)
{
    if (image.isNull())
        return {};
    // A private folder per call: two threads never share one temporary file,
    // and nothing is left behind.
    QTemporaryDir folder;
    if (!folder.isValid())
        return {};
    const QString path = folder.filePath(QStringLiteral("mgTempImageInput.png"));
    if (!image.save(path, "PNG"))
        return {};
    if (optimize) {
        const QString optipng = QStandardPaths::findExecutable(QStringLiteral("optipng"));
        if (!optipng.isEmpty())
            QRXTask::runCommand({optipng, QStringLiteral("-quiet"), QStringLiteral("-o1"), path}, folder.path());
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll().toBase64());
}
