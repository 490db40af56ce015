#pragma once

#include <QPointer>
#include <QWidget>

// Where a window that opens on its own goes: over the main window when that
// is up, else in the middle of the screen, never past the screen's edges (a
// window never placed opens in the screen's corner).
class WindowPlacement
{
public:
    static void placeOnScreen(QWidget *window, const QWidget *over);
    // Shows the window in front and makes it key; a window shown for the
    // first time goes over `over`.
    static void showInFront(QWidget *window, const QWidget *over);
    // The same from any thread; nothing when either window is gone meanwhile.
    static void bringToFront(const QPointer<QWidget> &window, const QPointer<QWidget> &over);
};
