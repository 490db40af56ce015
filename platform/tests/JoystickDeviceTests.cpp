#include "platform/RegisteredHooks.h"
#include "tests/support/Eventually.h"
#include "tests/support/JoystickFixtures.h"

#include "platform/InputEventStreamParser.h"
#include "platform/QRXComputerInformation.h"
#include "platform/QRXJoystick.h"
#include "platform/QRXJoystickElement.h"
#include "platform/QRXString.h"
#include "platform/QRXUserNotificationCenter.h"
#include "platform/QRXVirtualKeycode.h"
#include "platform/UdevControllerWatcher.h"

#include <QCoreApplication>
#include <QTest>

#include <linux/input-event-codes.h>

#include <gtest/gtest.h>

namespace {

QRXHIDElementRef element(int page, std::uint32_t cookie, qint64 minimum, qint64 maximum, std::optional<qint64> value,
                         int length = 4)
{
    QRXHIDElementRef ref;
    ref.usagePage = page;
    ref.cookie = cookie;
    ref.logicalMinimum = minimum;
    ref.logicalMaximum = maximum;
    ref.currentValue = value;
    ref.currentValueLength = length;
    return ref;
}

QRXJoystickPtr joystickWith(const QVariantMap &properties, const QList<QRXHIDElementRef> &elements = {})
{
    return QRXJoystick::initDeviceWithRef(std::make_shared<QRXHIDDevice>(properties, elements, HIDUsageGamePad));
}

} // namespace

TEST(JoystickElementTest, ClassifiesEachControlByPageRangeAndRest)
{
    struct Case
    {
        const char *what;
        QRXHIDElementRef ref;
        int group;
    };
    const Case cases[] = {
        {"a button resting at 0 (the axis rule matches first, the button rule wins)", element(9, 1, 0, 1, 0), 0},
        {"a centred axis of 0 to 255", element(1, 2, 0, 255, 128), 2},
        {"a symmetric axis", element(1, 3, -127, 127, 0), 2},
        {"a 10-bit axis resting at 512", element(1, 4, 0, 1023, 512), 2},
        {"a trigger", element(1, 5, 0, 255, 0), 3},
        {"a hat resting at 8", element(1, 6, 0, 7, 8), 1},
        {"a hat resting at 15", element(1, 7, 0, 7, 15), 1},
        {"0 to 7 resting at 0 is an axis", element(1, 8, 0, 7, 0), 2},
        {"an unreadable value rests at the minimum", element(1, 9, 0, 255, std::nullopt), 3},
        {"a value longer than 4 bytes rests at the minimum", element(1, 10, 0, 255, 128, 8), 3},
        {"a keyboard key", element(7, 11, 0, 1, 0), 0},
        {"another keyboard control", element(7, 12, 0, 255, 0), 5},
        {"an LED", element(8, 13, 0, 1, 0), 4},
        {"equal minimum and maximum", element(1, 14, 3, 3, 3), 5},
    };
    for (const Case &test : cases) {
        const QRXJoystickElementPtr made = QRXJoystickElement::initElementWithRef(test.ref);
        ASSERT_TRUE(made) << test.what;
        EXPECT_EQ(made->keyGroup(), test.group) << test.what;
        EXPECT_EQ(made->lastValue(), made->defaultValue()) << test.what;
    }
    EXPECT_EQ(QRXJoystickElement::initElementWithRef(element(1, 2, 0, 255, 128))->defaultValue(), 128);
    EXPECT_EQ(QRXJoystickElement::initElementWithRef(element(1, 2, 0, 255, std::nullopt))->defaultValue(), 0);
}

TEST(JoystickElementTest, VendorPagesAndOrphansMakeNoElement)
{
    EXPECT_FALSE(QRXJoystickElement::initElementWithRef(element(0xFF00, 1, 0, 255, 0)));
    QRXHIDElementRef orphan = element(9, 1, 0, 1, 0);
    orphan.hasDevice = false;
    EXPECT_FALSE(QRXJoystickElement::initElementWithRef(orphan));
}

TEST(JoystickElementTest, ListWalksCollectionsDepthFirstAndKeepsTheFirstOfACookie)
{
    QRXHIDElementRef collection;
    collection.type = HIDElementTypeCollection;
    collection.children = {element(9, 3, 0, 1, 0), element(1, 1, 0, 255, 0), element(8, 9, 0, 1, 0)};
    const QList<QRXHIDElementRef> refs = {element(9, 1, 0, 1, 0), collection, element(1, 4, 3, 3, 3),
                                          element(0xFF00, 5, 0, 1, 0), element(1, 6, 0, 255, 128)};
    const QList<QRXJoystickElementPtr> list = QRXJoystick::arrayWithElements(refs);
    QList<std::uint32_t> cookies;
    for (const QRXJoystickElementPtr &made : list)
        cookies << made->identifier();
    EXPECT_EQ(cookies, (QList<std::uint32_t>{1, 3, 6}));
    EXPECT_EQ(list.at(0)->keyGroup(), JoystickElementGroupButton);
}

TEST(JoystickTest, RecordedCapabilitiesGiveStableCookiesAndOneHat)
{
    const QRXJoystickPtr pad = QRXJoystick::initDeviceWithRef(
        QRXHIDDevice::deviceWithCapabilities(recordedCapabilities(QStringLiteral("xbox360-pad.json")), HIDUsageGamePad));
    ASSERT_TRUE(pad);
    ASSERT_EQ(pad->elements().size(), 11 + 6 + 1);
    EXPECT_EQ(pad->elements().at(0)->identifier(), std::uint32_t(BTN_SOUTH));
    EXPECT_EQ(pad->elements().at(0)->keyType(), HIDPageButton);
    struct Expected
    {
        std::uint32_t cookie;
        int group;
    };
    const Expected axes[] = {{QRXHIDDevice::cookieOfAxis(ABS_X), 2}, {QRXHIDDevice::cookieOfAxis(ABS_Y), 2},
                             {QRXHIDDevice::cookieOfAxis(ABS_Z), 3}, {QRXHIDDevice::cookieOfAxis(ABS_RX), 2},
                             {QRXHIDDevice::cookieOfAxis(ABS_RY), 2}, {QRXHIDDevice::cookieOfAxis(ABS_RZ), 3},
                             {QRXHIDDevice::cookieOfAxis(ABS_HAT0X), 1}};
    for (int index = 0; index < 7; ++index) {
        EXPECT_EQ(pad->elements().at(11 + index)->identifier(), axes[index].cookie) << index;
        EXPECT_EQ(pad->elements().at(11 + index)->keyGroup(), axes[index].group) << index;
    }
    EXPECT_EQ(pad->elementWithIdentifier(QRXHIDDevice::cookieOfAxis(ABS_HAT0X))->defaultValue(), 8);
    EXPECT_FALSE(pad->elementWithIdentifier(QRXHIDDevice::cookieOfAxis(ABS_HAT0Y)));
    // The names of the controls count within their group.
    EXPECT_EQ(pad->nameForElementAtIndex(2), QStringLiteral("Button 3"));
    EXPECT_EQ(pad->nameForElementAtIndex(13), QStringLiteral("Lever 1"));
    EXPECT_EQ(pad->nameForElementAtIndex(14), QStringLiteral("Analog Axis 3"));
    EXPECT_EQ(pad->nameForElementAtIndex(17), QStringLiteral("Arrows 1"));
    EXPECT_EQ(pad->deviceName(), QStringLiteral("Microsoft X-Box 360 pad (Microsoft Corp.)"));
    EXPECT_EQ(pad->uniqueIdentifier(), QStringLiteral("1118 - 654 - ? - ? - ?"));
}

TEST(JoystickTest, CapabilitiesComeOnlyFromRealDevicesOrRecordings)
{
    // libevdev asks the kernel: a pipe or a plain file can't answer.
    EXPECT_FALSE(JoystickCapabilities::readFromDeviceNode(QStringLiteral("/nonexistent/event0")));
    EXPECT_FALSE(JoystickCapabilities::readFromDeviceNode(fixturePath(QStringLiteral("joysticks/xbox360-pad.json"))));
    EXPECT_FALSE(JoystickCapabilities::fromJson("[1, 2]"));
    EXPECT_FALSE(JoystickCapabilities::fromJson("{not json"));
    const JoystickCapabilities recorded = recordedCapabilities(QStringLiteral("ps4-controller.json"));
    const std::optional<JoystickCapabilities> again = JoystickCapabilities::fromJson(recorded.toJson());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->name, recorded.name);
    EXPECT_EQ(again->keyCodes, recorded.keyCodes);
    ASSERT_EQ(again->axes.size(), recorded.axes.size());
    EXPECT_EQ(again->axes.at(0).maximum, 255);
    EXPECT_EQ(again->uniqueId, QStringLiteral("a4:53:85:1e:22:90"));
}

TEST(JoystickTest, PlaystationFourLayoutCarriesTheCookiesOfItsReports)
{
    const QRXJoystickPtr pad = QRXJoystick::initDeviceWithRef(QRXHIDDevice::playstation4DeviceWithCapabilities(
        recordedCapabilities(QStringLiteral("ps4-controller.json")), HIDUsageGamePad));
    ASSERT_TRUE(pad);
    for (std::uint32_t cookie = 2; cookie <= 15; ++cookie)
        EXPECT_EQ(pad->elementWithIdentifier(cookie)->keyGroup(), JoystickElementGroupButton) << cookie;
    for (std::uint32_t cookie = 16; cookie <= 19; ++cookie)
        EXPECT_EQ(pad->elementWithIdentifier(cookie)->keyGroup(), JoystickElementGroupAnalogAxis) << cookie;
    EXPECT_EQ(pad->elementWithIdentifier(20)->keyGroup(), JoystickElementGroupArrows);
    EXPECT_FALSE(pad->elementWithIdentifier(21));
    EXPECT_EQ(pad->elementWithIdentifier(22)->keyGroup(), JoystickElementGroupLever);
    EXPECT_EQ(pad->elementWithIdentifier(23)->keyGroup(), JoystickElementGroupLever);
    EXPECT_EQ(pad->deviceName(), QStringLiteral("Playstation 4 Controller"));
    // The device's unique id is its serial number.
    EXPECT_EQ(pad->uniqueIdentifier(), QStringLiteral("1356 - 2508 - a4:53:85:1e:22:90 - ? - ?"));
}

TEST(JoystickTest, NamesAndIdentifiersAreCleanedUp)
{
    struct Case
    {
        const char *what;
        QVariantMap properties;
        QString name;
        QString identifier;
    };
    const auto props = [](std::initializer_list<std::pair<const char *, QVariant>> list) {
        QVariantMap map;
        for (const auto &[key, value] : list)
            map.insert(QString::fromLatin1(key), value);
        return map;
    };
    const Case cases[] = {
        {"doubled and trailing blanks", props({{"Product", QStringLiteral("Game  Pad   ")}, {"VendorID", 1}, {"ProductID", 2}}),
         QStringLiteral("Game Pad"), QStringLiteral("1 - 2 - ? - ? - ?")},
        {"a manufacturer of blanks", props({{"Product", QStringLiteral("Stick")}, {"Manufacturer", QStringLiteral("   ")}}),
         QStringLiteral("Stick"), QStringLiteral("0 - 0 - ? - ? - ?")},
        {"no product", props({{"Manufacturer", QStringLiteral("Acme")}, {"SerialNumber", QStringLiteral("S  1 ")}}),
         QStringLiteral("Unknown joystick (Acme)"), QStringLiteral("0 - 0 - S 1 - ? - ?")},
        {"a serial of blanks", props({{"Product", QStringLiteral("Pad")}, {"SerialNumber", QStringLiteral("  ")}}),
         QStringLiteral("Pad"), QStringLiteral("0 - 0 - (null) - ? - ?")},
        {"a known device", props({{"Product", QStringLiteral("Other")}, {"VendorID", 1356}, {"ProductID", 616}}),
         QStringLiteral("Playstation 3 Controller"), QStringLiteral("1356 - 616 - ? - ? - ?")},
        {"the decoded controller without serial",
         props({{"VendorID", 1356}, {"ProductID", 2508}}), QStringLiteral("Playstation 4 Controller"),
         QStringLiteral("1356 - 2508 - ? - ? - ?")},
    };
    for (const Case &test : cases) {
        const QRXJoystickPtr joystick = joystickWith(test.properties);
        EXPECT_EQ(joystick->deviceName(), test.name) << test.what;
        EXPECT_EQ(joystick->uniqueIdentifier(), test.identifier) << test.what;
    }
    EXPECT_TRUE(QRXString::removeExtraSpaces(QStringLiteral("    ")).isNull());
    EXPECT_EQ(QRXString::removeExtraSpaces(QStringLiteral("  a\t  b  ")), QStringLiteral(" a\t b"));
    // Two controllers each keep their own.
    const QRXJoystickPtr first = joystickWith(props({{"Product", QStringLiteral("One")}, {"SerialNumber", QStringLiteral("1")}}));
    const QRXJoystickPtr second = joystickWith(props({{"Product", QStringLiteral("Two")}, {"SerialNumber", QStringLiteral("2")}}));
    EXPECT_NE(first->uniqueIdentifier(), second->uniqueIdentifier());
    EXPECT_NE(first->deviceRef(), second->deviceRef());
    EXPECT_EQ(first->deviceName(), QStringLiteral("One"));
    EXPECT_FALSE(QRXJoystick::initDeviceWithRef(nullptr));
}

TEST(JoystickTest, LowBatteryIsAnnouncedOnceAfterEachFullLevel)
{
    const RegisteredHooks::Scope hooks;
    QStringList shown;
    QRXUserNotificationCenter::setPresenter([&shown](const QString &title, const QString &message) {
        shown << title + QStringLiteral(": ") + message;
    });
    const QRXJoystickPtr joystick = joystickWith({{QStringLiteral("Product"), QStringLiteral("Pad")}});
    joystick->setBattery(0.05f);
    joystick->setBattery(0.03f);
    ASSERT_EVENTUALLY_EQ(shown, QStringList{QStringLiteral("Pad: Battery at 5%")}, 5000);
    joystick->setBattery(1.0f);
    joystick->setBattery(0.1f);
    ASSERT_EVENTUALLY_EQ(shown.size(), 2, 5000);
    EXPECT_EQ(shown.last(), QStringLiteral("Pad: Battery at 10%"));
    const QRXJoystickPtr half = joystickWith({{QStringLiteral("Product"), QStringLiteral("Half")}});
    half->setBattery(0.5f);
    half->setBattery(0.05f);
    // An announcement after it comes the same way: had the half-full pad's
    // fall been announced, it would be shown before.
    joystick->setBattery(1.0f);
    joystick->setBattery(0.05f);
    ASSERT_EVENTUALLY_EQ(shown.size(), 3, 5000);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Pad: Battery at 5%"), QStringLiteral("Pad: Battery at 10%"),
                                  QStringLiteral("Pad: Battery at 5%")}));
    EXPECT_FLOAT_EQ(half->battery(), 0.05f);
}

TEST(InputEventStreamTest, FramesButtonsAxesAndMergesTheHat)
{
    InputEventStreamParser parser;
    QByteArray stream = InputEventStreamParser::record(EV_KEY, BTN_SOUTH, 1)
                        + InputEventStreamParser::record(EV_ABS, ABS_X, -20000)
                        + InputEventStreamParser::record(EV_ABS, ABS_HAT0X, 1)
                        + InputEventStreamParser::record(EV_ABS, ABS_HAT0Y, -1)
                        + InputEventStreamParser::record(EV_SYN, SYN_REPORT, 0)
                        + InputEventStreamParser::record(EV_KEY, BTN_SOUTH, 2) // a repeat
                        + InputEventStreamParser::record(EV_ABS, ABS_HAT0Y, 0)
                        + InputEventStreamParser::record(EV_SYN, SYN_REPORT, 0);
    // Cut inside a record: its rest comes with the next bytes.
    const QList<QRXHIDElementEvent> first = parser.parse(stream.left(stream.size() - 5));
    const QList<QRXHIDElementEvent> second = parser.parse(stream.right(5));
    ASSERT_EQ(first.size(), 3);
    EXPECT_EQ(first.at(0).cookie, std::uint32_t(BTN_SOUTH));
    EXPECT_EQ(first.at(0).value, 1);
    EXPECT_EQ(first.at(1).cookie, QRXHIDDevice::cookieOfAxis(ABS_X));
    EXPECT_EQ(first.at(1).value, -20000);
    EXPECT_EQ(first.at(2).cookie, QRXHIDDevice::cookieOfAxis(ABS_HAT0X));
    EXPECT_EQ(first.at(2).value, 1); // up and right
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(second.at(0).value, 2); // right alone
}

TEST(InputEventStreamTest, DropsWhatFollowsAnOverrunUpToTheNextReport)
{
    InputEventStreamParser parser;
    const QList<QRXHIDElementEvent> events = parser.parse(
        InputEventStreamParser::record(EV_KEY, BTN_EAST, 1) + InputEventStreamParser::record(EV_SYN, SYN_DROPPED, 0)
        + InputEventStreamParser::record(EV_KEY, BTN_WEST, 1) + InputEventStreamParser::record(EV_SYN, SYN_REPORT, 0)
        + InputEventStreamParser::record(EV_KEY, BTN_NORTH, 1) + InputEventStreamParser::record(EV_SYN, SYN_REPORT, 0));
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events.at(0).cookie, std::uint32_t(BTN_NORTH));
}

TEST(InputEventStreamTest, HatDirectionsGoClockwiseFromUp)
{
    const int expected[3][3] = {{7, 0, 1}, {6, 8, 2}, {5, 4, 3}};
    for (int vertical = -1; vertical <= 1; ++vertical) {
        for (int horizontal = -1; horizontal <= 1; ++horizontal)
            EXPECT_EQ(InputEventStreamParser::hatDirection(horizontal, vertical), expected[vertical + 1][horizontal + 1]);
    }
}

TEST(ControllerWatchTest, OnlyControllersThatDontTypeAreRead)
{
    EXPECT_TRUE(UdevControllerWatcher::isGameController(QStringLiteral("1"), QString()));
    EXPECT_FALSE(UdevControllerWatcher::isGameController(QStringLiteral("1"), QStringLiteral("1")));
    EXPECT_FALSE(UdevControllerWatcher::isGameController(QString(), QStringLiteral("1")));
    EXPECT_FALSE(UdevControllerWatcher::isGameController(QString(), QString()));
}

TEST(VirtualKeycodeTest, NamesAndKeySymbolsOfTheMappingFilesCodes)
{
    struct Case
    {
        std::uint16_t code;
        const char *name;
        unsigned long keysym;
    };
    const Case cases[] = {{0x00, "A", 'a'},         {0x0D, "W", 'w'},          {0x31, "Space", 0x20},
                          {0x24, "Return", 0xff0d}, {0x35, "Escape", 0xff1b},   {0x7B, "Left Arrow", 0xff51},
                          {0x7E, "Up Arrow", 0xff52}, {0x7D, "Down Arrow", 0xff54}, {0x38, "Shift", 0xffe1},
                          {0x7A, "F1", 0xffbe},     {0x52, "Keypad 0", 0xffb0}};
    for (const Case &test : cases) {
        EXPECT_EQ(QRXVirtualKeycode::nameOfVirtualKeycode(test.code), QString::fromLatin1(test.name)) << test.code;
        EXPECT_EQ(QRXVirtualKeycode::keysymOfVirtualKeycode(test.code), test.keysym) << test.code;
    }
    EXPECT_TRUE(QRXVirtualKeycode::nameOfVirtualKeycode(0x0A).isNull());
    EXPECT_EQ(QRXVirtualKeycode::keysymOfVirtualKeycode(0xFFFF), 0ul);
    const QStringList names = QRXVirtualKeycode::allKeyNames();
    EXPECT_EQ(names.size(), QRXVirtualKeycode::virtualKeycodeNames().size());
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size());
}

TEST(VirtualKeycodeTest, KeysAreNamedAsTheKeyboardInUseNamesThem)
{
    struct Case
    {
        std::uint16_t code;
        const char *nameHere;
        const char *macName;
        unsigned long keysym;
    };
    const Case cases[] = {{0x33, "Backspace", "Delete", 0xff08},      {0x75, "Delete", "Forward Delete", 0xffff},
                          {0x72, "Insert", "Help", 0xff63},           {0x37, "Super", "Command", 0xffeb},
                          {0x36, "Right Super", "Right Command", 0xffec}, {0x3A, "Alt", "Option", 0xffe9},
                          {0x3D, "Right Alt", "Right Option", 0xffea}, {0x3F, "Hyper", "Function", 0xffed},
                          {0x47, "Num Lock", "Keypad Clear", 0xff7f}};
#ifndef Q_OS_MACOS
    const QStringList namesHere = QRXVirtualKeycode::allKeyNames();
    for (const Case &test : cases) {
        const QString name = QString::fromLatin1(test.nameHere);
        const QString macName = QString::fromLatin1(test.macName);
        EXPECT_EQ(QRXVirtualKeycode::nameOfVirtualKeycode(test.code), name) << test.code;
        EXPECT_EQ(QRXVirtualKeycode::virtualKeycodeNames().value(test.code), name) << test.code;
        EXPECT_EQ(QRXVirtualKeycode::virtualKeycodeOfName(name), test.code) << test.nameHere;
        EXPECT_EQ(QRXVirtualKeycode::keysymOfVirtualKeycode(test.code), test.keysym) << test.code;
        // A Mac's name still means its key, unless it is what this keyboard calls another key.
        if (!namesHere.contains(macName)) {
            EXPECT_EQ(QRXVirtualKeycode::virtualKeycodeOfName(macName), test.code) << test.macName;
        }
    }
    EXPECT_EQ(QRXVirtualKeycode::virtualKeycodeOfName(QStringLiteral("Delete")), std::uint16_t(0x75));
    EXPECT_FALSE(QRXVirtualKeycode::virtualKeycodeOfName(QStringLiteral("No such key")));
#endif

    // On a Mac every key keeps the Mac's name.
    const QRXComputerInformation::ScopedMacOsVersion scopedMacOsVersion(QStringLiteral("10.13.6"));
    for (const Case &test : cases) {
        EXPECT_EQ(QRXVirtualKeycode::nameOfVirtualKeycode(test.code), QString::fromLatin1(test.macName)) << test.code;
        EXPECT_EQ(QRXVirtualKeycode::virtualKeycodeOfName(QString::fromLatin1(test.macName)), test.code) << test.macName;
    }
    EXPECT_EQ(QRXVirtualKeycode::virtualKeycodeOfName(QStringLiteral("Delete")), std::uint16_t(0x33));
}
