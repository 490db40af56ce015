#pragma once

#include "platform/QRXDeviceObserver.h"

#include <QThread>

// The thread on which the device observer reads its devices' streams and
// watches for controllers: one event loop, so the readers, the udev watch and
// the timers that the delegates start from their callbacks all run there.
class DeviceStreamThread : public QThread
{
    Q_OBJECT

public:
    static DeviceStreamThread &shared();
    ~DeviceStreamThread() override;

    // Reads the stream of the descriptor (taken over, set non-blocking) and
    // hands what it carries to the device observer.
    void readStream(const QRXHIDDeviceRef &device, int fd, QRXDeviceStreamKind kind);
    // Finds the game controllers present and arriving (udev), once.
    void watchControllers();

private:
    DeviceStreamThread();

    QObject *m_context = nullptr;
    bool m_watching = false;
};
