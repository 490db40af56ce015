#include "platform/launcher/LauncherLog.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

bool LauncherLog::open(const QString &path, OpenMode mode)
{
    if (m_file.isOpen())
        m_file.close();
    QDir().mkpath(QFileInfo(path).absolutePath());
    m_file.setFileName(path);
    const QIODevice::OpenMode flags = mode == Append ? QIODevice::WriteOnly | QIODevice::Append
                                                     : QIODevice::WriteOnly | QIODevice::Truncate;
    return m_file.open(flags);
}

void LauncherLog::note(const QString &line)
{
    if (!m_file.isOpen())
        return;
    m_file.write(line.toUtf8() + '\n');
    m_file.flush();
}

void LauncherLog::output(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    if (m_file.isOpen()) {
        m_file.write(bytes);
        m_file.flush();
    }
    if (m_echo) {
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
        std::fflush(stdout);
    }
}
