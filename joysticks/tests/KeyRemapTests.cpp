#include "joysticks/QRXJoystickKeyRemap.h"
#include "platform/QRXDeviceSimulator.h"
#include "platform/UserDefaults.h"
#include "platform/UserDefaultsKeys.h"

#include "tests/support/Eventually.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

QRXJoystickElementPtr elementOf(int group, qint64 minimum, qint64 maximum, qint64 rest)
{
    auto element = std::make_shared<QRXJoystickElement>();
    element->setKeyGroup(group);
    element->setMinValue(minimum);
    element->setMaxValue(maximum);
    element->setDefaultValue(rest);
    element->setLastValue(rest);
    return element;
}

using Keys = QSet<std::uint16_t>;

// The pointer in the middle of the screen, where a step in any direction shows.
void centrePointer()
{
    QRXDeviceSimulator::moveCursorToScreenPoint({400, 400});
    ASSERT_EVENTUALLY_EQ(QRXDeviceSimulator::cursorPosition(), QPoint(400, 400), 5000);
}

} // namespace

TEST(KeyRemapTest, AButtonOrLeverHoldsItsKeyWhileNotZero)
{
    const auto button = QRXJoystickKeyRemap::keyWithReplacer(49, false);
    const QRXJoystickElementPtr element = elementOf(JoystickElementGroupButton, 0, 1, 0);
    button->setKeyState(1, element);
    EXPECT_EQ(button->heldKeys(), Keys{49});
    EXPECT_EQ(button->state(), 1);
    button->setKeyState(0, element);
    EXPECT_TRUE(button->heldKeys().isEmpty());
    const auto lever = QRXJoystickKeyRemap::keyWithReplacer(0x24, false);
    lever->setKeyState(120, elementOf(JoystickElementGroupLever, 0, 255, 0));
    EXPECT_EQ(lever->heldKeys(), Keys{0x24});
    // Keys where a button expects one key do nothing.
    const auto wrong = QRXJoystickKeyRemap::keyWithReplacer(QVariantList{1, 2}, false);
    wrong->setKeyState(1, element);
    EXPECT_TRUE(wrong->heldKeys().isEmpty());
}

TEST(KeyRemapTest, AnAxisHoldsItsKeysBeyondAThirdOfEachHalf)
{
    struct Case
    {
        qint64 value;
        bool invert;
        Keys held;
    };
    const Case cases[] = {{84, false, {126}}, {85, false, {}}, {128, false, {}}, {170, false, {}}, {171, false, {125}},
                          {0, false, {126}},  {255, false, {125}}, {84, true, {125}}, {85, true, {}}, {171, true, {126}}};
    const QRXJoystickElementPtr axis = elementOf(JoystickElementGroupAnalogAxis, 0, 255, 128);
    for (const Case &test : cases) {
        const auto remap = QRXJoystickKeyRemap::keyWithReplacer(QVariantList{126, 125}, test.invert);
        remap->setKeyState(test.value, axis);
        EXPECT_EQ(remap->heldKeys(), test.held) << test.value << (test.invert ? " inverted" : "");
    }
    // A replacer of three codes selects nothing.
    const auto three = QRXJoystickKeyRemap::keyWithReplacer(QVariantList{1, 2, 3}, false);
    three->setKeyState(0, axis);
    EXPECT_TRUE(three->heldKeys().isEmpty());
}

TEST(KeyRemapTest, AHatPressesTheKeysOfItsDirections)
{
    struct Case
    {
        qint64 value;
        Keys held;
    };
    // [up, right, down, left] = W, D, S, A.
    const Case cases[] = {{0, {13}}, {1, {13, 2}}, {2, {2}}, {3, {2, 1}}, {4, {1}},
                          {5, {1, 0}}, {6, {0}}, {7, {0, 13}}, {8, {}}, {15, {}}};
    const auto remap = QRXJoystickKeyRemap::keyWithReplacer(QVariantList{13, 2, 1, 0}, false);
    const QRXJoystickElementPtr hat = elementOf(JoystickElementGroupArrows, 0, 7, 8);
    for (const Case &test : cases) {
        remap->setKeyState(test.value, hat);
        EXPECT_EQ(remap->heldKeys(), test.held) << test.value;
    }
}

TEST(KeyRemapTest, CursorTimerRunsWhileTheAxisIsAwayFromRest)
{
    centrePointer();
    const auto remap = QRXJoystickKeyRemap::keyWithReplacer(1, false);
    const QRXJoystickElementPtr axis = elementOf(JoystickElementGroupAnalogAxis, 0, 255, 128);
    remap->setKeyState(255, axis);
    EXPECT_TRUE(remap->isContinuousMousePositionUpdateRunning());
    EXPECT_EQ(QRXJoystickKeyRemap::cursorAxisX(), 255);
    const int start = QRXDeviceSimulator::cursorPosition().x();
    // The steps go on by themselves, and a step changes no shared value.
    ASSERT_EVENTUALLY(QRXDeviceSimulator::cursorPosition().x() > start + 20, 5000);
    EXPECT_EQ(QRXJoystickKeyRemap::cursorAxisX(), 255);
    EXPECT_EQ(QRXJoystickKeyRemap::cursorAxisXElement(), axis);
    EXPECT_TRUE(remap->isContinuousMousePositionUpdateRunning());
    remap->setKeyState(128, axis);
    EXPECT_FALSE(remap->isContinuousMousePositionUpdateRunning());
    const QPoint stopped = QRXDeviceSimulator::cursorPosition();
    QTest::qWait(100);
    EXPECT_EQ(QRXDeviceSimulator::cursorPosition(), stopped);
}

TEST(KeyRemapTest, CursorSpeedIsASettingThatIsNotZeroByDefault)
{
    EXPECT_GT(QRXJoystickKeyRemap::keyWithReplacer(1, false)->cursorMovementSpeed(), 0.0);
    UserDefaults::setObject(0.5, UserDefaultsKeys::joystickCursorSpeed);
    EXPECT_DOUBLE_EQ(QRXJoystickKeyRemap::keyWithReplacer(1, false)->cursorMovementSpeed(), 0.5);
}

TEST(KeyRemapTest, AHatMovesTheCursorOneStepADirectionAndNotAtRest)
{
    centrePointer();
    const auto remap = QRXJoystickKeyRemap::keyWithReplacer(0, false);
    const QRXJoystickElementPtr hat = elementOf(JoystickElementGroupArrows, 0, 7, 8);
    remap->setKeyState(8, hat);
    EXPECT_FALSE(remap->isContinuousMousePositionUpdateRunning());
    QTest::qWait(60);
    EXPECT_EQ(QRXDeviceSimulator::cursorPosition(), QPoint(400, 400));
    EXPECT_EQ(QRXJoystickKeyRemap::cursorAxisX(), 0);
    EXPECT_EQ(QRXJoystickKeyRemap::cursorAxisY(), 0);

    remap->setKeyState(0, hat); // up
    EXPECT_EQ(QRXJoystickKeyRemap::cursorAxisX(), 0);
    EXPECT_EQ(QRXJoystickKeyRemap::cursorAxisY(), -1);
    EXPECT_TRUE(remap->isContinuousMousePositionUpdateRunning());
    ASSERT_EVENTUALLY(QRXDeviceSimulator::cursorPosition().y() < 380, 5000);
    EXPECT_EQ(QRXDeviceSimulator::cursorPosition().x(), 400);
    remap->setKeyState(8, hat);
    EXPECT_FALSE(remap->isContinuousMousePositionUpdateRunning());
    const QPoint rest = QRXDeviceSimulator::cursorPosition();
    QTest::qWait(60);
    EXPECT_EQ(QRXDeviceSimulator::cursorPosition(), rest);
}

TEST(KeyRemapTest, StopReleasesEveryKeyStopsTheTimerAndIgnoresLaterChanges)
{
    const auto keys = QRXJoystickKeyRemap::keyWithReplacer(QVariantList{13, 2, 1, 0}, false);
    const QRXJoystickElementPtr hat = elementOf(JoystickElementGroupArrows, 0, 7, 8);
    keys->setKeyState(1, hat);
    ASSERT_EQ(keys->heldKeys(), (Keys{13, 2}));
    const auto cursor = QRXJoystickKeyRemap::keyWithReplacer(2, false);
    const QRXJoystickElementPtr axis = elementOf(JoystickElementGroupAnalogAxis, 0, 255, 128);
    cursor->setKeyState(0, axis);
    ASSERT_TRUE(cursor->isContinuousMousePositionUpdateRunning());
    keys->stop();
    cursor->stop();
    EXPECT_TRUE(keys->heldKeys().isEmpty());
    EXPECT_FALSE(cursor->isContinuousMousePositionUpdateRunning());
    keys->setKeyState(0, hat);
    cursor->setKeyState(0, axis);
    EXPECT_TRUE(keys->heldKeys().isEmpty());
    EXPECT_FALSE(cursor->isContinuousMousePositionUpdateRunning());
    const QPoint still = QRXDeviceSimulator::cursorPosition();
    QTest::qWait(60);
    EXPECT_EQ(QRXDeviceSimulator::cursorPosition(), still);
}
