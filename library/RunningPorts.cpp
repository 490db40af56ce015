#include "library/RunningPorts.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

RunningPorts &RunningPorts::shared()
{
    static RunningPorts *ports = new RunningPorts;
    return *ports;
}

RunningPorts::Run::Run(const QString &wrapperPath)
    : m_wrapper(shared().runStarted(wrapperPath))
{
}

RunningPorts::Run::~Run()
{
    end();
}

void RunningPorts::Run::end()
{
    if (!m_ended.exchange(true))
        shared().runEnded(m_wrapper);
}

QString RunningPorts::keyOfWrapper(const QString &wrapperPath)
{
    if (wrapperPath.isEmpty())
        return {};
    const QString canonical = QFileInfo(wrapperPath).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(wrapperPath) : canonical;
}

bool RunningPorts::isSameWrapper(const QString &first, const QString &second)
{
    const QString key = keyOfWrapper(first);
    return !key.isEmpty() && key == keyOfWrapper(second);
}

bool RunningPorts::isRunning(const QString &wrapperPath) const
{
    const QString key = keyOfWrapper(wrapperPath);
    QMutexLocker locker(&m_mutex);
    return !key.isEmpty() && m_runs.value(key) > 0;
}

QString RunningPorts::runStarted(const QString &wrapperPath)
{
    const QString key = keyOfWrapper(wrapperPath);
    if (key.isEmpty())
        return key;
    bool first = false;
    {
        QMutexLocker locker(&m_mutex);
        first = ++m_runs[key] == 1;
    }
    if (first)
        emit runningChanged(key, true);
    return key;
}

void RunningPorts::runEnded(const QString &key)
{
    if (key.isEmpty())
        return;
    bool last = false;
    {
        QMutexLocker locker(&m_mutex);
        auto found = m_runs.find(key);
        if (found == m_runs.end())
            return;
        last = --found.value() <= 0;
        if (last)
            m_runs.erase(found);
    }
    if (last)
        emit runningChanged(key, false);
}
