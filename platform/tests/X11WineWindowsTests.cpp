// The windows of given processes on a real X server (Xvfb): found by their
// _NET_WM_PID, raised and closed by size, and nobody else's touched. The test
// makes the windows itself and names a child process in some of them.
#include "platform/X11WineWindows.h"

#include <QProcess>
#include <QRect>
#include <QSet>

#include <gtest/gtest.h>

#include <unistd.h>

// Xlib's macros (None, Bool, Status...) would rename what gtest declares.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

class X11WineWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        display = XOpenDisplay(nullptr);
        if (!display)
            GTEST_SKIP() << "no X display";
        child.start(QStringLiteral("sleep"), {QStringLiteral("60")});
        ASSERT_TRUE(child.waitForStarted());
        childPid = child.processId();
    }
    void TearDown() override
    {
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            child.waitForFinished();
        }
        if (display)
            XCloseDisplay(display);
    }

    Window makeWindow(Window parent, QRect frame, qint64 pid, bool mapped = true)
    {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        const Window window = XCreateWindow(display, parent, frame.x(), frame.y(), unsigned(frame.width()),
                                            unsigned(frame.height()), 0, CopyFromParent, InputOutput, CopyFromParent,
                                            CWOverrideRedirect, &attributes);
        if (pid > 0) {
            const unsigned long value = static_cast<unsigned long>(pid);
            XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                            PropModeReplace, reinterpret_cast<const unsigned char *>(&value), 1);
        }
        if (mapped)
            XMapWindow(display, window);
        XSync(display, False);
        return window;
    }
    Window root() const { return DefaultRootWindow(display); }
    quint64 top(const X11WineWindows &windows) const
    {
        const QList<quint64> order = windows.stackingOrder();
        return order.isEmpty() ? 0 : order.last();
    }

    Display *display = nullptr;
    QProcess child;
    qint64 childPid = 0;
};

}

TEST_F(X11WineWindowsTest, OnlyTheNamedProcesssShownWindowsAreListedWithTheirPlaceAndSize)
{
    const Window own = makeWindow(root(), {10, 20, 200, 100}, ::getpid());
    const Window childs = makeWindow(root(), {50, 60, 333, 177}, childPid);
    makeWindow(root(), {0, 0, 40, 40}, childPid, false); // never shown
    makeWindow(root(), {0, 0, 50, 50}, 0);               // names no process

    X11WineWindows windows;
    ASSERT_TRUE(windows.isAvailable());
    const QList<QVariantMap> listed = windows.windowsOfProcess(childPid);
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.first().value(X11WineWindows::WindowNumberKey).toULongLong(), quint64(childs));
    EXPECT_EQ(listed.first().value(X11WineWindows::WindowOwnerPIDKey).toLongLong(), childPid);
    const QVariantMap bounds = listed.first().value(X11WineWindows::WindowBoundsKey).toMap();
    EXPECT_EQ(bounds, (QVariantMap{{QStringLiteral("X"), 50}, {QStringLiteral("Y"), 60},
                                   {QStringLiteral("Width"), 333}, {QStringLiteral("Height"), 177}}));
    EXPECT_EQ(windows.windowOfProcessWithSize(childPid, {333, 177}), listed.first());
    EXPECT_TRUE(windows.windowOfProcessWithSize(childPid, {200, 100}).isEmpty()) << "that size is another program's";
    EXPECT_EQ(windows.windowsOfProcess(::getpid()).size(), 1);
    EXPECT_TRUE(windows.windowsOfProcess(1).isEmpty());
    EXPECT_TRUE(windows.windowsOfProcess(0).isEmpty());
    EXPECT_EQ(windows.processOfWindow(own), qint64(::getpid()));
}

TEST_F(X11WineWindowsTest, RaisingPutsTheProcesssWindowsOnTopAndLeavesTheOthersInTheirOrder)
{
    const Window childs = makeWindow(root(), {50, 60, 333, 177}, childPid);
    // A window manager's frame around a client of the child.
    const Window frame = makeWindow(root(), {400, 60, 220, 140}, 0);
    makeWindow(frame, {0, 20, 220, 120}, childPid);
    const Window other = makeWindow(root(), {0, 0, 100, 100}, ::getpid());
    const Window another = makeWindow(root(), {0, 0, 90, 90}, 0);
    XRaiseWindow(display, other);
    XRaiseWindow(display, another);
    XSync(display, False);

    X11WineWindows windows;
    ASSERT_EQ(top(windows), quint64(another));
    ASSERT_EQ(windows.windowsOfProcess(childPid).size(), 2) << "the framed client too";
    EXPECT_TRUE(windows.raiseWindowsOfProcess(childPid));
    XSync(display, False);
    const QList<quint64> order = windows.stackingOrder();
    ASSERT_GE(order.size(), 4);
    EXPECT_EQ(QSet<quint64>({order.at(order.size() - 1), order.at(order.size() - 2)}),
              QSet<quint64>({quint64(childs), quint64(frame)}));
    EXPECT_EQ(windows.processOfWindow(frame), childPid) << "a frame stands for its client";
    // The others keep their order below.
    EXPECT_LT(order.indexOf(other), order.indexOf(another));
    EXPECT_LT(order.indexOf(another), order.indexOf(childs));

    // A process with no window raises nothing, and moves nothing.
    EXPECT_FALSE(windows.raiseWindowsOfProcess(1));
    EXPECT_EQ(windows.stackingOrder(), order);
}

TEST_F(X11WineWindowsTest, AnApplicationIsClosedOnlyByTheSizeOfItsOwnWindow)
{
    makeWindow(root(), {50, 60, 333, 177}, childPid);
    makeWindow(root(), {10, 20, 200, 100}, ::getpid());
    X11WineWindows windows;

    // The size of another program's window, and a size it has not.
    EXPECT_FALSE(windows.closeApplicationWithWindowSize(childPid, {200, 100}));
    EXPECT_FALSE(windows.closeApplicationWithWindowSize(childPid, {332, 177}));
    EXPECT_FALSE(child.waitForFinished(200));
    // This program is never closed, whatever its windows.
    EXPECT_FALSE(windows.closeApplicationWithWindowSize(::getpid(), {200, 100}));

    EXPECT_TRUE(windows.closeApplicationWithWindowSize(childPid, {333, 177}));
    ASSERT_TRUE(child.waitForFinished(5000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
}

TEST(X11WineWindowsWithoutDisplayTest, NothingIsDoneWithoutAnXDisplay)
{
    X11WineWindows windows(QByteArrayLiteral(":4242"));
    EXPECT_FALSE(windows.isAvailable());
    EXPECT_TRUE(windows.windowsOfProcess(::getpid()).isEmpty());
    EXPECT_FALSE(windows.raiseWindowsOfProcess(::getpid()));
    EXPECT_FALSE(windows.closeApplicationWithWindowSize(1, {1, 1}));
    EXPECT_TRUE(windows.stackingOrder().isEmpty());
    EXPECT_EQ(windows.activeWindow(), 0u);
    EXPECT_EQ(windows.processOfWindow(1), 0);
}
