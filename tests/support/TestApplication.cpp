#include "tests/support/TestApplication.h"

#include "tests/support/StallDetector.h"

#include <QThread>

bool TestApplication::notify(QObject *receiver, QEvent *event)
{
    // Other threads' events reach here too; only the main thread's windows
    // stop answering.
    if (QThread::currentThread() != thread())
        return QApplication::notify(receiver, event);
    struct Handler
    {
        Handler() { StallDetector::enterHandler(); }
        ~Handler() { StallDetector::leaveHandler(); }
    } handler;
    return QApplication::notify(receiver, event);
}
