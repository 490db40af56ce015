#include "model/NSFileManagerWrapperUpdater.h"

#include "platform/QRXFileManager.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include <fcntl.h>

namespace fs = std::filesystem;

namespace {

// Top-down, so that a folder no one could read is opened before it is walked.
void makeFoldersRemovable(const fs::path &path)
{
    std::error_code code;
    if (!fs::is_directory(fs::symlink_status(path, code)))
        return;
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, code);
    for (fs::directory_iterator it(path, code), end; !code && it != end; it.increment(code))
        makeFoldersRemovable(it->path());
}

bool exchangeAtOnce(const QString &path, const QString &otherPath, bool *unsupported)
{
    *unsupported = false;
#if defined(Q_OS_LINUX) && defined(RENAME_EXCHANGE)
    const QByteArray first = QFile::encodeName(path);
    const QByteArray second = QFile::encodeName(otherPath);
    if (::renameat2(AT_FDCWD, first.constData(), AT_FDCWD, second.constData(), RENAME_EXCHANGE) == 0)
        return true;
    *unsupported = errno == EINVAL || errno == ENOSYS || errno == ENOTSUP;
    return false;
#else
    Q_UNUSED(path);
    Q_UNUSED(otherPath);
    *unsupported = true;
    return false;
#endif
}

} // namespace

bool NSFileManagerWrapperUpdater::forceRemoveItemAtPath(const QString &path)
{
    if (!QRXFileManager::itemExistsAtPath(path))
        return false;
    makeFoldersRemovable(fs::path(QFile::encodeName(path).toStdString()));
    return QRXFileManager::removeItemAtPath(path).ok();
}

bool NSFileManagerWrapperUpdater::exchangeItemAtPath(const QString &path, const QString &otherPath)
{
    if (!QRXFileManager::itemExistsAtPath(path) || !QRXFileManager::itemExistsAtPath(otherPath))
        return false;
    bool unsupported = false;
    if (exchangeAtOnce(path, otherPath, &unsupported))
        return true;
    if (!unsupported)
        return false;
    const QFileInfo info(path);
    const QString aside = info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".exchange");
    if (!QRXFileManager::moveItemAtPath(path, aside))
        return false;
    if (!QRXFileManager::moveItemAtPath(otherPath, path)) {
        [[maybe_unused]] const Result<void> restored = QRXFileManager::moveItemAtPath(aside, path);
        return false;
    }
    if (QRXFileManager::moveItemAtPath(aside, otherPath))
        return true;
    // Both back where they were, or the caller would find its items mixed up.
    if (QRXFileManager::moveItemAtPath(path, otherPath)) {
        [[maybe_unused]] const Result<void> restored = QRXFileManager::moveItemAtPath(aside, path);
    }
    return false;
}
