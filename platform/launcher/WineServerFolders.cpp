#include "platform/launcher/WineServerFolders.h"

#include "platform/Localization.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder of this user's own, not a link to one.
bool isOwnFolder(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid();
}

// The server holds a lock on the file for as long as it runs.
bool isLocked(const QString &lockPath)
{
    const int descriptor = ::open(QFile::encodeName(lockPath).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const bool locked = ::fcntl(descriptor, F_GETLK, &lock) != 0 || lock.l_type != F_UNLCK;
    ::close(descriptor);
    return locked;
}

}

Result<void> WineServerFolders::removeEndedServerFoldersOfPrefix(const QString &prefix, const QString &temporaryFolder)
{
    struct stat info {};
    if (prefix.isEmpty() || ::stat(QFile::encodeName(prefix).constData(), &info) != 0)
        return {};
    const QString serverName = QStringLiteral("server-%1-%2")
                                   .arg(quint64(info.st_dev), 0, 16)
                                   .arg(quint64(info.st_ino), 0, 16);
    QStringList roots;
    for (const QString &root : {temporaryFolder, QStringLiteral("/tmp")}) {
        const QString clean = root.isEmpty() ? QString() : QDir::cleanPath(root);
        if (!clean.isEmpty() && !roots.contains(clean))
            roots.append(clean);
    }
    QString firstFailure;
    for (const QString &root : std::as_const(roots)) {
        const QStringList holders = QDir(root).entryList({QStringLiteral("wine-*"), QStringLiteral(".wine-%1").arg(::getuid())},
                                                         QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString &holderName : holders) {
            const QString holder = root + QLatin1Char('/') + holderName;
            const QString server = holder + QLatin1Char('/') + serverName;
            if (!isOwnFolder(holder) || !isOwnFolder(server) || isLocked(server + QStringLiteral("/lock")))
                continue;
            if (!QDir(server).removeRecursively()) {
                if (firstFailure.isEmpty())
                    firstFailure = MGLocalized("Wine's folder \"%1\" couldn't be removed.").arg(server);
                continue;
            }
            // Only a folder Wine made for its servers, and only once no other server is in it.
            if (holderName.startsWith(QLatin1String("wine-")))
                QDir().rmdir(holder);
        }
    }
    if (!firstFailure.isEmpty())
        return Failure(firstFailure);
    return {};
}
