#include "joysticks/QRXJoystickKeyRemap.h"

#include "platform/QRXDeviceSimulator.h"
#include "platform/QRXJoystickObserver.h"
#include "platform/UserDefaults.h"
#include "platform/UserDefaultsKeys.h"

#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QTimer>

#include <cmath>

namespace {

struct SharedCursor
{
    QMutex lock;
    std::optional<qint64> x;
    std::optional<qint64> y;
    QRXJoystickElementPtr xElement;
    QRXJoystickElementPtr yElement;
};

SharedCursor &sharedCursor()
{
    static SharedCursor cursor;
    return cursor;
}

bool isKeyCode(const QVariant &value)
{
    return value.isValid() && value.typeId() != QMetaType::QVariantList && value.canConvert<qint64>();
}

QList<std::uint16_t> keyCodes(const QVariant &replacer)
{
    QList<std::uint16_t> codes;
    if (replacer.typeId() != QMetaType::QVariantList)
        return codes;
    for (const QVariant &member : replacer.toList())
        codes << std::uint16_t(member.toLongLong());
    return codes;
}

} // namespace

std::shared_ptr<QRXJoystickKeyRemap> QRXJoystickKeyRemap::keyWithReplacer(const QVariant &replacer, bool invertAxis)
{
    auto remap = std::make_shared<QRXJoystickKeyRemap>();
    remap->m_keyReplacer = replacer;
    remap->m_invertAxis = invertAxis;
    remap->m_cursorMovementSpeed = UserDefaults::doubleForKey(UserDefaultsKeys::joystickCursorSpeed, defaultCursorSpeed);
    return remap;
}

QRXJoystickKeyRemap::~QRXJoystickKeyRemap()
{
    stop();
}

void QRXJoystickKeyRemap::setKeyState(qint64 value, const QRXJoystickElementPtr &element)
{
    QMutexLocker locker(&m_lock);
    if (m_stopped || !element)
        return;
    m_state = value;
    switch (element->keyGroup()) {
    case JoystickElementGroupButton:
    case JoystickElementGroupLever:
        if (isKeyCode(m_keyReplacer))
            actionWithButton(std::uint16_t(m_keyReplacer.toLongLong()), value != 0);
        break;
    case JoystickElementGroupArrows:
        if (isKeyCode(m_keyReplacer)) {
            if (m_keyReplacer.toLongLong() == 0)
                actionFromArrowsToCursorWithState(value, element);
        } else {
            actionFromArrowsToNormalButtonsWithState(value, element);
        }
        break;
    case JoystickElementGroupAnalogAxis:
        if (isKeyCode(m_keyReplacer)) {
            if (m_keyReplacer.toLongLong() == 1)
                updateMousePositionToX(value, std::nullopt, element);
            else if (m_keyReplacer.toLongLong() == 2)
                updateMousePositionToX(std::nullopt, value, element);
        } else if (const QList<std::uint16_t> codes = keyCodes(m_keyReplacer); codes.size() == 2) {
            actionFromAnalogToLowerButton(codes.at(0), codes.at(1), value, element);
        }
        break;
    default:
        break;
    }
}

qint64 QRXJoystickKeyRemap::adjustedMinValueForElement(const QRXJoystickElementPtr &element) const
{
    return m_invertAxis ? element->maxValue() : element->minValue();
}

qint64 QRXJoystickKeyRemap::adjustedMaxValueForElement(const QRXJoystickElementPtr &element) const
{
    return m_invertAxis ? element->minValue() : element->maxValue();
}

void QRXJoystickKeyRemap::actionFromAnalogToLowerButton(std::uint16_t lowerKey, std::uint16_t upperKey, qint64 state,
                                                        const QRXJoystickElementPtr &element)
{
    const qint64 rest = element->defaultValue();
    const auto low = qint64(float(rest) - float(rest - element->minValue()) / 3.0f);
    const auto high = qint64(float(rest) + float(element->maxValue() - rest) / 3.0f);
    const bool below = state < low;
    const bool above = state > high;
    actionWithButton(lowerKey, m_invertAxis ? above : below);
    actionWithButton(upperKey, m_invertAxis ? below : above);
}

void QRXJoystickKeyRemap::convertState(qint64 hat,
                                       const std::function<void(bool up, bool left, bool down, bool right)> &movement)
{
    const bool up = hat == 7 || hat == 0 || hat == 1;
    const bool right = hat == 1 || hat == 2 || hat == 3;
    const bool down = hat == 3 || hat == 4 || hat == 5;
    const bool left = hat == 5 || hat == 6 || hat == 7;
    movement(up, left, down, right);
}

void QRXJoystickKeyRemap::actionFromArrowsToNormalButtonsWithState(qint64 state, const QRXJoystickElementPtr &element)
{
    Q_UNUSED(element);
    const QList<std::uint16_t> codes = keyCodes(m_keyReplacer);
    if (codes.size() != 4)
        return;
    convertState(state, [this, &codes](bool up, bool left, bool down, bool right) {
        actionWithButton(codes.at(0), up);
        actionWithButton(codes.at(1), right);
        actionWithButton(codes.at(2), down);
        actionWithButton(codes.at(3), left);
    });
}

void QRXJoystickKeyRemap::actionFromArrowsToCursorWithState(qint64 state, const QRXJoystickElementPtr &element)
{
    // One step left, none or one right (and so up and down), so that a hat
    // at rest leaves the cursor where it is.
    convertState(state, [this, &element](bool up, bool left, bool down, bool right) {
        const int sign = m_invertAxis ? -1 : 1;
        updateMousePositionToX(sign * ((right ? 1 : 0) - (left ? 1 : 0)), sign * ((down ? 1 : 0) - (up ? 1 : 0)), element);
    });
}

void QRXJoystickKeyRemap::actionWithButton(std::uint16_t keycode, bool holding)
{
    QMutexLocker locker(&m_lock);
    if (m_stopped)
        return;
    if (holding)
        m_heldKeys.insert(keycode);
    else
        m_heldKeys.remove(keycode);
    QRXDeviceSimulator::simulateVirtualKeycode(keycode, holding);
}

bool QRXJoystickKeyRemap::isCursorValueAtRest(qint64 value, const QRXJoystickElementPtr &element)
{
    if (!element)
        return true;
    if (element->keyGroup() == JoystickElementGroupArrows)
        return value == 0;
    return qAbs(value - element->defaultValue()) < QRXJoystickObserver::axisDeadZone;
}

qint64 QRXJoystickKeyRemap::cursorOffset(qint64 value, const QRXJoystickElementPtr &element, qint64 minimum, qint64 maximum,
                                         int displayHeight)
{
    if (!element || isCursorValueAtRest(value, element))
        return 0;
    if (element->keyGroup() == JoystickElementGroupArrows)
        return qBound(qint64(-1), value, qint64(1)) * (displayHeight / 2);
    const qint64 range = qAbs(maximum - minimum);
    if (range == 0)
        return 0;
    const qint64 deflection = qAbs(value - minimum) * displayHeight / range;
    const qint64 rest = qAbs(element->defaultValue() - minimum) * displayHeight / range;
    return deflection - rest;
}

void QRXJoystickKeyRemap::updateMousePositionToX(std::optional<qint64> x, std::optional<qint64> y,
                                                 const QRXJoystickElementPtr &element)
{
    QMutexLocker locker(&m_lock);
    if (m_stopped)
        return;
    moveCursor(x, y, element);
    if (!x && !y)
        return;
    if (x && !isCursorValueAtRest(*x, cursorAxisXElement()))
        startContinuousMousePositionUpdate();
    else if (y && !isCursorValueAtRest(*y, cursorAxisYElement()))
        startContinuousMousePositionUpdate();
    else
        stopContinuousMousePositionUpdate();
}

void QRXJoystickKeyRemap::moveCursor(std::optional<qint64> x, std::optional<qint64> y, const QRXJoystickElementPtr &element)
{
    QRXJoystickElementPtr xElement;
    QRXJoystickElementPtr yElement;
    {
        SharedCursor &cursor = sharedCursor();
        QMutexLocker cursorLocker(&cursor.lock);
        if (x)
            cursor.xElement = element;
        if (y)
            cursor.yElement = element;
        if (!cursor.xElement)
            cursor.xElement = cursor.yElement;
        if (!cursor.yElement)
            cursor.yElement = cursor.xElement;
        if (x)
            cursor.x = x;
        if (y)
            cursor.y = y;
        x = cursor.x;
        y = cursor.y;
        xElement = cursor.xElement;
        yElement = cursor.yElement;
    }
    const int height = QRXDeviceSimulator::mainDisplayHeight();
    if (height <= 0 || (!xElement && !yElement))
        return;
    const QPoint position = QRXDeviceSimulator::cursorPosition();
    // An axis with no value yet keeps its coordinate.
    const qint64 dx = x && xElement ? cursorOffset(*x, xElement, adjustedMinValueForElement(xElement),
                                                   adjustedMaxValueForElement(xElement), height)
                                    : 0;
    const qint64 dy = y && yElement ? cursorOffset(*y, yElement, adjustedMinValueForElement(yElement),
                                                   adjustedMaxValueForElement(yElement), height)
                                    : 0;
    if (dx == 0 && dy == 0)
        return;
    QRXDeviceSimulator::moveCursorToScreenPoint(
        QPoint(position.x() + int(std::lround(m_cursorMovementSpeed * double(dx))),
               position.y() + int(std::lround(m_cursorMovementSpeed * double(dy)))));
}

void QRXJoystickKeyRemap::startContinuousMousePositionUpdate()
{
    QMutexLocker locker(&m_lock);
    if (m_stopped || m_timer)
        return;
    auto *timer = new QTimer;
    timer->setInterval(cursorIntervalMilliseconds);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [weak = weak_from_this()] {
        if (const auto self = weak.lock())
            self->continuousMousePositionUpdate();
    });
    timer->start();
    m_timer = timer;
}

void QRXJoystickKeyRemap::stopContinuousMousePositionUpdate()
{
    QMutexLocker locker(&m_lock);
    QTimer *timer = m_timer.data();
    m_timer = nullptr;
    if (!timer)
        return;
    // The timer belongs to the thread that started it.
    QMetaObject::invokeMethod(timer, [timer] {
        timer->stop();
        timer->deleteLater();
    });
}

bool QRXJoystickKeyRemap::isContinuousMousePositionUpdateRunning() const
{
    QMutexLocker locker(&m_lock);
    return !m_timer.isNull();
}

void QRXJoystickKeyRemap::continuousMousePositionUpdate()
{
    QMutexLocker locker(&m_lock);
    if (m_stopped || !m_timer)
        return;
    moveCursor(std::nullopt, std::nullopt, nullptr);
}

void QRXJoystickKeyRemap::stop()
{
    QMutexLocker locker(&m_lock);
    if (m_stopped)
        return;
    stopContinuousMousePositionUpdate();
    const QSet<std::uint16_t> held = m_heldKeys;
    for (std::uint16_t keycode : held)
        actionWithButton(keycode, false);
    m_stopped = true;
}

QSet<std::uint16_t> QRXJoystickKeyRemap::heldKeys() const
{
    QMutexLocker locker(&m_lock);
    return m_heldKeys;
}

std::optional<qint64> QRXJoystickKeyRemap::cursorAxisX()
{
    QMutexLocker locker(&sharedCursor().lock);
    return sharedCursor().x;
}

void QRXJoystickKeyRemap::setCursorAxisX(std::optional<qint64> value)
{
    QMutexLocker locker(&sharedCursor().lock);
    sharedCursor().x = value;
}

std::optional<qint64> QRXJoystickKeyRemap::cursorAxisY()
{
    QMutexLocker locker(&sharedCursor().lock);
    return sharedCursor().y;
}

void QRXJoystickKeyRemap::setCursorAxisY(std::optional<qint64> value)
{
    QMutexLocker locker(&sharedCursor().lock);
    sharedCursor().y = value;
}

QRXJoystickElementPtr QRXJoystickKeyRemap::cursorAxisXElement()
{
    QMutexLocker locker(&sharedCursor().lock);
    return sharedCursor().xElement;
}

void QRXJoystickKeyRemap::setCursorAxisXElement(const QRXJoystickElementPtr &element)
{
    QMutexLocker locker(&sharedCursor().lock);
    sharedCursor().xElement = element;
}

QRXJoystickElementPtr QRXJoystickKeyRemap::cursorAxisYElement()
{
    QMutexLocker locker(&sharedCursor().lock);
    return sharedCursor().yElement;
}

void QRXJoystickKeyRemap::setCursorAxisYElement(const QRXJoystickElementPtr &element)
{
    QMutexLocker locker(&sharedCursor().lock);
    sharedCursor().yElement = element;
}

void QRXJoystickKeyRemap::resetSharedCursor()
{
    SharedCursor &cursor = sharedCursor();
    QMutexLocker locker(&cursor.lock);
    cursor.x.reset();
    cursor.y.reset();
    cursor.xElement.reset();
    cursor.yElement.reset();
}
