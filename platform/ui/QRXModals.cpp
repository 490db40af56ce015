#include "platform/ui/QRXModals.h"

#include <QMutex>

namespace {
QMutex mutex;
QPointer<QWidget> nextWindow;
}

void QRXModals::nextModalShouldRunOnWindow(QWidget *window)
{
    QMutexLocker locker(&mutex);
    nextWindow = window;
}

QWidget *QRXModals::takeNextModalWindow()
{
    QMutexLocker locker(&mutex);
    QWidget *window = nextWindow.data();
    nextWindow.clear();
    return window;
}
