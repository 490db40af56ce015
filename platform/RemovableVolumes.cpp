#include "platform/RemovableVolumes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>

namespace {

struct Source
{
    QMutex lock;
    QString mountTableFile;
    QStringList mediaRoots;
};

Source &source()
{
    static Source shared;
    return shared;
}

const QString kSystemMountTable = QStringLiteral("/proc/self/mounts");
const QStringList kSystemMediaRoots = {QStringLiteral("/media/"), QStringLiteral("/run/media/")};

// The kernel writes blanks, tabs, newlines and backslashes of a field as
// three octal digits after a backslash.
QString unescapedField(const QString &field)
{
    QByteArray bytes;
    const QByteArray raw = field.toUtf8();
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw.at(i) == '\\' && i + 3 < raw.size()) {
            bool ok = false;
            const int value = raw.mid(i + 1, 3).toInt(&ok, 8);
            if (ok && value > 0 && value < 256) {
                bytes.append(char(value));
                i += 3;
                continue;
            }
        }
        bytes.append(raw.at(i));
    }
    return QString::fromUtf8(bytes);
}

QString withSlash(const QString &path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

}

QStringList RemovableVolumes::volumesInMountTable(const QString &mountTable, const QStringList &mediaRoots)
{
    struct Mount
    {
        QString device;
        QString point;
    };
    QList<Mount> mounts;
    QString rootDevice;
    for (const QString &line : mountTable.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fields.size() < 2)
            continue;
        const Mount mount{unescapedField(fields[0]), unescapedField(fields[1])};
        // The last mount on "/" is the one in effect.
        if (QDir::cleanPath(mount.point) == QLatin1String("/"))
            rootDevice = mount.device;
        mounts.append(mount);
    }

    QStringList volumes;
    for (const Mount &mount : mounts) {
        const QString point = QDir::cleanPath(mount.point);
        const bool underMedia = std::any_of(mediaRoots.cbegin(), mediaRoots.cend(), [&](const QString &root) {
            const QString cleanRoot = withSlash(QDir::cleanPath(root));
            return point.startsWith(cleanRoot) && point.size() > cleanRoot.size();
        });
        if (!underMedia)
            continue;
        // The startup disk seen again through a bind mount or a link is no
        // removable medium, and searching it would search everything.
        if (!rootDevice.isEmpty() && mount.device == rootDevice)
            continue;
        const QFileInfo info(point);
        if (!info.isDir() || info.canonicalFilePath() == QLatin1String("/"))
            continue;
        const QString volume = withSlash(point);
        if (!volumes.contains(volume))
            volumes.append(volume);
    }
    return volumes;
}

QStringList RemovableVolumes::mountedVolumes()
{
    QString tableFile;
    QStringList roots;
    {
        Source &shared = source();
        QMutexLocker locker(&shared.lock);
        tableFile = shared.mountTableFile.isEmpty() ? kSystemMountTable : shared.mountTableFile;
        roots = shared.mediaRoots.isEmpty() ? kSystemMediaRoots : shared.mediaRoots;
    }
    QFile file(tableFile);
    // The kernel's table reports no size: read to the end.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return volumesInMountTable(QString::fromUtf8(file.readAll()), roots);
}

void RemovableVolumes::setMountTableSource(const QString &mountTableFile, const QStringList &mediaRoots)
{
    Source &shared = source();
    QMutexLocker locker(&shared.lock);
    shared.mountTableFile = mountTableFile;
    shared.mediaRoots = mediaRoots;
}
