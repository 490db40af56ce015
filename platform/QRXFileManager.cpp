#include "platform/QRXFileManager.h"

#include "platform/Localization.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>

#include <fcntl.h>
#include <fts.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The program's own resources (":/…") are only known to Qt.
bool isResourcePath(const QString &path)
{
    return path.startsWith(QLatin1Char(':'));
}

// A plain stat, links followed as QFileInfo would: these run for every
// bundle of a library scan, where QFileInfo's own bookkeeping costs more than
// the system call.
bool statFollowingLinks(const QString &path, struct stat &info)
{
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &info) == 0;
}

fs::path toPath(const QString &path)
{
    return fs::path(path.toStdString());
}

Failure failWith(const QString &path, const std::error_code &code)
{
    return Failure(MGLocalized("\"%1\": %2").arg(path, QString::fromStdString(code.message())));
}

bool exists(const QString &path)
{
    std::error_code code;
    return fs::exists(fs::symlink_status(toPath(path), code));
}

}

QString QRXFileManager::checksum(int kind, const QString &path)
{
    QCryptographicHash::Algorithm algorithm;
    switch (kind) {
    case ChecksumSHA1:
        algorithm = QCryptographicHash::Sha1;
        break;
    case ChecksumSHA256:
        algorithm = QCryptographicHash::Sha256;
        break;
    default:
        return {};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(algorithm);
    if (!hash.addData(&file))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

bool QRXFileManager::digestsMatch(const QString &first, const QString &second)
{
    return !first.isEmpty() && first.trimmed().compare(second.trimmed(), Qt::CaseInsensitive) == 0;
}

bool QRXFileManager::directoryExistsAtPath(const QString &path)
{
    if (isResourcePath(path))
        return QFileInfo(path).isDir();
    struct stat info = {};
    return statFollowingLinks(path, info) && S_ISDIR(info.st_mode);
}

bool QRXFileManager::regularFileExistsAtPath(const QString &path)
{
    if (isResourcePath(path))
        return QFileInfo(path).isFile();
    struct stat info = {};
    return statFollowingLinks(path, info) && S_ISREG(info.st_mode);
}

Result<void> QRXFileManager::copyItemAtPath(const QString &source, const QString &destination)
{
    if (!exists(source))
        return Failure(MGLocalized("\"%1\" doesn't exist.").arg(source));
    if (exists(destination))
        return Failure(MGLocalized("\"%1\" already exists.").arg(destination));
    std::error_code code;
    const fs::file_status status = fs::symlink_status(toPath(source), code);
    if (fs::is_symlink(status))
        fs::copy_symlink(toPath(source), toPath(destination), code);
    else
        fs::copy(toPath(source), toPath(destination), fs::copy_options::recursive | fs::copy_options::copy_symlinks,
                 code);
    if (code) {
        std::error_code ignored;
        fs::remove_all(toPath(destination), ignored);
        return failWith(destination, code);
    }
    return {};
}

Result<void> QRXFileManager::moveItemAtPath(const QString &source, const QString &destination)
{
    if (!exists(source))
        return Failure(MGLocalized("\"%1\" doesn't exist.").arg(source));
    if (exists(destination))
        return Failure(MGLocalized("\"%1\" already exists.").arg(destination));
    std::error_code code;
    fs::rename(toPath(source), toPath(destination), code);
    if (code == std::errc::cross_device_link) {
        // Another file system: copy, and remove the original only once the copy is whole.
        if (Result<void> copied = copyItemAtPath(source, destination); !copied)
            return copied;
        return removeItemAtPath(source);
    }
    if (code)
        return failWith(destination, code);
    return {};
}

Result<void> QRXFileManager::removeItemAtPath(const QString &path)
{
    if (!exists(path))
        return Failure(MGLocalized("\"%1\" doesn't exist.").arg(path));
    std::error_code code;
    fs::remove_all(toPath(path), code);
    if (code)
        return failWith(path, code);
    return {};
}

Result<void> QRXFileManager::createDirectoryAtPath(const QString &path)
{
    std::error_code code;
    fs::create_directories(toPath(path), code);
    if (code)
        return failWith(path, code);
    if (!directoryExistsAtPath(path))
        return Failure(MGLocalized("\"%1\" isn't a folder.").arg(path));
    return {};
}

bool QRXFileManager::setCustomIconForPath(const QImage &image, const QString &path)
{
    Q_UNUSED(image);
    Q_UNUSED(path);
    // Linux file managers take no per-folder icon from the program.
    return false;
}

QImage QRXFileManager::customIconForPath(const QString &path)
{
    Q_UNUSED(path);
    // Linux file managers keep no per-folder icon a program could read back.
    return {};
}

std::optional<QString> QRXFileManager::asciiTextAtPath(const QString &path)
{
    if (!regularFileExistsAtPath(path))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    for (const char byte : bytes) {
        if (static_cast<unsigned char>(byte) > 0x7f)
            return std::nullopt;
    }
    return QString::fromLatin1(bytes);
}

bool QRXFileManager::itemExistsAtPath(const QString &path)
{
    return !path.isEmpty() && exists(path);
}

bool QRXFileManager::symbolicLinkExistsAtPath(const QString &path)
{
    std::error_code code;
    return !path.isEmpty() && fs::is_symlink(fs::symlink_status(toPath(path), code));
}

QString QRXFileManager::destinationOfSymbolicLinkAtPath(const QString &path)
{
    if (path.isEmpty())
        return {};
    std::error_code code;
    const fs::path target = fs::read_symlink(toPath(path), code);
    return code ? QString() : QString::fromStdString(target.string());
}

Result<void> QRXFileManager::createSymbolicLinkAtPath(const QString &path, const QString &destination)
{
    std::error_code code;
    fs::create_symlink(toPath(destination), toPath(path), code);
    if (code)
        return failWith(path, code);
    return {};
}

QString QRXFileManager::resolvedPath(const QString &absolutePath)
{
    if (!absolutePath.startsWith(QLatin1Char('/')))
        return {};
    QString resolved = QStringLiteral("/");
    for (const QString &part : absolutePath.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        // What came before is already resolved, so ".." leaves the folder a
        // link led to, as the system does.
        if (part == QLatin1String("..")) {
            const qsizetype slash = resolved.lastIndexOf(QLatin1Char('/'));
            resolved = slash <= 0 ? QStringLiteral("/") : resolved.left(slash);
            continue;
        }
        const QString candidate = resolved == QLatin1String("/") ? resolved + part : resolved + QLatin1Char('/') + part;
        const QFileInfo info(candidate);
        if (info.exists()) {
            resolved = info.canonicalFilePath();
            if (resolved.isEmpty())
                return {};
        } else if (info.isSymLink()) {
            return {}; // a link to nowhere could be made to lead anywhere later
        } else {
            resolved = candidate;
        }
    }
    return resolved;
}

bool QRXFileManager::setPermissionsOfItemAtPath(const QString &path, QFileDevice::Permissions permissions)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat status;
    if (path.isEmpty() || ::lstat(native.constData(), &status) != 0 || S_ISLNK(status.st_mode))
        return false;
    static const std::pair<QFileDevice::Permissions, mode_t> bits[] = {
        {QFileDevice::ReadOwner | QFileDevice::ReadUser, S_IRUSR},
        {QFileDevice::WriteOwner | QFileDevice::WriteUser, S_IWUSR},
        {QFileDevice::ExeOwner | QFileDevice::ExeUser, S_IXUSR},
        {QFileDevice::ReadGroup, S_IRGRP},
        {QFileDevice::WriteGroup, S_IWGRP},
        {QFileDevice::ExeGroup, S_IXGRP},
        {QFileDevice::ReadOther, S_IROTH},
        {QFileDevice::WriteOther, S_IWOTH},
        {QFileDevice::ExeOther, S_IXOTH},
    };
    mode_t mode = 0;
    for (const auto &[permission, bit] : bits) {
        if (permissions & permission)
            mode |= bit;
    }
    // A link put in its place after the look above is refused here too.
    return ::fchmodat(AT_FDCWD, native.constData(), mode, AT_SYMLINK_NOFOLLOW) == 0;
}

bool QRXFileManager::isWritableFileAtPath(const QString &path)
{
    return !path.isEmpty() && ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

QString QRXFileManager::userReadablePathForItemAtPath(const QString &path, const QString &joinedByString)
{
    Q_UNUSED(joinedByString);
    const QString home = QDir::homePath();
    if (path == home)
        return QStringLiteral("~");
    if (path.startsWith(home + QLatin1Char('/')))
        return QStringLiteral("~") + path.mid(home.size());
    return path;
}

qint64 QRXFileManager::sizeOfDirectoryAtPath(const QString &path)
{
    if (path.isEmpty())
        return 0;
    QByteArray native = QFile::encodeName(path);
    char *roots[] = {native.data(), nullptr};
    // FTS_PHYSICAL reports links as links instead of walking through them.
    FTS *walk = fts_open(roots, FTS_PHYSICAL | FTS_NOCHDIR, nullptr);
    if (!walk)
        return 0;
    qint64 total = 0;
    while (FTSENT *entry = fts_read(walk)) {
        if (entry->fts_info == FTS_F && entry->fts_statp)
            total += qint64(entry->fts_statp->st_size);
    }
    fts_close(walk);
    return total;
}
