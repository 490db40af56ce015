#include "tests/support/Eventually.h"
#include "tests/support/JoystickFixtures.h"

#include "joysticks/NSJoystickComponentsManager.h"
#include "joysticks/NSJoystickMappingManager.h"
#include "joysticks/NSJoysticksManager.h"
#include "model/NSPortManager.h"
#include "platform/AtomicFile.h"
#include "platform/NSNotificationCenter.h"
#include "platform/NotificationNames.h"
#include "platform/PropertyList.h"

#include <QAbstractItemDelegate>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <linux/input-event-codes.h>

#include <gtest/gtest.h>

namespace {

const QString padIdentifier = QStringLiteral("1118 - 654 - ? - ? - ?");

class JoysticksManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        QFile::remove(QRXJoystickObserver::joystickNamesFilePath());
        observer.loadJoystickNames();
        wrapper = folder.path() + QStringLiteral("/Game.app");
        QDir().mkpath(wrapper + QStringLiteral("/Contents/Resources"));
        ASSERT_TRUE(PropertyList::writeToFile(wrapper + QStringLiteral("/Contents/Info.plist"),
                                              QVariantMap{{QStringLiteral("CFBundleName"), QStringLiteral("Space Game")}}));
        port = NSPortManager::managerForPortAtPath(wrapper);
    }
    void TearDown() override
    {
        QFile::remove(QRXJoystickObserver::joystickNamesFilePath());
        observer.loadJoystickNames();
    }
    // The pad's mapping: its first button on Space, its X axis on the arrows, its hat on W, D, S, A.
    QString writeMapping(const QVariantMap &more = {})
    {
        QVariantMap file{{padIdentifier,
                          QVariantList{QVariantMap{{QStringLiteral("ID"), BTN_SOUTH}, {QStringLiteral("Replacer"), 0x31}},
                                       QVariantMap{{QStringLiteral("ID"), int(QRXHIDDevice::cookieOfAxis(ABS_X))},
                                                   {QStringLiteral("Replacer"), QVariantList{0x7B, 0x7C}},
                                                   {QStringLiteral("Invert"), true}},
                                       QVariantMap{{QStringLiteral("ID"), int(QRXHIDDevice::cookieOfAxis(ABS_HAT0X))},
                                                   {QStringLiteral("Replacer"), QVariantList{13, 2, 1, 0}}}}}};
        file.insert(more);
        EXPECT_TRUE(PropertyList::writeToFile(port->joysticksMappingPlistFilePath(), file));
        return port->joysticksMappingPlistFilePath();
    }
    QSet<std::uint16_t> heldKeys(const NSJoysticksManager &manager) const
    {
        QSet<std::uint16_t> keys;
        for (const auto &remaps : manager.remapDictionary()) {
            for (const QRXJoystickKeyRemapPtr &remap : remaps)
                keys.unite(remap->heldKeys());
        }
        return keys;
    }
    void press(const QRXHIDDeviceRef &device, std::uint32_t cookie, qint64 value)
    {
        QRXDeviceObserver::sharedObserver().deliverEvents(device, {{cookie, HIDPageButton, value, EV_KEY, 0}});
    }

    QRXJoystickObserver &observer = QRXJoystickObserver::sharedObserver();
    ConnectedControllers controllers;
    QTemporaryDir folder;
    QString wrapper;
    std::shared_ptr<NSPortManager> port;
};

} // namespace

TEST_F(JoysticksManagerTest, ListsDevicesUnderTheirNamesAndRenamesThem)
{
    NSJoysticksManager manager;
    controllers.connect(QStringLiteral("xbox360-pad.json"));
    ASSERT_EVENTUALLY_EQ(manager.joystickTable()->rowCount(), 1, 5000);
    EXPECT_EQ(manager.joystickTable()->item(0, 0)->text(), QStringLiteral("Microsoft X-Box 360 pad (Microsoft Corp.)"));
    // Listed in memory, not written.
    EXPECT_EQ(observer.joystickNamesEntry(padIdentifier).value(QStringLiteral("Name")),
              QStringLiteral("Microsoft X-Box 360 pad (Microsoft Corp.)"));
    EXPECT_FALSE(QFileInfo::exists(QRXJoystickObserver::joystickNamesFilePath()));

    // During the edit a device's arrival doesn't reload the table.
    ASSERT_TRUE(manager.shouldEditDeviceAtRow(0));
    controllers.connectPlaystation4();
    QTest::qWait(20);
    EXPECT_EQ(manager.joystickTable()->rowCount(), 1);
    manager.setNameOfDevice(QStringLiteral("My Pad"), 0);
    ASSERT_EVENTUALLY_EQ(manager.joystickTable()->rowCount(), 2, 5000);
    EXPECT_EQ(manager.joystickTable()->item(0, 0)->text(), QStringLiteral("My Pad"));
    const QVariantMap written =
        PropertyList::readDictionaryFromFile(QRXJoystickObserver::joystickNamesFilePath()).valueOr(QVariantMap());
    EXPECT_EQ(written.value(padIdentifier).toMap().value(QStringLiteral("Name")), QStringLiteral("My Pad"));
}

TEST_F(JoysticksManagerTest, AGivenUpRenameFollowsTheDevicesAgain)
{
    NSJoysticksManager manager;
    controllers.connect(QStringLiteral("xbox360-pad.json"));
    ASSERT_EVENTUALLY_EQ(manager.joystickTable()->rowCount(), 1, 5000);
    ASSERT_TRUE(manager.shouldEditDeviceAtRow(0));
    emit manager.joystickTable()->itemDelegate()->closeEditor(nullptr);
    controllers.connectPlaystation4();
    ASSERT_EVENTUALLY_EQ(manager.joystickTable()->rowCount(), 2, 5000);
    EXPECT_FALSE(QFileInfo::exists(QRXJoystickObserver::joystickNamesFilePath()));
}

TEST_F(JoysticksManagerTest, APlaystation4ControllerWithoutHidrawIsSaidToLackItsTouchpadAndMotion)
{
    NSJoysticksManager manager;
    manager.showJoysticksManagerForPort(port);
    // The visible texts of the window other than the table's.
    const auto notes = [&manager] {
        QStringList texts;
        for (const QLabel *label : manager.joysticksManagerWindow()->findChildren<QLabel *>()) {
            if (label->isVisible() && !label->text().isEmpty())
                texts << label->text();
        }
        return texts;
    };
    controllers.connectPlaystation4();
    ASSERT_TRUE(QTest::qWaitFor([&manager] { return manager.joystickTable()->rowCount() == 1; }));
    EXPECT_TRUE(notes().isEmpty());
    const QRXHIDDeviceRef unreadable = controllers.connectDevice(QRXHIDDevice::playstation4DeviceWithoutReports(
        recordedCapabilities(QStringLiteral("ps4-controller.json")), HIDUsageGamePad));
    ASSERT_TRUE(QTest::qWaitFor([&manager] { return manager.joystickTable()->rowCount() == 2; }));
    EXPECT_EQ(notes(), QStringList{QStringLiteral("Playstation 4 Controller: the touchpad and motion need hidraw access.")});
    QRXDeviceObserver::sharedObserver().deviceRemoved(unreadable);
    ASSERT_TRUE(QTest::qWaitFor([&manager] { return manager.joystickTable()->rowCount() == 1; }));
    EXPECT_TRUE(notes().isEmpty());
}

// Without a controller the window says so, and the buttons that work on the
// chosen controller are off until one is chosen.
TEST_F(JoysticksManagerTest, WithoutAControllerTheWindowSaysSoAndItsButtonsAreOff)
{
    NSJoysticksManager manager;
    manager.showJoysticksManagerForPort(port);
    QWidget *window = manager.joysticksManagerWindow();
    const auto button = [window](const QString &title) -> QPushButton * {
        for (QPushButton *candidate : window->findChildren<QPushButton *>()) {
            if (candidate->text() == title)
                return candidate;
        }
        return nullptr;
    };
    const auto notes = [window] {
        QStringList texts;
        for (const QLabel *label : window->findChildren<QLabel *>()) {
            if (label->isVisible() && !label->text().isEmpty())
                texts << label->text();
        }
        return texts;
    };
    QPushButton *names = button(QStringLiteral("Name Controls"));
    QPushButton *mapping = button(QStringLiteral("Configure Mapping"));
    ASSERT_TRUE(names && mapping);
    const QStringList noController{QStringLiteral("No controller is connected. Connect one to name its controls and map them.")};
    ASSERT_TRUE(QTest::qWaitFor([&] { return notes() == noController; })) << notes().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(manager.joystickTable()->rowCount(), 0);
    EXPECT_FALSE(names->isEnabled());
    EXPECT_FALSE(mapping->isEnabled());

    const QRXHIDDeviceRef pad = controllers.connect(QStringLiteral("xbox360-pad.json"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager.joystickTable()->rowCount() == 1; }));
    EXPECT_TRUE(notes().isEmpty());
    EXPECT_FALSE(names->isEnabled()) << "no controller is chosen yet";
    manager.joystickTable()->selectRow(0);
    EXPECT_TRUE(names->isEnabled());
    EXPECT_TRUE(mapping->isEnabled());
    mapping->click();
    EXPECT_EQ(manager.mappingOwnerTitle()->text(), QStringLiteral("Microsoft X-Box 360 pad (Microsoft Corp.) (Space Game)"));

    QRXDeviceObserver::sharedObserver().deviceRemoved(pad);
    ASSERT_TRUE(QTest::qWaitFor([&] { return notes() == noController; }));
    EXPECT_FALSE(names->isEnabled());
    EXPECT_FALSE(mapping->isEnabled());
}

TEST_F(JoysticksManagerTest, SelectionAndWindowsChooseWhoHearsTheControls)
{
    NSJoysticksManager manager;
    controllers.connect(QStringLiteral("xbox360-pad.json"));
    ASSERT_EVENTUALLY_EQ(manager.joystickTable()->rowCount(), 1, 5000);
    manager.showJoysticksManagerForPort(port);
    EXPECT_EQ(observer.actionDelegate(), &manager);
    manager.joystickTable()->selectRow(0);
    EXPECT_EQ(observer.actionDelegate(), manager.componentsTable());
    EXPECT_EQ(manager.componentsTable()->rowCount(), 18);
    manager.renameControls();
    EXPECT_EQ(manager.componentsOwnerTitle()->text(), QStringLiteral("Microsoft X-Box 360 pad (Microsoft Corp.)"));
    manager.configureJoystickMapping();
    EXPECT_EQ(manager.mappingOwnerTitle()->text(),
              QStringLiteral("Microsoft X-Box 360 pad (Microsoft Corp.) (Space Game)"));
    EXPECT_EQ(manager.mappingTable()->joystickMappingFile(), port->joysticksMappingPlistFilePath());
    EXPECT_EQ(manager.mappingTable()->rowCount(), 18);
    manager.joystickTable()->clearSelection();
    EXPECT_EQ(observer.actionDelegate(), &manager);
    manager.componentsTable()->closeTableWindow();
    EXPECT_EQ(observer.actionDelegate(), nullptr);
}

TEST_F(JoysticksManagerTest, StartingMapsTheConnectedDevicesOfTheFile)
{
    NSJoysticksManager manager;
    const QRXHIDDeviceRef pad = controllers.connect(QStringLiteral("xbox360-pad.json"));
    // An unreadable file leaves whoever listened.
    RecordingActionDelegate before;
    observer.setActionDelegate(&before);
    ASSERT_TRUE(AtomicFile::writeData(port->joysticksMappingPlistFilePath(), "not a list"));
    manager.startJoysticksMappingFromFile(port->joysticksMappingPlistFilePath());
    EXPECT_EQ(observer.actionDelegate(), &before);
    // A file for other devices maps nothing, but this one listens.
    ASSERT_TRUE(PropertyList::writeToFile(port->joysticksMappingPlistFilePath(),
                                          QVariantMap{{QStringLiteral("9 - 9 - ? - ? - ?"), QVariantList{}}}));
    manager.startJoysticksMappingFromFile(port->joysticksMappingPlistFilePath());
    EXPECT_EQ(observer.actionDelegate(), &manager);
    EXPECT_TRUE(manager.remapDictionary().isEmpty());

    manager.startJoysticksMappingFromFile(writeMapping());
    ASSERT_EQ(manager.remapDictionary().value(padIdentifier).size(), 3);
    EXPECT_TRUE(manager.remapDictionary().value(padIdentifier).value(QRXHIDDevice::cookieOfAxis(ABS_X))->invertAxis());
    press(pad, BTN_SOUTH, 1);
    QRXDeviceObserver::sharedObserver().deliverEvents(
        pad, {{QRXHIDDevice::cookieOfAxis(ABS_X), HIDPageGenericDesktop, -30000, EV_ABS, ABS_X}});
    // Inverted: the low end holds the upper key.
    EXPECT_EQ(heldKeys(manager), (QSet<std::uint16_t>{0x31, 0x7C}));
    // A controller that comes later is listed but not mapped.
    controllers.connectPlaystation4();
    EXPECT_EQ(manager.remapDictionary().size(), 1);
    manager.stopJoysticksMapping();
}

TEST_F(JoysticksManagerTest, StoppingEndsEverythingEvenWhenNobodyListens)
{
    NSJoysticksManager manager;
    const QRXHIDDeviceRef pad = controllers.connect(QStringLiteral("xbox360-pad.json"));
    manager.startJoysticksMappingFromFile(writeMapping());
    press(pad, BTN_SOUTH, 1);
    QRXDeviceObserver::sharedObserver().deliverEvents(
        pad, {{QRXHIDDevice::cookieOfAxis(ABS_HAT0X), HIDPageGenericDesktop, 3, EV_ABS, ABS_HAT0X}});
    const auto remaps = manager.remapDictionary().value(padIdentifier);
    ASSERT_EQ(heldKeys(manager), (QSet<std::uint16_t>{0x31, 2, 1}));
    // The components window closed meanwhile: nobody hears the controls.
    manager.componentsTable()->closeTableWindow();
    ASSERT_EQ(observer.actionDelegate(), nullptr);
    QRXJoystickKeyRemap::setCursorAxisY(0);
    manager.stopJoysticksMapping();
    EXPECT_TRUE(manager.remapDictionary().isEmpty());
    // No axis of this mapping drives the cursor in the next.
    EXPECT_FALSE(QRXJoystickKeyRemap::cursorAxisY());
    for (const QRXJoystickKeyRemapPtr &remap : remaps)
        EXPECT_TRUE(remap->heldKeys().isEmpty());
    // With the components table listening, stopping takes it away as well.
    manager.startJoysticksMappingFromFile(writeMapping());
    observer.setActionDelegate(manager.componentsTable());
    manager.stopJoysticksMapping();
    EXPECT_EQ(observer.actionDelegate(), nullptr);
    // After the end nothing reaches a key.
    press(pad, BTN_SOUTH, 1);
    for (const QRXJoystickKeyRemapPtr &remap : remaps)
        EXPECT_TRUE(remap->heldKeys().isEmpty());
}
