#pragma once

// The program's default connection to the desktop's session bus, which Qt
// itself uses (the accessibility bridge, the global menu bar) as soon as the
// first widget shows text. Without a bus address the bus library forks a
// launcher and waits for it: started on a queue of its own, that wait is not
// the main thread's.
class SessionBus
{
public:
    // Makes the default session bus connection on a queue, once per process;
    // whoever asks for it afterwards gets it made (or waits for it there).
    static void connectInBackground();
    // Whether connectInBackground has begun, and then whether it has ended.
    static bool hasBegunConnecting();
    static bool hasConnectAttemptEnded();
};
