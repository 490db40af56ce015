#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>

#include <utility>

// What the benchmarks report of their own memory.
namespace BenchMemory {

// VmRSS and VmHWM of this process, in kB; -1 each when unknown.
inline std::pair<qint64, qint64> residentMemory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    qint64 rss = -1;
    qint64 peak = -1;
    if (!status.open(QIODevice::ReadOnly))
        return {rss, peak};
    for (const QByteArray &line : status.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 2 && fields[0] == "VmRSS:")
            rss = fields[1].toLongLong();
        else if (fields.size() >= 2 && fields[0] == "VmHWM:")
            peak = fields[1].toLongLong();
    }
    return {rss, peak};
}

} // namespace BenchMemory
