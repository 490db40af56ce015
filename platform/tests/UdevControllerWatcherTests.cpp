// The game controllers as udev and their device nodes give them, on a system
// recorded by umockdev: a PlayStation 4 controller as a desktop user of Debian
// has it, its evdev node readable and its hidraw node out of reach (udev names
// the node, but it can't be opened).
#include "tests/support/JoystickFixtures.h"

#include "platform/QRXJoystickObserver.h"
#include "platform/UserDefaults.h"
#include "platform/UserDefaultsKeys.h"

#include <QTest>

#include <linux/input-event-codes.h>

#include <gtest/gtest.h>

TEST(UdevControllerWatcherTest, APlaystation4ControllerWithoutHidrawIsReadThroughItsEvdevNode)
{
    // The receiver is in place before the controllers are looked for: the
    // recorded presses come as soon as the node is opened.
    UserDefaults::setObject(true, UserDefaultsKeys::disableKeyCapture);
    QRXJoystickObserver &observer = QRXJoystickObserver::sharedObserver();
    RecordingActionDelegate delegate;
    observer.setActionDelegate(&delegate);
    UserDefaults::removeObjectForKey(UserDefaultsKeys::disableKeyCapture);
    observer.searchForJoysticks();

    const QString identifier = QStringLiteral("1356 - 2508 - a4:53:85:1e:22:90 - ? - ?");
    ASSERT_TRUE(QTest::qWaitFor([&delegate] { return delegate.calls().size() >= 2; }))
        << "calls: " << delegate.calls().size() << ", devices: " << observer.devicesList().size();
    EXPECT_EQ(delegate.calls(), (QList<RecordingActionDelegate::Call>{{identifier, BTN_SOUTH, 1}, {identifier, BTN_SOUTH, 0}}));
    const QRXJoystickPtr joystick = observer.joystickWithUniqueIdentifier(identifier);
    ASSERT_TRUE(joystick);
    EXPECT_EQ(joystick->deviceName(), QStringLiteral("Playstation 4 Controller"));
    EXPECT_TRUE(joystick->reportsUnreadable());
    // Its controls are those of its evdev node.
    EXPECT_TRUE(joystick->elementWithIdentifier(BTN_SOUTH));
    EXPECT_TRUE(joystick->elementWithIdentifier(QRXHIDDevice::cookieOfAxis(ABS_HAT0X)));
    observer.setActionDelegate(nullptr);
}
