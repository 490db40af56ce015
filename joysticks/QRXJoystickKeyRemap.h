#pragma once

#include "platform/QRXJoystickElement.h"

#include <QPointer>
#include <QRecursiveMutex>
#include <QSet>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

// One mapped control of one joystick while a port runs: on each change of the
// control's value it holds or releases keys, or moves the cursor, as its
// replacer from the mapping file says.
class QRXJoystickKeyRemap : public std::enable_shared_from_this<QRXJoystickKeyRemap>
{
public:
    // The cursor's speed when the setting (UserDefaultsKeys::joystickCursorSpeed)
    // is absent. At 0 the cursor would never move, so the default is not.
    static constexpr double defaultCursorSpeed = 0.02;
    // The cursor's step, in seconds.
    static constexpr int cursorIntervalMilliseconds = 20;

    static std::shared_ptr<QRXJoystickKeyRemap> keyWithReplacer(const QVariant &replacer, bool invertAxis);
    // Stops for good: see stop().
    ~QRXJoystickKeyRemap();

    void setKeyState(qint64 value, const QRXJoystickElementPtr &element);

    qint64 adjustedMinValueForElement(const QRXJoystickElementPtr &element) const;
    qint64 adjustedMaxValueForElement(const QRXJoystickElementPtr &element) const;
    void actionFromAnalogToLowerButton(std::uint16_t lowerKey, std::uint16_t upperKey, qint64 state,
                                       const QRXJoystickElementPtr &element);
    // The hat's directions, handed on as up, left, down, right.
    static void convertState(qint64 hat, const std::function<void(bool up, bool left, bool down, bool right)> &movement);
    void actionFromArrowsToNormalButtonsWithState(qint64 state, const QRXJoystickElementPtr &element);
    void actionFromArrowsToCursorWithState(qint64 state, const QRXJoystickElementPtr &element);
    void actionWithButton(std::uint16_t keycode, bool holding);
    // The cursor mover; with nothing given it takes the last values (a step
    // of the continuous update).
    void updateMousePositionToX(std::optional<qint64> x, std::optional<qint64> y, const QRXJoystickElementPtr &element);

    void startContinuousMousePositionUpdate();
    void stopContinuousMousePositionUpdate();
    bool isContinuousMousePositionUpdateRunning() const;

    // Ends this remap: the cursor timer stops, every key it holds is
    // released, and later changes do nothing.
    void stop();
    // The keys this remap holds down now.
    QSet<std::uint16_t> heldKeys() const;

    QVariant keyReplacer() const { return m_keyReplacer; }
    void setKeyReplacer(const QVariant &replacer) { m_keyReplacer = replacer; }
    bool invertAxis() const { return m_invertAxis; }
    void setInvertAxis(bool invert) { m_invertAxis = invert; }
    double cursorMovementSpeed() const { return m_cursorMovementSpeed; }
    void setCursorMovementSpeed(double speed) { m_cursorMovementSpeed = speed; }
    qint64 state() const { return m_state; }

    // Shared by every remap, for the program's whole run.
    static std::optional<qint64> cursorAxisX();
    static void setCursorAxisX(std::optional<qint64> value);
    static std::optional<qint64> cursorAxisY();
    static void setCursorAxisY(std::optional<qint64> value);
    static QRXJoystickElementPtr cursorAxisXElement();
    static void setCursorAxisXElement(const QRXJoystickElementPtr &element);
    static QRXJoystickElementPtr cursorAxisYElement();
    static void setCursorAxisYElement(const QRXJoystickElementPtr &element);
    // Forgets the shared values and elements, so that a mapping never moves
    // the cursor with an axis of one that ended.
    static void resetSharedCursor();

    // How far the cursor goes in one step for a cursor value of that element,
    // before the speed: the deflection from rest scaled to the display's
    // height; a hat's -1, 0 or +1 is half the height a step.
    static qint64 cursorOffset(qint64 value, const QRXJoystickElementPtr &element, qint64 minimum, qint64 maximum,
                               int displayHeight);
    // The value at which an element drives the cursor nowhere.
    static bool isCursorValueAtRest(qint64 value, const QRXJoystickElementPtr &element);

    QRXJoystickKeyRemap() = default;

private:
    void continuousMousePositionUpdate();
    void moveCursor(std::optional<qint64> x, std::optional<qint64> y, const QRXJoystickElementPtr &element);

    QVariant m_keyReplacer;
    bool m_invertAxis = false;
    double m_cursorMovementSpeed = defaultCursorSpeed;
    qint64 m_state = 0;

    mutable QRecursiveMutex m_lock;
    bool m_stopped = false;
    QSet<std::uint16_t> m_heldKeys;
    QPointer<QTimer> m_timer;
};

using QRXJoystickKeyRemapPtr = std::shared_ptr<QRXJoystickKeyRemap>;
