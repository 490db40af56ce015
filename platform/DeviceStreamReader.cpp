#include "platform/DeviceStreamReader.h"

#include <QSocketNotifier>

#include <cerrno>
#include <unistd.h>

namespace {

// The largest report the observer's delegates take, and then some.
constexpr qsizetype reportBufferSize = 1024;

} // namespace

DeviceStreamReader::DeviceStreamReader(QRXHIDDeviceRef device, int fd, QRXDeviceStreamKind kind, QObject *parent)
    : QObject(parent)
    , m_device(std::move(device))
    , m_fd(fd)
    , m_kind(kind)
{
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &DeviceStreamReader::readAvailable);
    // What was written before the notifier existed.
    readAvailable();
}

DeviceStreamReader::~DeviceStreamReader()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void DeviceStreamReader::readAvailable()
{
    if (m_fd < 0)
        return;
    QByteArray buffer(reportBufferSize, Qt::Uninitialized);
    for (;;) {
        const ssize_t count = ::read(m_fd, buffer.data(), size_t(buffer.size()));
        if (count > 0) {
            const QByteArray bytes = buffer.left(count);
            if (m_kind == QRXDeviceStreamKind::Reports)
                QRXDeviceObserver::sharedObserver().deliverReport(m_device, bytes);
            else
                QRXDeviceObserver::sharedObserver().deliverEvents(m_device, m_parser.parse(bytes));
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        finish();
        return;
    }
}

void DeviceStreamReader::finish()
{
    m_notifier->setEnabled(false);
    ::close(m_fd);
    m_fd = -1;
    QRXDeviceObserver::sharedObserver().deviceRemoved(m_device);
    deleteLater();
}
