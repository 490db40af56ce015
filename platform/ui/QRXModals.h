#pragma once

#include <QPointer>
#include <QWidget>

// The window that the next alert attaches to. The choice is used once.
class QRXModals
{
public:
    static void nextModalShouldRunOnWindow(QWidget *window);
    // The window chosen for the next alert, which clears the choice.
    static QWidget *takeNextModalWindow();
};
