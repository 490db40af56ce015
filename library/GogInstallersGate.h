#pragma once

#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class QDialog;
class QLabel;
class QPushButton;
class QTimer;

// The one window, shared by every port page, that stops a GOG installation
// until the user has read how GOG's installers are to be had. Next becomes
// available only after a countdown; Cancel, or closing the window, answers
// at once.
//
// An installation thread waits in passGate() while the window is up. The
// answer is recorded under the gate's lock and read through a predicate, so
// an answer can never be lost, whenever it comes.
class GogInstallersGate
{
public:
    // Seconds before Next can be pressed.
    static constexpr int CountdownSeconds = 10;

    // What drives the countdown: start calls `tick` once a second until stop.
    // Tests put a clock of their own in place of the timer.
    struct Clock
    {
        std::function<void(std::function<void()> tick)> start;
        std::function<void()> stop;
    };

    static GogInstallersGate &sharedGate();

    // Shows the window and blocks until it is answered: YES for Next. Never on
    // the main thread (the answer comes from there): NO at once there.
    bool passGate();

    // The window's buttons; main thread.
    void gogInstallersContinue();
    void gogInstallersCancel();

    // Main thread. Made on first use.
    QDialog *gogInstallersWindow();
    QPushButton *gogInstallersWindowNextButton();
    QPushButton *gogInstallersWindowCancelButton();

    // Main thread; an empty clock puts the one-second timer back.
    void setClock(Clock clock);

private:
    GogInstallersGate() = default;
    void showWindow();
    void countdownTick();
    void answer(bool next);
    void makeWindow();
    Clock clock();

    // One installation at a time waits at the gate.
    std::mutex m_passMutex;
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_answered = false;
    bool m_answer = false;

    // Main thread.
    QDialog *m_window = nullptr;
    QLabel *m_text = nullptr;
    QPushButton *m_nextButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QTimer *m_timer = nullptr;
    Clock m_testClock;
    QString m_nextTitle;
    int m_secondsLeft = 0;
};
