#pragma once

// The owner of an installer window: it is told of the window's three buttons
// (Next reads Close on the last action). Called on the main thread.
class NSInstallerWindowDelegate
{
public:
    virtual ~NSInstallerWindowDelegate() = default;

    virtual void installerWindowCancelButtonPressed() = 0;
    virtual void installerWindowBackButtonPressed() = 0;
    virtual void installerWindowNextButtonPressed() = 0;
    virtual void installerWindowCloseButtonPressed() = 0;
};
