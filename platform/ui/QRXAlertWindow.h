#pragma once

#include "platform/QRXAlert.h"

#include <optional>

// The windows of QRXAlert: a message box for each kind of alert, attached to
// the window QRXModals chose. Main thread only.
class QRXAlertWindow
{
public:
    // Nothing when the program has no widgets to show.
    static std::optional<QRXAlertAnswer> present(const QRXAlertRequest &request);
};
