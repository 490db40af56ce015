#pragma once

// Registers the windows of the platform services (alerts, file panels, the
// style's generic icon) with the layers that ask for them without widgets.
// Called once at start, on the main thread, by every program with windows.
class PlatformUi
{
public:
    static void registerServices();
};
