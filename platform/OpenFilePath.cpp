#include "platform/OpenFilePath.h"

#include <fcntl.h>
#include <unistd.h>

#include <climits>

QString OpenFilePath::ofDescriptor(int descriptor)
{
    if (descriptor < 0)
        return {};
#ifdef Q_OS_LINUX
    char buffer[PATH_MAX];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(descriptor);
    const ssize_t length = ::readlink(link.constData(), buffer, sizeof buffer - 1);
    if (length <= 0)
        return {};
    const QString path = QString::fromLocal8Bit(buffer, length);
    // A file that someone deleted no longer says where it was.
    return path.endsWith(QStringLiteral(" (deleted)")) ? QString() : path;
#elif defined(F_GETPATH)
    char buffer[PATH_MAX];
    return ::fcntl(descriptor, F_GETPATH, buffer) == 0 ? QString::fromLocal8Bit(buffer) : QString();
#else
    return {};
#endif
}
