#include "platform/DeviceStreamThread.h"

#include "platform/DeviceStreamReader.h"
#include "platform/UdevControllerWatcher.h"

#include <QMetaObject>

#include <fcntl.h>

DeviceStreamThread &DeviceStreamThread::shared()
{
    static DeviceStreamThread thread;
    return thread;
}

DeviceStreamThread::DeviceStreamThread()
{
    setObjectName(QStringLiteral("device-streams"));
    m_context = new QObject;
    m_context->moveToThread(this);
    start();
}

DeviceStreamThread::~DeviceStreamThread()
{
    quit();
    wait();
}

void DeviceStreamThread::readStream(const QRXHIDDeviceRef &device, int fd, QRXDeviceStreamKind kind)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    QMetaObject::invokeMethod(
        m_context, [context = m_context, device, fd, kind] { new DeviceStreamReader(device, fd, kind, context); },
        Qt::QueuedConnection);
}

void DeviceStreamThread::watchControllers()
{
    if (m_watching)
        return;
    m_watching = true;
    QMetaObject::invokeMethod(
        m_context, [context = m_context] { new UdevControllerWatcher(context); }, Qt::QueuedConnection);
}
