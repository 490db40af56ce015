#include "shell/ScreenCaptureHotKeys.h"

#include "editing/NSScreenRecorder.h"
#include "platform/ScreenCapture.h"
#include "platform/SystemPaths.h"
#include "platform/UserDefaultsKeys.h"
#include "shell/MainWindow.h"
#include "shell/NSToolsController.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

ScreenCaptureHotKeys::ScreenCaptureHotKeys(MainWindow *window)
    : m_window(window)
{
}

ScreenCaptureHotKeys::~ScreenCaptureHotKeys()
{
    QRXDeviceObserver::sharedObserver().stopObservingForDelegate(this);
}

void ScreenCaptureHotKeys::observedEventWithName(const QString &name, std::uint32_t cookie, int usage, qint64 value,
                                                 const QRXHIDDeviceRef &device)
{
    Q_UNUSED(name);
    Q_UNUSED(cookie);
    Q_UNUSED(device);
    // Only a key going down counts.
    if (value != 1)
        return;
    // Read at every key, so a change in the preferences works at once.
    const auto key = std::uint32_t(usage);
    const std::uint32_t screenshotKey = UserDefaultsKeys::hotKeyUsageForKey(UserDefaultsKeys::screenshotHotKey);
    if (screenshotKey != UserDefaultsKeys::noHotKey && screenshotKey == key) {
        const QString path = reserveScreenCapturePath(QStringLiteral("png"));
        if (!ScreenCapture::startScreenshotAtPath(path))
            QFile::remove(path);
        return;
    }
    const std::uint32_t recordKey = UserDefaultsKeys::hotKeyUsageForKey(UserDefaultsKeys::recordScreenHotKey);
    if (recordKey == UserDefaultsKeys::noHotKey || recordKey != key)
        return;
    const QString path = filePathForScreenCaptureWithExtension(QStringLiteral("mov"));
    QMetaObject::invokeMethod(qApp, [window = m_window, path] {
        if (window)
            window->toolsController()->screenRecorder()->recordScreenWithDefaultOptionsAtPath(path);
    });
}

QString ScreenCaptureHotKeys::reserveScreenCapturePath(const QString &extension)
{
    // The grabber writes its file a moment later: an empty file holds the
    // name meanwhile, so that a second picture in the same second gets a
    // name of its own. The grabber's file replaces it.
    QDir().mkpath(SystemPaths::desktopFolder());
    QString path;
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = filePathForScreenCaptureWithExtension(extension);
        QFile placeholder(path);
        if (placeholder.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            break;
    }
    return path;
}

QString ScreenCaptureHotKeys::filePathForScreenCaptureWithExtension(const QString &extension, const QDateTime &now)
{
    const QString base = QStringLiteral("%1/%2 %3")
                             .arg(SystemPaths::desktopFolder(), QStringLiteral("Marrowgate Screen Capture"),
                                  now.toString(QStringLiteral("yyyy-MM-dd 'at' HH.mm.ss")));
    QString candidate = QStringLiteral("%1.%2").arg(base, extension);
    for (int counter = 2; QFileInfo(candidate).isFile(); ++counter)
        candidate = QStringLiteral("%1 %2.%3").arg(base, QString::number(counter), extension);
    return candidate;
}
