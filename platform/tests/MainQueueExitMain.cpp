// A run that ends with a block still posted to the main thread, holding the
// last reference to an object that has an event of its own posted, and ends
// as the program and the tests' main end. It exits 0 once the application
// object is gone; it never exits when that object's end waits for itself.

#include "platform/DispatchQueue.h"

#include <QCoreApplication>
#include <QEvent>

#include <memory>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    auto held = std::make_shared<QObject>();
    DispatchQueue::dispatchBlockInMainQueue([held] {});
    QCoreApplication::postEvent(held.get(), new QEvent(QEvent::User));
    held.reset();
    DispatchQueue::endWorkAtExit();
    return 0;
}
