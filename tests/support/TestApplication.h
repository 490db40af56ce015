#pragma once

#include <QApplication>

// The tests' application: tells the stall detector when the main thread is
// inside an event's handler, which is the only time it counts.
class TestApplication : public QApplication
{
public:
    TestApplication(int &argc, char **argv) : QApplication(argc, argv) {}

    bool notify(QObject *receiver, QEvent *event) override;
};
