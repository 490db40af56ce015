#pragma once

#include <QString>

// A picture of the whole X display saved as a PNG file by ffmpeg's screen
// grabber, started without waiting for it. A failed capture is not told; it
// removes the empty file that held its name.
class ScreenCapture
{
public:
    // Whether the grabber started; nothing starts without an X display.
    static bool startScreenshotAtPath(const QString &path);
    // The grabber's arguments for a picture of that display into the file.
    static QStringList screenshotArguments(const QString &path, const QString &display);
};
