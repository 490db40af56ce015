#pragma once

#include "platform/QRXDeviceObserver.h"

#include <QDateTime>
#include <QPointer>
#include <QString>

class MainWindow;

// The screen-capture hot keys of the preferences: a picture of the screen,
// or a recording with the Tools tab's recorder, saved on the desktop.
class ScreenCaptureHotKeys : public QRXDeviceObserverDelegate
{
public:
    explicit ScreenCaptureHotKeys(MainWindow *window);
    ~ScreenCaptureHotKeys() override;

    // Heard on the key recorder's thread.
    void observedEventWithName(const QString &name, std::uint32_t cookie, int usage, qint64 value,
                               const QRXHIDDeviceRef &device) override;
    // A path on the desktop free for a new capture with that extension.
    static QString filePathForScreenCaptureWithExtension(const QString &extension,
                                                         const QDateTime &now = QDateTime::currentDateTime());

private:
    // A free capture path on the desktop, held by an empty file.
    static QString reserveScreenCapturePath(const QString &extension);

    QPointer<MainWindow> m_window;
};
