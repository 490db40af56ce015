#include "platform/QRXJoystickElement.h"

#include <cstdlib>

std::shared_ptr<QRXJoystickElement> QRXJoystickElement::initElementWithRef(const QRXHIDElementRef &ref)
{
    if (ref.usagePage == HIDPageVendorDefined || !ref.hasDevice)
        return nullptr;
    auto element = std::make_shared<QRXJoystickElement>();
    element->m_keyType = ref.usagePage;
    element->m_minValue = ref.logicalMinimum;
    element->m_maxValue = ref.logicalMaximum;
    element->m_identifier = ref.cookie;
    element->m_defaultValue =
        ref.currentValue && ref.currentValueLength <= 4 ? *ref.currentValue : ref.logicalMinimum;
    element->m_keyGroup = groupForElement(ref.usagePage, element->m_minValue, element->m_maxValue, element->m_defaultValue);
    element->m_lastValue.store(element->m_defaultValue);
    return element;
}

int QRXJoystickElement::groupForElement(int usagePage, qint64 minimum, qint64 maximum, qint64 rest)
{
    int group = JoystickElementGroupUnknown;
    if (minimum != maximum && (usagePage == HIDPageGenericDesktop || usagePage == HIDPageButton)) {
        // Each later rule that matches wins over the earlier ones.
        if (minimum == 0 && rest == 0)
            group = JoystickElementGroupLever;
        if ((minimum == 0 && std::llabs(maximum / 2 - rest) < 4) || std::llabs(maximum + minimum) <= 1)
            group = JoystickElementGroupAnalogAxis;
        if (minimum == 0 && maximum == 1 && rest == 0)
            group = JoystickElementGroupButton;
        if (minimum == 0 && maximum == 7 && (rest == 8 || rest == 15))
            group = JoystickElementGroupArrows;
    }
    if (usagePage == HIDPageKeyboard && minimum == 0 && maximum == 1 && rest == 0)
        group = JoystickElementGroupButton;
    if (usagePage == HIDPageLEDs)
        group = JoystickElementGroupLED;
    return group;
}
