// The game controllers as udev and their device nodes give them, on a system
// recorded by umockdev: two PlayStation 4 controllers, one as a desktop user
// of Debian has it, its evdev node readable and its hidraw node out of reach
// (udev names the node, but it can't be opened), the other with its hidraw
// node readable.
#include "tests/support/JoystickFixtures.h"

#include "platform/QRXJoystickObserver.h"
#include "platform/UserDefaults.h"
#include "platform/UserDefaultsKeys.h"

#include <QTest>

#include <algorithm>

#include <linux/input-event-codes.h>

#include <gtest/gtest.h>

TEST(UdevControllerWatcherTest, APlaystation4ControllerWithoutHidrawIsReadThroughItsEvdevNode)
{
    // The receiver is in place before the controllers are looked for: the
    // recorded input comes as soon as the nodes are opened.
    UserDefaults::setObject(true, UserDefaultsKeys::disableKeyCapture);
    QRXJoystickObserver &observer = QRXJoystickObserver::sharedObserver();
    RecordingActionDelegate delegate;
    observer.setActionDelegate(&delegate);
    UserDefaults::removeObjectForKey(UserDefaultsKeys::disableKeyCapture);
    observer.searchForJoysticks();

    const QString withoutHidraw = QStringLiteral("1356 - 2508 - a4:53:85:1e:22:90 - ? - ?");
    const QString withHidraw = QStringLiteral("1356 - 2508 - a4:53:85:1e:22:91 - ? - ?");
    ASSERT_TRUE(QTest::qWaitFor([&delegate] { return delegate.calls().size() >= 3; }))
        << "calls: " << delegate.calls().size() << ", devices: " << observer.devicesList().size();
    // The two streams are read apart: only each controller's own order holds.
    QList<RecordingActionDelegate::Call> calls = delegate.calls();
    std::stable_sort(calls.begin(), calls.end(),
                     [](const auto &one, const auto &other) { return std::get<0>(one) < std::get<0>(other); });
    EXPECT_EQ(calls, (QList<RecordingActionDelegate::Call>{
                         {withoutHidraw, BTN_SOUTH, 1}, {withoutHidraw, BTN_SOUTH, 0}, {withHidraw, 5, 1}}));

    const QRXJoystickPtr evdevOnly = observer.joystickWithUniqueIdentifier(withoutHidraw);
    ASSERT_TRUE(evdevOnly);
    EXPECT_EQ(evdevOnly->deviceName(), QStringLiteral("Playstation 4 Controller"));
    EXPECT_TRUE(evdevOnly->reportsUnreadable());
    // Its controls are those of its evdev node.
    EXPECT_TRUE(evdevOnly->elementWithIdentifier(BTN_SOUTH));
    EXPECT_TRUE(evdevOnly->elementWithIdentifier(QRXHIDDevice::cookieOfAxis(ABS_HAT0X)));
    // The other is decoded from its reports as before, under its descriptor's cookies.
    const QRXJoystickPtr decoded = observer.joystickWithUniqueIdentifier(withHidraw);
    ASSERT_TRUE(decoded);
    EXPECT_FALSE(decoded->reportsUnreadable());
    EXPECT_FALSE(decoded->elementWithIdentifier(BTN_SOUTH));
    observer.setActionDelegate(nullptr);
}
