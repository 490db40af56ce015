#include "platform/FileCloning.h"

#include "platform/Localization.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

namespace {

QString reason(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

class Descriptor
{
public:
    explicit Descriptor(int descriptor) : m_descriptor(descriptor) {}
    ~Descriptor()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_descriptor; }
    // Closing is where a delayed write error shows.
    bool close()
    {
        const int descriptor = m_descriptor;
        m_descriptor = -1;
        return ::close(descriptor) == 0;
    }

private:
    int m_descriptor;
};

bool plainCopy(int from, int to)
{
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got == 0)
            return true;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        for (ssize_t written = 0; written < got;) {
            const ssize_t put = ::write(to, buffer + written, size_t(got - written));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            written += put;
        }
    }
}

// The kernel copies without the bytes passing through here, and on btrfs and
// XFS shares the blocks; where it can't for these two files, a plain copy.
bool kernelCopy(int from, int to, off_t size)
{
#ifdef __linux__
    off_t done = 0;
    while (done < size) {
        const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, size_t(size - done), 0);
        if (copied < 0) {
            if (errno == EINTR)
                continue;
            if (done == 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL))
                return plainCopy(from, to);
            return false;
        }
        if (copied == 0)
            break; // the file got shorter meanwhile
        done += copied;
    }
    // Whatever the file grew by meanwhile.
    return plainCopy(from, to);
#else
    Q_UNUSED(size);
    return plainCopy(from, to);
#endif
}

struct TreeCopy
{
    const QStringList &skipped;
    const std::function<QString(const QString &)> &linkTarget;

    Result<void> folder(const QString &source, const QString &destination, const QString &relative)
    {
        DIR *directory = ::opendir(QFile::encodeName(source).constData());
        if (!directory)
            return Failure(MGLocalized("The folder \"%1\" can't be read: %2").arg(source, reason(errno)));
        QStringList names;
        while (const dirent *entry = ::readdir(directory)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.append(QFile::decodeName(entry->d_name));
        }
        ::closedir(directory);
        for (const QString &name : std::as_const(names)) {
            const QString path = relative.isEmpty() ? name : relative + QLatin1Char('/') + name;
            if (skipped.contains(path))
                continue;
            if (Result<void> copied = entry(source + QLatin1Char('/') + name, destination + QLatin1Char('/') + name, path); !copied)
                return copied;
        }
        return {};
    }

    Result<void> entry(const QString &source, const QString &destination, const QString &relative)
    {
        const QByteArray from = QFile::encodeName(source);
        const QByteArray to = QFile::encodeName(destination);
        struct stat info {};
        if (::lstat(from.constData(), &info) != 0)
            return Failure(MGLocalized("\"%1\" can't be read: %2").arg(source, reason(errno)));
        if (S_ISDIR(info.st_mode)) {
            if (::mkdir(to.constData(), info.st_mode & 07777) != 0 && errno != EEXIST)
                return Failure(MGLocalized("The folder \"%1\" can't be made: %2").arg(destination, reason(errno)));
            return folder(source, destination, relative);
        }
        if (S_ISLNK(info.st_mode)) {
            QByteArray target(qsizetype(info.st_size > 0 ? info.st_size : 4096), '\0');
            const ssize_t length = ::readlink(from.constData(), target.data(), size_t(target.size()));
            if (length < 0)
                return Failure(MGLocalized("The link \"%1\" can't be read: %2").arg(source, reason(errno)));
            target.truncate(length);
            const QByteArray newTarget = linkTarget ? QFile::encodeName(linkTarget(QFile::decodeName(target))) : target;
            if (::symlink(newTarget.constData(), to.constData()) != 0)
                return Failure(MGLocalized("The link \"%1\" can't be made: %2").arg(destination, reason(errno)));
            return {};
        }
        if (S_ISREG(info.st_mode))
            return FileCloning::copyFile(source, destination);
        return Failure(MGLocalized("\"%1\" is neither a file, a folder nor a link, so it isn't copied.").arg(source));
    }
};

}

Result<void> FileCloning::copyFile(const QString &source, const QString &destination)
{
    Descriptor from(::open(QFile::encodeName(source).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (from.get() < 0 || ::fstat(from.get(), &info) != 0)
        return Failure(MGLocalized("\"%1\" can't be read: %2").arg(source, reason(errno)));
    if (!S_ISREG(info.st_mode))
        return Failure(MGLocalized("\"%1\" isn't a file.").arg(source));
    Descriptor to(::open(QFile::encodeName(destination).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                         info.st_mode & 07777));
    if (to.get() < 0)
        return Failure(MGLocalized("\"%1\" can't be written: %2").arg(destination, reason(errno)));
    bool copied = false;
#ifdef __linux__
    copied = ::ioctl(to.get(), FICLONE, from.get()) == 0;
#endif
    if (!copied)
        copied = kernelCopy(from.get(), to.get(), info.st_size);
    const int copyError = errno;
    if (!copied || !to.close()) {
        const int code = copied ? errno : copyError;
        ::unlink(QFile::encodeName(destination).constData());
        return Failure(MGLocalized("\"%1\" can't be written: %2").arg(destination, reason(code)));
    }
    return {};
}

Result<void> FileCloning::copyTree(const QString &source, const QString &destination, const QStringList &skipped,
                                   const std::function<QString(const QString &)> &linkTarget)
{
    struct stat info {};
    if (::stat(QFile::encodeName(source).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return Failure(MGLocalized("The folder \"%1\" doesn't exist.").arg(source));
    if (::mkdir(QFile::encodeName(destination).constData(), info.st_mode & 07777) != 0 && errno != EEXIST)
        return Failure(MGLocalized("The folder \"%1\" can't be made: %2").arg(destination, reason(errno)));
    TreeCopy copy{skipped, linkTarget};
    return copy.folder(source, destination, QString());
}
