#include "platform/QRXDockProgressIndicator.h"

#include <algorithm>
#include <cmath>

QRXDockProgressIndicator *QRXDockProgressIndicator::sharedInstance()
{
    static QRXDockProgressIndicator indicator;
    return &indicator;
}

double QRXDockProgressIndicator::doubleValue() const
{
    std::lock_guard lock(m_mutex);
    return m_value;
}

void QRXDockProgressIndicator::setDoubleValue(double value)
{
    std::lock_guard lock(m_mutex);
    m_value = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
}

bool QRXDockProgressIndicator::isHidden() const
{
    std::lock_guard lock(m_mutex);
    return m_hidden;
}

void QRXDockProgressIndicator::setHidden(bool hidden)
{
    std::lock_guard lock(m_mutex);
    m_hidden = hidden;
}
