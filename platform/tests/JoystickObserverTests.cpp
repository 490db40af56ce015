#include "tests/support/Eventually.h"
#include "tests/support/JoystickFixtures.h"

#include "platform/InputEventStreamParser.h"
#include "platform/NSNotificationCenter.h"
#include "platform/NotificationNames.h"
#include "platform/PropertyList.h"
#include "platform/QRXJoystickObserver.h"
#include "platform/QRXUserNotificationCenter.h"
#include "platform/RegisteredHooks.h"
#include "platform/UserDefaults.h"

#include <QFile>
#include <QTest>

#include <linux/input-event-codes.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

class JoystickObserverTest : public testing::Test
{
protected:
    QRXJoystickObserver &observer = QRXJoystickObserver::sharedObserver();
    ConnectedControllers controllers;
    RecordingActionDelegate delegate;

    QRXJoystickPtr joystickOf(const QRXHIDDeviceRef &device) { return observer.joystickWithDeviceRef(device); }
};

using Calls = QList<std::pair<std::uint32_t, qint64>>;

} // namespace

TEST_F(JoystickObserverTest, ListsConnectionsAndRemovalsAndAnnouncesEachChange)
{
    int updates = 0;
    QObject context;
    NSNotificationCenter::defaultCenter()->addObserver(JoystickListUpdate, &context, [&updates](const QVariant &) { ++updates; });
    const int before = int(observer.devicesList().size());
    const QRXHIDDeviceRef pad = controllers.connect(QStringLiteral("xbox360-pad.json"));
    const QRXHIDDeviceRef ps4 = controllers.connectPlaystation4();
    ASSERT_EQ(observer.devicesList().size(), before + 2);
    EXPECT_EQ(observer.devicesList().at(before)->deviceRef(), joystickOf(pad)->deviceRef());
    EXPECT_EQ(observer.joystickWithUniqueIdentifier(QStringLiteral("1356 - 2508 - a4:53:85:1e:22:90 - ? - ?")),
              joystickOf(ps4));
    EXPECT_EQ(updates, 2);
    // A device that is not listed goes without a word.
    QRXDeviceObserver::sharedObserver().deviceRemoved(
        QRXHIDDevice::deviceWithCapabilities(recordedCapabilities(QStringLiteral("xbox360-pad.json")), HIDUsageGamePad));
    EXPECT_EQ(updates, 2);
    QRXDeviceObserver::sharedObserver().deviceRemoved(pad);
    EXPECT_EQ(updates, 3);
    EXPECT_FALSE(joystickOf(pad));
    EXPECT_EQ(observer.devicesList().size(), before + 1);
}

TEST_F(JoystickObserverTest, ElementEventsReachTheDelegateExceptTheDecodedController)
{
    const QRXHIDDeviceRef pad = controllers.connect(QStringLiteral("xbox360-pad.json"));
    const QRXHIDDeviceRef ps4 = controllers.connectPlaystation4();
    // The other PlayStation 4 controller sends element events like any joystick.
    JoystickCapabilities older = recordedCapabilities(QStringLiteral("ps4-controller.json"));
    older.product = 1476;
    const QRXHIDDeviceRef olderPad = controllers.connectDevice(QRXHIDDevice::deviceWithCapabilities(older, HIDUsageGamePad));
    // The decoded controller whose reports can't be read sends its element events.
    const QRXHIDDeviceRef unreadable = controllers.connectDevice(QRXHIDDevice::playstation4DeviceWithoutReports(
        recordedCapabilities(QStringLiteral("ps4-controller.json")), HIDUsageGamePad));
    const QList<QRXHIDElementEvent> press = {{std::uint32_t(BTN_SOUTH), HIDPageButton, 1, EV_KEY, BTN_SOUTH}};

    // Nobody to hand them to: nothing happens.
    QRXDeviceObserver::sharedObserver().deliverEvents(pad, press);
    observer.setActionDelegate(&delegate);
    QRXDeviceObserver::sharedObserver().deliverEvents(pad, press);
    QRXDeviceObserver::sharedObserver().deliverEvents(ps4, press);
    QRXDeviceObserver::sharedObserver().deliverEvents(olderPad, press);
    QRXDeviceObserver::sharedObserver().deliverEvents(unreadable, press);
    ASSERT_EQ(delegate.calls().size(), 3);
    EXPECT_EQ(std::get<0>(delegate.calls().at(0)), QStringLiteral("1118 - 654 - ? - ? - ?"));
    EXPECT_EQ(std::get<0>(delegate.calls().at(1)), QStringLiteral("1356 - 1476 - a4:53:85:1e:22:90 - ? - ?"));
    EXPECT_EQ(delegate.calls().at(2), (RecordingActionDelegate::Call{QStringLiteral("1356 - 2508 - a4:53:85:1e:22:90 - ? - ?"),
                                                                     BTN_SOUTH, 1}));
    EXPECT_FALSE(joystickOf(ps4)->reportsUnreadable());
    EXPECT_TRUE(joystickOf(unreadable)->reportsUnreadable());
    // The element's last value is the report decoder's alone.
    EXPECT_EQ(joystickOf(pad)->elementWithIdentifier(BTN_SOUTH)->lastValue(), 0);
}

TEST_F(JoystickObserverTest, DecodesUsbAndBluetoothReportsInTableOrder)
{
    const QRXHIDDeviceRef ps4 = controllers.connectPlaystation4();
    observer.setActionDelegate(&delegate);
    for (const bool bluetooth : {false, true}) {
        SCOPED_TRACE(bluetooth ? "Bluetooth" : "USB");
        // Back to rest between the two links.
        QRXDeviceObserver::sharedObserver().deliverReport(ps4, playstation4Report({}, bluetooth));
        delegate.clear();
        Playstation4State state;
        state.buttons4 = 0b1001; // cookies 2 and 5
        state.buttons6 = 0b10; // cookie 15
        state.leftX = 131; // inside the dead zone
        state.rightY = 20;
        state.hat = 6;
        state.rightTrigger = 200;
        state.battery = 255;
        QRXDeviceObserver::sharedObserver().deliverReport(ps4, playstation4Report(state, bluetooth));
        EXPECT_EQ(delegate.keysAndValues(), (Calls{{2, 1}, {5, 1}, {15, 1}, {19, 20}, {20, 6}, {23, 200}}));
        EXPECT_EQ(joystickOf(ps4)->elementWithIdentifier(16)->lastValue(), 131);
        // The same report again changes nothing.
        delegate.clear();
        QRXDeviceObserver::sharedObserver().deliverReport(ps4, playstation4Report(state, bluetooth));
        EXPECT_TRUE(delegate.calls().isEmpty());
        // Out of the dead zone it is sent.
        state.leftX = 134;
        QRXDeviceObserver::sharedObserver().deliverReport(ps4, playstation4Report(state, bluetooth));
        EXPECT_EQ(delegate.keysAndValues(), (Calls{{16, 134}}));
    }
}

TEST_F(JoystickObserverTest, AnAxisComingBackIntoTheDeadZoneIsSentOnce)
{
    const QRXHIDDeviceRef ps4 = controllers.connectPlaystation4();
    observer.setActionDelegate(&delegate);
    Playstation4State state;
    state.leftX = 200;
    QRXDeviceObserver::sharedObserver().deliverReport(ps4, playstation4Report(state, false));
    state.leftX = 130;
    QRXDeviceObserver::sharedObserver().deliverReport(ps4, playstation4Report(state, false));
    state.leftX = 127;
    QRXDeviceObserver::sharedObserver().deliverReport(ps4, playstation4Report(state, false));
    EXPECT_EQ(delegate.keysAndValues(), (Calls{{16, 200}, {16, 130}}));
}

TEST_F(JoystickObserverTest, ReportsOfWrongIdLengthOrDeviceAreIgnored)
{
    // The low battery the last report gives is announced here, not to
    // whichever test comes next.
    const RegisteredHooks::Scope hooks;
    QStringList shown;
    QRXUserNotificationCenter::setPresenter([&shown](const QString &title, const QString &message) {
        shown << title + QStringLiteral(": ") + message;
    });
    const QRXHIDDeviceRef ps4 = controllers.connectPlaystation4();
    const QRXHIDDeviceRef pad = controllers.connect(QStringLiteral("xbox360-pad.json"));
    Playstation4State pressed;
    pressed.buttons5 = 0xFF;
    pressed.battery = 10;
    // Without a delegate not even the battery is taken.
    QRXDeviceObserver::sharedObserver().deliverReport(ps4, playstation4Report(pressed, false));
    EXPECT_FLOAT_EQ(joystickOf(ps4)->battery(), 1.0f);
    observer.setActionDelegate(&delegate);
    QRXDeviceObserver::sharedObserver().deliverReport(ps4, playstation4Report(pressed, false, 78)); // id 1, 78 bytes
    QRXDeviceObserver::sharedObserver().deliverReport(ps4, playstation4Report(pressed, true, 64)); // id 17, 64 bytes
    QRXDeviceObserver::sharedObserver().deliverReport(ps4, playstation4Report(pressed, false, 64, 2));
    QRXDeviceObserver::sharedObserver().deliverReport(ps4, playstation4Report(pressed, false, 10));
    QRXDeviceObserver::sharedObserver().deliverReport(pad, playstation4Report(pressed, false));
    EXPECT_TRUE(delegate.calls().isEmpty());
    EXPECT_FLOAT_EQ(joystickOf(ps4)->battery(), 1.0f);
    QRXDeviceObserver::sharedObserver().deliverReport(ps4, playstation4Report(pressed, true));
    EXPECT_EQ(delegate.calls().size(), 8);
    EXPECT_FLOAT_EQ(joystickOf(ps4)->battery(), 10.0f / 255.0f);
    ASSERT_EVENTUALLY_EQ(shown, QStringList{joystickOf(ps4)->deviceName() + QStringLiteral(": Battery at 3%")}, 5000);
}

TEST_F(JoystickObserverTest, AControllerLackingSomeControlsSendsTheOthers)
{
    QList<QRXHIDElementRef> elements;
    for (std::uint32_t cookie : {3u, 17u}) {
        QRXHIDElementRef element;
        element.usagePage = cookie == 3 ? HIDPageButton : HIDPageGenericDesktop;
        element.cookie = cookie;
        element.logicalMaximum = cookie == 3 ? 1 : 255;
        element.currentValue = cookie == 3 ? 0 : 128;
        elements << element;
    }
    const QRXHIDDeviceRef partial = controllers.connectDevice(std::make_shared<QRXHIDDevice>(
        QVariantMap{{QStringLiteral("VendorID"), 1356}, {QStringLiteral("ProductID"), 2508}}, elements, HIDUsageGamePad));
    observer.setActionDelegate(&delegate);
    Playstation4State state;
    state.buttons4 = 0xF;
    state.leftY = 0;
    state.leftX = 0;
    QRXDeviceObserver::sharedObserver().deliverReport(partial, playstation4Report(state, false));
    EXPECT_EQ(delegate.keysAndValues(), (Calls{{3, 1}, {17, 0}}));
}

TEST_F(JoystickObserverTest, RecordedStreamsAreReadOnTheObserversThread)
{
    observer.setActionDelegate(&delegate);
    // An evdev stream through a pipe.
    int events[2];
    ASSERT_EQ(::pipe(events), 0);
    const QRXHIDDeviceRef pad =
        QRXHIDDevice::deviceWithCapabilities(recordedCapabilities(QStringLiteral("xbox360-pad.json")), HIDUsageGamePad);
    controllers.keep(pad);
    QRXDeviceObserver::sharedObserver().attachStream(pad, events[0], QRXDeviceStreamKind::InputEvents);
    const QByteArray records = InputEventStreamParser::record(EV_KEY, BTN_EAST, 1)
                               + InputEventStreamParser::record(EV_ABS, ABS_HAT0Y, 1)
                               + InputEventStreamParser::record(EV_SYN, SYN_REPORT, 0);
    ASSERT_EQ(::write(events[1], records.constData(), size_t(records.size())), records.size());
    ASSERT_EVENTUALLY_EQ(delegate.calls().size(), 2, 5000);
    EXPECT_EQ(delegate.keysAndValues(), (Calls{{BTN_EAST, 1}, {QRXHIDDevice::cookieOfAxis(ABS_HAT0X), 4}}));

    // Reports through a packet socket, one report a read, as hidraw gives them.
    int reports[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, reports), 0);
    const QRXHIDDeviceRef ps4 = QRXHIDDevice::playstation4DeviceWithCapabilities(
        recordedCapabilities(QStringLiteral("ps4-controller.json")), HIDUsageGamePad);
    controllers.keep(ps4);
    QRXDeviceObserver::sharedObserver().attachStream(ps4, reports[0], QRXDeviceStreamKind::Reports);
    delegate.clear();
    Playstation4State state;
    state.buttons5 = 0b100; // cookie 8
    const QByteArray usb = playstation4Report(state, false);
    state.buttons5 = 0;
    state.leftTrigger = 90;
    const QByteArray bluetooth = playstation4Report(state, true);
    ASSERT_EQ(::write(reports[1], usb.constData(), size_t(usb.size())), usb.size());
    ASSERT_EQ(::write(reports[1], bluetooth.constData(), size_t(bluetooth.size())), bluetooth.size());
    ASSERT_EVENTUALLY_EQ(delegate.calls().size(), 3, 5000);
    EXPECT_EQ(delegate.keysAndValues(), (Calls{{8, 1}, {8, 0}, {22, 90}}));

    // The end of a stream is the device's removal.
    ::close(events[1]);
    ::close(reports[1]);
    ASSERT_EVENTUALLY(!joystickOf(pad) && !joystickOf(ps4), 5000);
}

TEST_F(JoystickObserverTest, DisabledKeyCaptureListsNoDeviceButReadsTheNames)
{
    const QVariantMap names{{QStringLiteral("1 - 2 - ? - ? - ?"), QVariantMap{{QStringLiteral("Name"), QStringLiteral("Mine")}}}};
    QDir().mkpath(QFileInfo(QRXJoystickObserver::joystickNamesFilePath()).absolutePath());
    ASSERT_TRUE(PropertyList::writeToFile(QRXJoystickObserver::joystickNamesFilePath(), names));
    UserDefaults::setObject(true, QStringLiteral("Disable key capture"));
    observer.searchForJoysticks();
    observer.loadJoystickNames();
    controllers.connect(QStringLiteral("xbox360-pad.json"));
    EXPECT_TRUE(observer.devicesList().isEmpty());
    EXPECT_EQ(observer.joystickNames(), names);
    UserDefaults::removeObjectForKey(QStringLiteral("Disable key capture"));
    observer.searchForJoysticks();
    // Observing again, it hears of the controller present.
    EXPECT_EQ(observer.devicesList().size(), 1);
    QFile::remove(QRXJoystickObserver::joystickNamesFilePath());
    observer.loadJoystickNames();
    EXPECT_TRUE(observer.joystickNames().isEmpty());
}

TEST_F(JoystickObserverTest, NamesAreWrittenWholeKeepingOtherDevices)
{
    const QString path = QRXJoystickObserver::joystickNamesFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QVariantMap other{{QStringLiteral("Name"), QStringLiteral("Away")},
                            {QStringLiteral("Keys"), QVariantMap{{QStringLiteral("304"), QStringLiteral("Jump")}}}};
    ASSERT_TRUE(PropertyList::writeToFile(path, QVariantMap{{QStringLiteral("9 - 9 - ? - ? - ?"), other}}));
    observer.loadJoystickNames();
    observer.setJoystickNamesEntry(QStringLiteral("1 - 1 - ? - ? - ?"), {{QStringLiteral("Name"), QStringLiteral("Here")}});
    EXPECT_TRUE(observer.saveJoystickNames());
    const QVariantMap written = PropertyList::readDictionaryFromFile(path).valueOr(QVariantMap());
    EXPECT_EQ(written.value(QStringLiteral("9 - 9 - ? - ? - ?")).toMap(), other);
    EXPECT_EQ(written.value(QStringLiteral("1 - 1 - ? - ? - ?")).toMap().value(QStringLiteral("Name")), QStringLiteral("Here"));
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".tmp")));
    QFile::remove(path);
    observer.loadJoystickNames();
}
