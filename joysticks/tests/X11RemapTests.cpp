#include "tests/support/Eventually.h"
#include "tests/support/JoystickFixtures.h"

#include "installation/tests/WizardScreenshots.h"
#include "joysticks/NSJoystickComponentsManager.h"
#include "joysticks/NSJoystickMappingManager.h"
#include "joysticks/NSJoysticksManager.h"
#include "model/NSPortManager.h"
#include "platform/InputEventStreamParser.h"
#include "platform/PropertyList.h"
#include "platform/QRXDeviceSimulator.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <linux/input-event-codes.h>
#include <unistd.h>

#include <gtest/gtest.h>

// Last, for the macros of X it brings.
#include "tests/support/XClientWindow.h"

namespace {

const QString padIdentifier = QStringLiteral("1118 - 654 - ? - ? - ?");

} // namespace

TEST(X11RemapTest, ARecordedControllerStreamTypesKeysAndMovesThePointer)
{
    XClientWindow game;
    ASSERT_TRUE(game.display);
    ASSERT_TRUE(QRXDeviceSimulator::isAvailable());
    QTemporaryDir folder;
    const QString mapping = folder.path() + QStringLiteral("/MGJoysticksMapping.plist");
    ASSERT_TRUE(PropertyList::writeToFile(
        mapping, QVariantMap{{padIdentifier,
                              QVariantList{QVariantMap{{QStringLiteral("ID"), BTN_SOUTH}, {QStringLiteral("Replacer"), 0x31}},
                                           QVariantMap{{QStringLiteral("ID"), int(QRXHIDDevice::cookieOfAxis(ABS_HAT0X))},
                                                       {QStringLiteral("Replacer"), QVariantList{13, 2, 1, 0}}},
                                           QVariantMap{{QStringLiteral("ID"), int(QRXHIDDevice::cookieOfAxis(ABS_X))},
                                                       {QStringLiteral("Replacer"), 1}}}}}));
    // The controller's stream comes through a pipe, read on the observer's thread.
    ConnectedControllers controllers;
    int stream[2];
    ASSERT_EQ(::pipe(stream), 0);
    const QRXHIDDeviceRef pad =
        QRXHIDDevice::deviceWithCapabilities(recordedCapabilities(QStringLiteral("xbox360-pad.json")), HIDUsageGamePad);
    controllers.keep(pad);
    QRXDeviceObserver::sharedObserver().attachStream(pad, stream[0], QRXDeviceStreamKind::InputEvents);
    ASSERT_EVENTUALLY(QRXJoystickObserver::sharedObserver().joystickWithDeviceRef(pad), 5000);
    NSJoysticksManager manager;
    manager.startJoysticksMappingFromFile(mapping);
    const auto send = [&stream](const QByteArray &records) {
        const QByteArray frame = records + InputEventStreamParser::record(EV_SYN, SYN_REPORT, 0);
        ASSERT_EQ(::write(stream[1], frame.constData(), size_t(frame.size())), frame.size());
    };

    send(InputEventStreamParser::record(EV_KEY, BTN_SOUTH, 1));
    send(InputEventStreamParser::record(EV_KEY, BTN_SOUTH, 0));
    send(InputEventStreamParser::record(EV_ABS, ABS_HAT0Y, -1)); // up
    send(InputEventStreamParser::record(EV_ABS, ABS_HAT0Y, 0));
    // Releases of keys that are up are no events of the X server: the hat's
    // up gives one press of W, its rest one release.
    const QStringList keys = game.keyEvents(4);
    EXPECT_EQ(keys, (QStringList{QStringLiteral("+space"), QStringLiteral("-space"), QStringLiteral("+w"),
                                 QStringLiteral("-w")}));

    // The stick to the right moves the pointer right until it is let go.
    QRXDeviceSimulator::moveCursorToScreenPoint({300, 300});
    ASSERT_EVENTUALLY_EQ(QRXDeviceSimulator::cursorPosition(), QPoint(300, 300), 5000);
    send(InputEventStreamParser::record(EV_ABS, ABS_X, 32767));
    ASSERT_EVENTUALLY(QRXDeviceSimulator::cursorPosition().x() > 360, 5000);
    EXPECT_EQ(QRXDeviceSimulator::cursorPosition().y(), 300);
    send(InputEventStreamParser::record(EV_ABS, ABS_X, 0));
    QTest::qWait(60);
    const QPoint rest = QRXDeviceSimulator::cursorPosition();
    QTest::qWait(100);
    EXPECT_EQ(QRXDeviceSimulator::cursorPosition(), rest);

    // Held when the port ends, released by the stop.
    send(InputEventStreamParser::record(EV_KEY, BTN_SOUTH, 1));
    ASSERT_EVENTUALLY_EQ(game.keyEvents(5).size(), 5, 5000);
    manager.stopJoysticksMapping();
    EXPECT_EQ(game.keyEvents(6).value(5), QStringLiteral("-space"));
    send(InputEventStreamParser::record(EV_KEY, BTN_SOUTH, 0));
    send(InputEventStreamParser::record(EV_KEY, BTN_SOUTH, 1));
    EXPECT_EQ(game.keyEvents(7, 200).size(), 6);
    ::close(stream[1]);
}

TEST(X11RemapTest, KeysNamedAsOnThisKeyboardAndKeysKeptFromAMacSendTheirKeys)
{
    XClientWindow game;
    ASSERT_TRUE(game.display);
    ASSERT_TRUE(QRXDeviceSimulator::isAvailable());
    QTemporaryDir folder;
    const QString mapping = folder.path() + QStringLiteral("/MGJoysticksMapping.plist");
    // B keeps Command as a Mac wrote it.
    ASSERT_TRUE(PropertyList::writeToFile(
        mapping, QVariantMap{{padIdentifier, QVariantList{QVariantMap{{QStringLiteral("ID"), BTN_EAST},
                                                                      {QStringLiteral("Replacer"), 0x37}}}}}));
    ConnectedControllers controllers;
    int stream[2];
    ASSERT_EQ(::pipe(stream), 0);
    const QRXHIDDeviceRef device =
        QRXHIDDevice::deviceWithCapabilities(recordedCapabilities(QStringLiteral("xbox360-pad.json")), HIDUsageGamePad);
    controllers.keep(device);
    QRXDeviceObserver::sharedObserver().attachStream(device, stream[0], QRXDeviceStreamKind::InputEvents);
    QRXJoystickPtr pad;
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(pad = QRXJoystickObserver::sharedObserver().joystickWithDeviceRef(device)); }, 5000));

    // A gets the key this keyboard calls Delete, chosen in the mapping table's cell.
    NSJoystickMappingManager table;
    table.loadComponentsOfJoystick(pad, mapping);
    table.setObjectValue(QStringLiteral("Keyboard"), NSJoystickMappingManager::KindColumn, 0);
    QComboBox *cell = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return (cell = qobject_cast<QComboBox *>(table.cellWidget(0, NSJoystickMappingManager::ReplacerColumn)));
    }, 5000));
    cell->lineEdit()->clear();
    QTest::keyClicks(cell->lineEdit(), QStringLiteral("Delete"));
    QTest::keyClick(cell->lineEdit(), Qt::Key_Return);
    const auto replacerOfA = [&mapping] {
        for (const QVariant &entry : PropertyList::readDictionaryFromFile(mapping).valueOr(QVariantMap()).value(padIdentifier).toList()) {
            if (entry.toMap().value(QStringLiteral("ID")).toInt() == BTN_SOUTH)
                return entry.toMap().value(QStringLiteral("Replacer")).toInt();
        }
        return -1;
    };
    // Written as the code a Mac reads as Forward Delete, the same key.
    ASSERT_TRUE(QTest::qWaitFor([&] { return replacerOfA() == 0x75; }, 5000)) << replacerOfA();

    NSJoysticksManager manager;
    manager.startJoysticksMappingFromFile(mapping);
    const auto send = [&stream](const QByteArray &records) {
        const QByteArray frame = records + InputEventStreamParser::record(EV_SYN, SYN_REPORT, 0);
        ASSERT_EQ(::write(stream[1], frame.constData(), size_t(frame.size())), frame.size());
    };
    send(InputEventStreamParser::record(EV_KEY, BTN_SOUTH, 1));
    send(InputEventStreamParser::record(EV_KEY, BTN_SOUTH, 0));
    send(InputEventStreamParser::record(EV_KEY, BTN_EAST, 1));
    send(InputEventStreamParser::record(EV_KEY, BTN_EAST, 0));
    EXPECT_EQ(game.keyEvents(4), (QStringList{QStringLiteral("+Delete"), QStringLiteral("-Delete"),
                                              QStringLiteral("+Super_L"), QStringLiteral("-Super_L")}));
    manager.stopJoysticksMapping();
    ::close(stream[1]);
}

TEST(X11RemapTest, JoysticksWindowScreenshot)
{
    QTemporaryDir folder;
    const QString wrapper = folder.path() + QStringLiteral("/Space Game.app");
    QDir().mkpath(wrapper + QStringLiteral("/Contents/Resources"));
    std::shared_ptr<NSPortManager> port = NSPortManager::managerForPortAtPath(wrapper);
    ConnectedControllers controllers;
    controllers.connect(QStringLiteral("xbox360-pad.json"));
    controllers.connectPlaystation4();
    NSJoysticksManager manager;
    manager.showJoysticksManagerForPort(port);
    ASSERT_EVENTUALLY_EQ(manager.joystickTable()->rowCount(), 2, 5000);
    manager.joystickTable()->selectRow(0);
    saveWizardScreenshot(*manager.joysticksManagerWindow(), QStringLiteral("joysticks-window"));
    manager.configureJoystickMapping();
    NSJoystickMappingManager *table = manager.mappingTable();
    table->setObjectValue(QStringLiteral("Keyboard"), NSJoystickMappingManager::KindColumn, 0);
    table->setObjectValue(QStringLiteral("Keyboard"), NSJoystickMappingManager::KindColumn, 11);
    table->setObjectValue(QStringLiteral("Cursor"), NSJoystickMappingManager::KindColumn, 14);
    table->setObjectValue(QStringLiteral("Keyboard"), NSJoystickMappingManager::KindColumn, 17);
    QTest::qWait(50);
    saveWizardScreenshot(*table->window(), QStringLiteral("joysticks-mapping"));
    manager.renameControls();
    saveWizardScreenshot(*manager.componentsTable()->window(), QStringLiteral("joysticks-controls"));
    EXPECT_EQ(table->rowCount(), 18);
    QFile::remove(QRXJoystickObserver::joystickNamesFilePath());
}
