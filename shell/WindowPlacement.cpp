#include "shell/WindowPlacement.h"

#include "platform/DispatchQueue.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

void WindowPlacement::placeOnScreen(QWidget *window, const QWidget *over)
{
    QScreen *screen = over->isVisible() ? over->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    QRect frame(QPoint(), window->frameGeometry().size().boundedTo(available.size()));
    frame.moveCenter(over->isVisible() ? over->frameGeometry().center() : available.center());
    frame.moveLeft(std::clamp(frame.left(), available.left(), available.right() - frame.width() + 1));
    frame.moveTop(std::clamp(frame.top(), available.top(), available.bottom() - frame.height() + 1));
    window->resize(window->size().boundedTo(available.size()));
    window->move(frame.topLeft());
}

void WindowPlacement::showInFront(QWidget *window, const QWidget *over)
{
    if (!window->isVisible())
        placeOnScreen(window, over);
    window->show();
    window->raise();
    window->activateWindow();
}

void WindowPlacement::bringToFront(const QPointer<QWidget> &window, const QPointer<QWidget> &over)
{
    DispatchQueue::runThreadSafeBlock([window, over] {
        if (!window || !over)
            return;
        showInFront(window, over);
    });
}
