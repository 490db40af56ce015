#pragma once

#include <mutex>

// The progress shown on the program's icon in the Dock, as a fraction from 0
// to 1. Desktops here have no such place, so the indicator keeps its state for
// whoever asks and shows nothing.
class QRXDockProgressIndicator
{
public:
    static QRXDockProgressIndicator *sharedInstance();

    double doubleValue() const;
    // Clamped to 0 ... 1.
    void setDoubleValue(double value);
    bool isHidden() const;
    void setHidden(bool hidden);

private:
    QRXDockProgressIndicator() = default;

    mutable std::mutex m_mutex;
    double m_value = 0.0;
    bool m_hidden = true;
};
