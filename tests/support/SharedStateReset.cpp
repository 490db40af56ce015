#include "tests/support/SharedStateReset.h"

#include "tests/support/TestEnvironment.h"
#include "tests/support/WineFixture.h"

#include "platform/QRXAlert.h"
#include "platform/QRXComputerInformation.h"
#include "platform/QRXFilePanel.h"
#include "platform/UserDefaults.h"
#include "platform/ui/QRXAppearance.h"

namespace {

// The platform's switches a test holds in a scoped form of their own, which
// puts each back as the test ends. One still set is the ending test's fault.
struct TestingSwitch
{
    const char *name;
    bool (*isSet)();
    void (*putBack)();
};

const TestingSwitch testingSwitches[] = {
    {"the alert responder (QRXAlert::ScopedResponder)", QRXAlert::hasResponder,
     [] { QRXAlert::setResponder({}); }},
    {"the file panel responder (QRXFilePanel::ScopedResponder)", QRXFilePanel::hasResponder,
     [] { QRXFilePanel::setResponder({}); }},
    {"the simulated macOS version (QRXComputerInformation::ScopedMacOsVersion)",
     QRXComputerInformation::hasMacOsVersionForTesting,
     [] { QRXComputerInformation::setMacOsVersionForTesting({}); }},
    {"the system root (QRXComputerInformation::ScopedSystemRoot)", QRXComputerInformation::hasSystemRootForTesting,
     [] { QRXComputerInformation::setSystemRootForTesting({}); }},
    {"the forced appearance (QRXAppearance::ScopedAppearance)",
     [] { return !QRXAppearance::applicationAppearance().isEmpty(); },
     [] { QRXAppearance::setApplicationAppearance({}); }},
    {"the run's defaults (UserDefaults::ScopedRunDefaults)", UserDefaults::hasRegisteredDefaults,
     [] { UserDefaults::registerDefaults({}); }},
};

// HOME, the XDG folders and TMPDIR name the run's own folders: a test that
// changes one holds a ScopedVariable, and one left changed is its fault.
void putBackTheEnvironment()
{
    TestEnvironment *environment = TestEnvironment::current();
    if (!environment)
        return;
    for (const QByteArray &variable : environment->changedVariables())
        ADD_FAILURE() << "The test left " << variable.constData()
                      << " changed: a test holds it in a ScopedVariable for as long as it needs it";
    environment->restoreVariables();
}

}

void SharedStateReset::OnTestStart(const testing::TestInfo &)
{
    if (TestEnvironment *environment = TestEnvironment::current())
        environment->startTest();
}

void SharedStateReset::OnTestEnd(const testing::TestInfo &)
{
    for (const TestingSwitch &testingSwitch : testingSwitches) {
        if (!testingSwitch.isSet())
            continue;
        ADD_FAILURE() << "The test left " << testingSwitch.name << " set: a test holds it for as long as it needs it";
        testingSwitch.putBack();
    }
    putBackTheEnvironment();
    WineFixture::removeCopiesOfEndingTest();
}
