#include "tests/support/SharedStateReset.h"

#include "tests/support/TestEnvironment.h"
#include "tests/support/WineFixture.h"

#include "platform/QRXAlert.h"
#include "platform/QRXComputerInformation.h"
#include "platform/QRXFilePanel.h"
#include "platform/UserDefaults.h"
#include "platform/ui/QRXAppearance.h"

void SharedStateReset::OnTestEnd(const testing::TestInfo &)
{
    QRXAlert::setResponder({});
    QRXFilePanel::setResponder({});
    for (const QString &key : UserDefaults::allKeys())
        UserDefaults::removeObjectForKey(key);
    UserDefaults::registerDefaults({});
    QRXComputerInformation::setMacOsVersionForTesting({});
    QRXComputerInformation::setSystemRootForTesting({});
    QRXAppearance::setApplicationAppearance({});
    if (m_higherLayers)
        m_higherLayers();
    WineFixture::removeCopiesOfEndingTest();
    if (TestEnvironment *environment = TestEnvironment::current())
        environment->restoreVariables();
}
