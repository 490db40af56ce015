#pragma once

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QWidget>

// Keeps a picture of a window for a person to look at, when MG_SCREENSHOT_DIR
// names a folder. Under a real X server the picture is taken from the screen,
// so that it shows what the window manager and the compositor show.
inline void saveWizardScreenshot(QWidget &window, const QString &name)
{
    const QString folder = qEnvironmentVariable("MG_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    // A window not yet shown on the screen would be taken as a black frame.
    if (window.isVisible() && QTest::qWaitForWindowExposed(&window))
        QTest::qWait(50);
    QImage picture;
    QScreen *screen = QGuiApplication::primaryScreen();
    if (QGuiApplication::platformName() == QLatin1String("xcb") && screen && window.isVisible())
        picture = screen->grabWindow(0, window.frameGeometry().x(), window.frameGeometry().y(),
                                     window.frameGeometry().width(), window.frameGeometry().height())
                      .toImage();
    if (picture.isNull())
        picture = window.grab().toImage();
    picture.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}
