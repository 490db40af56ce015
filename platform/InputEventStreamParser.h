#pragma once

#include "platform/QRXHIDDevice.h"

#include <QByteArray>
#include <QHash>
#include <QList>

#include <cstdint>

// One control's new value, as the device observer hands it on.
struct QRXHIDElementEvent
{
    std::uint32_t cookie = 0;
    int usagePage = 0;
    qint64 value = 0;
    int type = 0; // EV_KEY or EV_ABS
    int code = 0;
};

// Turns the bytes of an evdev stream (struct input_event records, from a
// device node or a recording) into control changes. Changes are handed on a
// frame at a time, at each SYN_REPORT, so the two axes of a hat moving
// together give one eight-way value; the frames after a SYN_DROPPED are
// dropped up to the next SYN_REPORT. Bytes of an unfinished record wait for
// the next call.
class InputEventStreamParser
{
public:
    // The changes of the frames completed by these bytes.
    QList<QRXHIDElementEvent> parse(const QByteArray &bytes);

    // The eight-way direction of a hat from its two axes (-1, 0, +1 each;
    // -1 is up and left): 0 up, clockwise to 7 up-left, 8 at rest.
    static int hatDirection(int horizontal, int vertical);
    // One record as the kernel writes it, for recordings.
    static QByteArray record(int type, int code, int value);

private:
    void endFrame(QList<QRXHIDElementEvent> &events);

    QByteArray m_pending;
    QList<QRXHIDElementEvent> m_frame;
    QHash<int, int> m_hatAxes; // hat axis code -> -1, 0 or +1
    QList<int> m_movedHats; // the horizontal codes of the hats moved in this frame
    bool m_dropping = false;
};
