// The tests the stall detector's own tests run and watch: a handler and a
// slot that hold the main thread, and two tests that take as long without
// stalling it.

#include <QCoreApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

// Stands for a handler that waits for the network or a child process; its
// name is what the stack must show, so it is kept a frame of its own (the
// empty statement after the wait keeps the compiler from jumping to it).
[[gnu::noinline]] void holdTheMainThreadInAHandler()
{
    QThread::msleep(400);
    asm volatile("" ::: "memory");
}

TEST(StallSubject, HandlerThatHoldsTheMainThread)
{
    bool done = false;
    QTimer::singleShot(0, qApp, [&] {
        holdTheMainThreadInAHandler();
        done = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 30000));
}

// A test body's click() runs the button's slots as the user's click would.
TEST(StallSubject, SlotThatHoldsTheMainThread)
{
    QPushButton button;
    QObject::connect(&button, &QPushButton::clicked, &button, [] { holdTheMainThreadInAHandler(); });
    button.click();
    SUCCEED() << "the slot ran";
}

TEST(StallSubject, HandlerWhoseLoopKeepsAnswering)
{
    bool done = false;
    QTimer::singleShot(0, qApp, [&] {
        QEventLoop loop;
        QTimer::singleShot(400, &loop, &QEventLoop::quit);
        loop.exec();
        done = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 30000));
}

// QtCore never ends the emission of a sender deleted by its own slot: the
// test's wait after it is still outside any handler.
TEST(StallSubject, TestCodeAfterASlotDeletedItsSender)
{
    auto *button = new QPushButton;
    QObject::connect(button, &QPushButton::clicked, [button] { delete button; });
    button->click();
    QThread::msleep(400);
    SUCCEED() << "the test's own wait came after the slot";
}

TEST(StallSubject, TestCodeOutsideTheEventLoop)
{
    QThread::msleep(400);
    SUCCEED() << "the test's own wait, outside any handler, is no stall";
}
