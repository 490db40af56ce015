#pragma once

#include "server/NSGoogleAnalytics.h"
#include "shell/CrashLogCheck.h"

#include <functional>
#include <future>
#include <memory>
#include <optional>

class NSMarrowgateClient;

// The start's work that tests the server's reachability, posts mail or waits
// for the user, each on a queue of its own so that the window never waits:
// the previous run's crash report, the days of use with their tutorial and
// feedback request and the analytics notice, and the requirement checks
// against the catalogue server's requirements document.
class QueuedStartChecks
{
public:
    // Its summary goes to `analytics`.
    void reportCrashLog(const std::optional<CrashLogCheck::CrashLog> &crashLog, const NSGoogleAnalytics &analytics);
    // `showFeedbackWindow` is called, from the queue, on the feedback days.
    void runDayProcedures(std::function<void()> showFeedbackWindow);
    // The questions it may raise are modal wherever they come from.
    void runRequirementChecks(std::shared_ptr<NSMarrowgateClient> catalogue);

    bool hasFinishedCrashLogCheck() const;
    bool hasFinishedDayProcedures() const;
    bool hasFinishedRequirementChecks() const;

    // The requirement checks themselves; block on the network.
    static void checkRequirements(NSMarrowgateClient &catalogue);

private:
    std::shared_future<void> m_crashLogCheck;
    std::shared_future<void> m_dayProcedures;
    std::shared_future<void> m_requirementChecks;
};
