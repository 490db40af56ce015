#include "platform/TemporaryEntries.h"

#include "platform/SystemPaths.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>

#include <memory>

namespace {

// Held until the process ends; the lock file goes with it, unless the
// temporary folder itself went first.
struct InstanceLockHolder
{
    std::unique_ptr<QLockFile> lock;
    ~InstanceLockHolder()
    {
        // Its file is gone with the folder, and unlocking would only warn
        // of that: the lock is dropped as it is, kept reachable so that it
        // doesn't count as lost memory.
        static QLockFile *abandoned = nullptr;
        if (lock && lock->isLocked() && !QFileInfo::exists(lock->fileName()))
            abandoned = lock.release();
    }
};

QLockFile *instanceLock()
{
    static const InstanceLockHolder holder{[] {
        auto file = std::make_unique<QLockFile>(SystemPaths::temporaryFolder() + QLatin1Char('/')
                                                + TemporaryEntries::lockFileName(QCoreApplication::applicationPid()));
        // Only an ended process makes a lock stale, never its age.
        file->setStaleLockTime(0);
        if (!file->tryLock(0)) {
            // A crashed process of the same id left its lock: this process is the id's owner now.
            qint64 owner = 0;
            QString host;
            QString application;
            if (file->getLockInfo(&owner, &host, &application) && owner == QCoreApplication::applicationPid()
                && file->removeStaleLockFile())
                file->tryLock(0);
        }
        return file;
    }()};
    return holder.lock.get();
}

} // namespace

QString TemporaryEntries::lockFileName(qint64 processId)
{
    return QStringLiteral(".marrowgate.") + QString::number(processId) + QStringLiteral(".lock");
}

QString TemporaryEntries::entryTemplate(const QString &kind)
{
    instanceLock();
    QString name = kEntryPrefix + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-');
    if (!kind.isEmpty())
        name += kind + QLatin1Char('-');
    return SystemPaths::temporaryFolder() + QLatin1Char('/') + name + QStringLiteral("XXXXXX");
}

bool TemporaryEntries::isEntryName(const QString &name)
{
    static const QRegularExpression lockFile(QStringLiteral("^\\.marrowgate\\.[1-9][0-9]{0,9}\\.lock$"));
    return name.startsWith(kEntryPrefix) || lockFile.match(name).hasMatch();
}

bool TemporaryEntries::isHeldByRunningInstance(const QString &folder, const QString &entryName)
{
    static const QRegularExpression ofInstance(
        QStringLiteral("^(?:marrowgate-([1-9][0-9]{0,9})-|\\.marrowgate\\.([1-9][0-9]{0,9})\\.lock$)"));
    const QRegularExpressionMatch match = ofInstance.match(entryName);
    if (!match.hasMatch())
        return false;
    const qint64 processId = (match.hasCaptured(1) ? match.captured(1) : match.captured(2)).toLongLong();
    QString base = folder;
    if (!base.endsWith(QLatin1Char('/')))
        base.append(QLatin1Char('/'));
    if (processId == QCoreApplication::applicationPid())
        return true;
    QLockFile lock(base + lockFileName(processId));
    lock.setStaleLockTime(0);
    // A lock taken here was nobody's: the instance has ended.
    if (lock.tryLock(0)) {
        lock.unlock();
        return false;
    }
    return lock.error() == QLockFile::LockFailedError;
}
