// The joystick mapping of a port as the user lives it, on an X server of the
// test's own: Play on the port page starts the port's mapping, a controller's
// stream is read and turned into key presses that XTest posts to the window
// with the keyboard's focus, and Stop ends the mapping with the program. The
// port's program is a script standing for Wine; everything between the
// controller's stream and the X server is the program's own.
#include "tests/support/AlertRecorder.h"
#include "tests/support/JoystickFixtures.h"
#include "tests/support/TestEnvironment.h"

#include "joysticks/NSJoysticksManager.h"
#include "library/NSAppData.h"
#include "library/NSDescriptionView.h"
#include "model/NSWorkspaceWineskin.h"
#include "platform/AtomicFile.h"
#include "platform/InputEventStreamParser.h"
#include "platform/PropertyList.h"
#include "platform/QRXDeviceSimulator.h"
#include "widgets/NSColoredButton.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <linux/input-event-codes.h>
#include <unistd.h>

#include <gtest/gtest.h>

// Last, for the macros of X it brings.
#include "tests/support/XClientWindow.h"
#include "tests/support/NewCatalogueClient.h"

TEST(PlayJoystickMappingTest, PlayStartsTheMappingThatTypesIntoTheGameAndStopEndsIt)
{
    AlertRecorder alerts;
    // The video memory can't be known here: that question is cancelled;
    // stopping the port is agreed to.
    alerts.answerWith([](const QRXAlertRequest &request) {
        return request.kind == QRXAlertRequest::Input ? QRXAlertAnswer(ModalResponseSecondButton, {}, true)
                                                      : QRXAlertAnswer();
    });
    const QString wrapper = TestEnvironment::makeScratchFolder(QStringLiteral("ports")) + QStringLiteral("/Pad Game.app");
    // The port's program runs until it is stopped; its processes are the
    // wrapper's by their prefix, as Wine's are.
    const QString launcher = wrapper + QStringLiteral("/Contents/MacOS/WineskinLauncher");
    QDir().mkpath(QFileInfo(launcher).absolutePath());
    ASSERT_TRUE(AtomicFile::writeData(launcher, "#!/bin/sh\n"
                                                "[ -z \"$WINEPREFIX\" ] && WINEPREFIX=\"$(dirname \"$0\")/../Resources\" exec \"$0\"\n"
                                                "while :; do sleep 0.05; done\n"));
    ASSERT_TRUE(QFile::setPermissions(launcher, QFileDevice::Permissions(0x7755)));
    ASSERT_TRUE(PropertyList::writeToFile(wrapper + QStringLiteral("/Contents/Info.plist"),
                                          QVariantMap{{QStringLiteral("CFBundleVersion"), QStringLiteral("Wineskin 2.9.1.1")}}));
    // Cross on Space, for a PlayStation 4 controller whose hidraw node can't
    // be opened: its evdev node's stream is what there is.
    const QString padIdentifier = QStringLiteral("1356 - 2508 - a4:53:85:1e:22:90 - ? - ?");
    QDir().mkpath(wrapper + QStringLiteral("/Contents/Resources"));
    ASSERT_TRUE(PropertyList::writeToFile(
        wrapper + QStringLiteral("/Contents/Resources/MGJoysticksMapping.plist"),
        QVariantMap{{padIdentifier,
                     QVariantList{QVariantMap{{QStringLiteral("ID"), BTN_SOUTH}, {QStringLiteral("Replacer"), 0x31}}}}}));

    // The controller's stream comes through a pipe, read on the observer's thread.
    ConnectedControllers controllers;
    int stream[2];
    ASSERT_EQ(::pipe(stream), 0);
    const QRXHIDDeviceRef pad = QRXHIDDevice::playstation4DeviceWithoutReports(
        recordedCapabilities(QStringLiteral("ps4-controller.json")), HIDUsageGamePad);
    controllers.keep(pad);
    QRXDeviceObserver::sharedObserver().attachStream(pad, stream[0], QRXDeviceStreamKind::InputEvents);
    ASSERT_TRUE(processEventsUntil([&pad] { return bool(QRXJoystickObserver::sharedObserver().joystickWithDeviceRef(pad)); }));
    const auto send = [&stream](int value) {
        const QByteArray frame = InputEventStreamParser::record(EV_KEY, BTN_SOUTH, value)
                                 + InputEventStreamParser::record(EV_SYN, SYN_REPORT, 0);
        ASSERT_EQ(::write(stream[1], frame.constData(), size_t(frame.size())), frame.size());
    };

    NSDescriptionView page{useNewCatalogueClient()};
    const std::shared_ptr<NSAppData> entry = NSAppData::initLocalAppWithPath(wrapper);
    ASSERT_TRUE(entry && entry->isValid());
    bool shown = false;
    page.setAppData(entry, [&shown] { shown = true; });
    ASSERT_TRUE(processEventsUntil([&shown] { return shown; }));
    page.resize(900, 500);
    page.show();
    // The game's window is shown last and has the keyboard.
    XClientWindow game;
    ASSERT_TRUE(game.display);
    ASSERT_TRUE(QRXDeviceSimulator::isAvailable());
    NSJoysticksManager *mapping = page.joystickManager();
    QRXJoystickObserver &observer = QRXJoystickObserver::sharedObserver();
    ASSERT_EQ(page.appActionButton()->title(), QStringLiteral("PLAY"));

    QTest::mouseClick(page.appActionButton(), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return observer.actionDelegate() == mapping; }));
    EXPECT_TRUE(mapping->remapDictionary().value(padIdentifier).contains(BTN_SOUTH));
    ASSERT_TRUE(processEventsUntil([&] { return page.appActionButton()->title() == QStringLiteral("STOP"); }));
    send(1);
    send(0);
    EXPECT_EQ(game.keyEvents(2), (QStringList{QStringLiteral("+space"), QStringLiteral("-space")}));

    // Stop ends the program and the mapping with it: the button types nothing more.
    QTest::mouseClick(page.appActionButton(), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return !NSWorkspaceWineskin::isApplicationRunning(wrapper); }));
    ASSERT_TRUE(processEventsUntil([&] { return observer.actionDelegate() == nullptr; }));
    EXPECT_TRUE(mapping->remapDictionary().isEmpty());
    EXPECT_TRUE(processEventsUntil([&] { return page.appActionButton()->title() == QStringLiteral("PLAY"); }));
    send(1);
    send(0);
    EXPECT_EQ(game.keyEvents(3, 200).size(), 2);
    ::close(stream[1]);
}
