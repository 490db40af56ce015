#pragma once

#include "platform/QRXFilePanel.h"

// The windows of QRXFilePanel: a file dialog attached to the window QRXModals
// chose. Main thread only.
class QRXFilePanelWindow
{
public:
    // The chosen paths; empty when cancelled or when no window can be shown.
    static QStringList present(const QRXFilePanelRequest &request);
};
