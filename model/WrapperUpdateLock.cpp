#include "model/WrapperUpdateLock.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool sameFile(int descriptor, const QByteArray &path)
{
    struct stat held;
    struct stat named;
    return ::fstat(descriptor, &held) == 0 && ::lstat(path.constData(), &named) == 0 && held.st_dev == named.st_dev
           && held.st_ino == named.st_ino;
}

} // namespace

WrapperUpdateLock::WrapperUpdateLock(const QString &wrapperPath) : m_path(lockFilePathForWrapper(wrapperPath))
{
    const QByteArray name = QFile::encodeName(m_path);
    // The holder removes the file before it lets go: a lock won on a file
    // that no longer has the name is no lock, and the name is tried again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int descriptor = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (descriptor < 0)
            return;
        if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
            ::close(descriptor);
            return;
        }
        if (sameFile(descriptor, name)) {
            m_descriptor = descriptor;
            return;
        }
        ::close(descriptor);
    }
}

WrapperUpdateLock::~WrapperUpdateLock()
{
    if (m_descriptor < 0)
        return;
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_descriptor);
}

QString WrapperUpdateLock::lockFilePathForWrapper(const QString &wrapperPath)
{
    const QFileInfo wrapper(wrapperPath);
    return wrapper.path() + QStringLiteral("/.") + wrapper.fileName() + QStringLiteral(".update-lock");
}
