#include "platform/InputEventStreamParser.h"

#include <linux/input.h>

#include <cstring>

QList<QRXHIDElementEvent> InputEventStreamParser::parse(const QByteArray &bytes)
{
    m_pending.append(bytes);
    QList<QRXHIDElementEvent> events;
    constexpr qsizetype recordSize = sizeof(struct input_event);
    qsizetype offset = 0;
    for (; offset + recordSize <= m_pending.size(); offset += recordSize) {
        struct input_event record;
        std::memcpy(&record, m_pending.constData() + offset, recordSize);
        if (record.type == EV_SYN) {
            if (record.code == SYN_DROPPED) {
                m_dropping = true;
                m_frame.clear();
                m_movedHats.clear();
            } else if (record.code == SYN_REPORT) {
                if (!m_dropping)
                    endFrame(events);
                m_dropping = false;
            }
            continue;
        }
        if (m_dropping)
            continue;
        if (record.type == EV_KEY) {
            // A held key's repeats are no new value.
            if (record.value == 2)
                continue;
            m_frame << QRXHIDElementEvent{QRXHIDDevice::cookieOfKey(record.code), HIDPageButton, record.value ? 1 : 0,
                                          EV_KEY, record.code};
        } else if (record.type == EV_ABS) {
            if (record.code >= ABS_HAT0X && record.code <= ABS_HAT3Y) {
                m_hatAxes.insert(record.code, record.value < 0 ? -1 : (record.value > 0 ? 1 : 0));
                const int horizontal = record.code - (record.code - ABS_HAT0X) % 2;
                if (!m_movedHats.contains(horizontal)) {
                    m_movedHats << horizontal;
                    // Its place in the frame; the value is filled in at the frame's end.
                    m_frame << QRXHIDElementEvent{QRXHIDDevice::cookieOfAxis(horizontal), HIDPageGenericDesktop, 8, EV_ABS,
                                                  horizontal};
                }
            } else {
                m_frame << QRXHIDElementEvent{QRXHIDDevice::cookieOfAxis(record.code), HIDPageGenericDesktop, record.value,
                                              EV_ABS, record.code};
            }
        }
    }
    m_pending.remove(0, offset);
    return events;
}

void InputEventStreamParser::endFrame(QList<QRXHIDElementEvent> &events)
{
    for (QRXHIDElementEvent &event : m_frame) {
        if (event.type == EV_ABS && m_movedHats.contains(event.code))
            event.value = hatDirection(m_hatAxes.value(event.code), m_hatAxes.value(event.code + 1));
        events << event;
    }
    m_frame.clear();
    m_movedHats.clear();
}

int InputEventStreamParser::hatDirection(int horizontal, int vertical)
{
    static constexpr int directions[3][3] = {
        // horizontal -1, 0, +1
        {7, 0, 1}, // vertical -1 (up)
        {6, 8, 2}, // 0
        {5, 4, 3}, // +1 (down)
    };
    return directions[qBound(-1, vertical, 1) + 1][qBound(-1, horizontal, 1) + 1];
}

QByteArray InputEventStreamParser::record(int type, int code, int value)
{
    struct input_event event;
    std::memset(&event, 0, sizeof event);
    event.type = std::uint16_t(type);
    event.code = std::uint16_t(code);
    event.value = value;
    return QByteArray(reinterpret_cast<const char *>(&event), sizeof event);
}
