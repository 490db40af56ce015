#pragma once

#include <functional>

class AppDelegate;

// The program's main loop: makes the application delegate with the main
// window and the long-lived controllers, runs the start-up phases around the
// window's appearance, and ends with the delegate's clean-up.
class MarrowgateApplication
{
public:
    // `whenShown` runs once the main window is on screen and the start-up is
    // over (the start-up benchmark ends there).
    static int run(int argc, char **argv, const std::function<void(AppDelegate &)> &whenShown = {});
};
