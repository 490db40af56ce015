// Writes the seed corpus of the device readers' fuzzer into the folder given:
// an evdev recording and PlayStation 4 reports over USB and Bluetooth.
#include "platform/InputEventStreamParser.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <linux/input-event-codes.h>

#include <cstdio>

namespace {

bool write(const QString &folder, const char *name, const QByteArray &bytes)
{
    QFile file(folder + QLatin1Char('/') + QString::fromLatin1(name));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray report(char id, int length)
{
    QByteArray bytes(length, '\0');
    bytes[0] = id;
    // The sticks at rest, the hat at rest.
    for (int stick = 1; stick <= 4 && stick < length; ++stick)
        bytes[stick] = char(0x80);
    if (length > 5)
        bytes[5] = 0x08;
    return bytes;
}

}

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: device-fuzz-seeds FOLDER\n", stderr);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QByteArray stream = InputEventStreamParser::record(EV_KEY, BTN_SOUTH, 1)
        + InputEventStreamParser::record(EV_ABS, ABS_HAT0X, -1) + InputEventStreamParser::record(EV_ABS, ABS_HAT0Y, 1)
        + InputEventStreamParser::record(EV_SYN, SYN_REPORT, 0) + InputEventStreamParser::record(EV_SYN, SYN_DROPPED, 0)
        + InputEventStreamParser::record(EV_KEY, BTN_SOUTH, 0) + InputEventStreamParser::record(EV_SYN, SYN_REPORT, 0);
    const bool written = write(folder, "evdev-stream.bin", stream) && write(folder, "ps4-usb.bin", report(1, 64))
        && write(folder, "ps4-bluetooth.bin", report(17, 78));
    return written ? 0 : 1;
}
