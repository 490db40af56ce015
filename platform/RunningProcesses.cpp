#include "platform/RunningProcesses.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray readProcFile(const QString &path)
{
    QFile file(path);
    // /proc files report no size: read until the end.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<QByteArray> nulSeparated(const QByteArray &bytes)
{
    QList<QByteArray> parts = bytes.split('\0');
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    return parts;
}

}

QString RunningProcess::line() const
{
    return QString::number(pid) + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
}

QList<RunningProcess> RunningProcesses::list()
{
    QList<RunningProcess> processes;
    const uid_t me = ::getuid();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isNumber = false;
        const qint64 pid = entry.toLongLong(&isNumber);
        if (!isNumber)
            continue;
        const QString folder = QStringLiteral("/proc/") + entry;
        struct stat info {};
        if (::stat(QFile::encodeName(folder).constData(), &info) != 0 || info.st_uid != me)
            continue;
        RunningProcess process;
        process.pid = pid;
        process.executable = QFileInfo(folder + QStringLiteral("/exe")).symLinkTarget();
        for (const QByteArray &argument : nulSeparated(readProcFile(folder + QStringLiteral("/cmdline"))))
            process.arguments.append(QString::fromLocal8Bit(argument));
        if (process.arguments.isEmpty())
            continue; // kernel threads and processes already gone
        for (const QByteArray &variable : nulSeparated(readProcFile(folder + QStringLiteral("/environ")))) {
            if (variable.startsWith("WINEPREFIX="))
                process.winePrefix = QString::fromLocal8Bit(variable.mid(11));
        }
        processes.append(process);
    }
    return processes;
}

bool RunningProcesses::isFileOpen(const QString &path)
{
    struct stat file {};
    if (::stat(QFile::encodeName(path).constData(), &file) != 0)
        return false;
    const uid_t me = ::getuid();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isNumber = false;
        entry.toLongLong(&isNumber);
        if (!isNumber)
            continue;
        const QString folder = QStringLiteral("/proc/") + entry;
        struct stat owner {};
        if (::stat(QFile::encodeName(folder).constData(), &owner) != 0 || owner.st_uid != me)
            continue;
        const QString descriptors = folder + QStringLiteral("/fd/");
        for (const QString &descriptor : QDir(descriptors).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            // The link leads to the open file itself, moved or renamed.
            struct stat open {};
            if (::stat(QFile::encodeName(descriptors + descriptor).constData(), &open) == 0 && open.st_dev == file.st_dev
                && open.st_ino == file.st_ino)
                return true;
        }
    }
    return false;
}

void RunningProcesses::kill(qint64 pid)
{
    if (pid > 1 && pid != ::getpid())
        ::kill(static_cast<pid_t>(pid), SIGKILL);
}
