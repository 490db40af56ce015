#pragma once

#include <atomic>
#include <memory>

// The keyboard's fn-key setting as it was at the start, put back at the end
// so that a port that changed it leaves the user's choice as it found it.
class FnKeyToggle
{
public:
    FnKeyToggle();

    // Reads the setting on a background queue.
    void measure();
    bool hasMeasured() const { return m_state->measured.load(); }
    bool wasUsingFnKeysFunctionsOnStartup() const { return m_state->usingFnKeys.load(); }
    // Only a state measured at the start is put back: an early quit must not
    // rewrite the user's setting with a guess.
    void restore();

private:
    struct State
    {
        std::atomic<bool> measured{false};
        std::atomic<bool> usingFnKeys{false};
    };

    // Shared with the queue, which may outlive the toggle.
    std::shared_ptr<State> m_state;
};
