#pragma once

#include "platform/InputEventStreamParser.h"
#include "platform/QRXDeviceObserver.h"

#include <QObject>

class QSocketNotifier;

// Reads one device's stream as it comes and hands it to the device observer;
// at its end (the device unplugged, a recording finished) the device goes and
// the reader with it.
class DeviceStreamReader : public QObject
{
    Q_OBJECT

public:
    DeviceStreamReader(QRXHIDDeviceRef device, int fd, QRXDeviceStreamKind kind, QObject *parent);
    ~DeviceStreamReader() override;

private:
    void readAvailable();
    void finish();

    QRXHIDDeviceRef m_device;
    int m_fd = -1;
    QRXDeviceStreamKind m_kind;
    QSocketNotifier *m_notifier = nullptr;
    InputEventStreamParser m_parser;
};
