#include "platform/QRXAlert.h"
#include "platform/QRXComputerInformation.h"
#include "platform/QRXFilePanel.h"
#include "platform/UserDefaults.h"
#include "platform/ui/QRXAppearance.h"

#include "tests/support/ScopedVariable.h"
#include "tests/support/SharedStateReset.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>

namespace {

QRXAlert::Responder alertAnswering(const QString &text)
{
    return [text](const QRXAlertRequest &) { return QRXAlertAnswer{ModalResponseFirstButton, text}; };
}

QRXFilePanel::Responder panelChoosing(const QString &path)
{
    return [path](const QRXFilePanelRequest &) { return QStringList{path}; };
}

QString alertAnswer()
{
    return QRXAlert::inputDialogWithTitle(QStringLiteral("Name"), QStringLiteral("The port's name"), {});
}

QStringList panelAnswer()
{
    return QRXFilePanel::runBackgroundThreadModalWithOpenPanel({});
}

}

// A scoped switch holds while it lives and then gives back the one it found,
// so a fixture's switch outlives a test's own.
TEST(TestingSwitches, AScopedSwitchPutsBackWhatWasThereBefore)
{
    {
        const QRXAlert::ScopedResponder outer(alertAnswering(QStringLiteral("Fixture")));
        {
            const QRXAlert::ScopedResponder inner(alertAnswering(QStringLiteral("Test")));
            EXPECT_EQ(alertAnswer(), QStringLiteral("Test"));
        }
        EXPECT_EQ(alertAnswer(), QStringLiteral("Fixture"));
    }
    EXPECT_FALSE(QRXAlert::hasResponder());

    {
        const QRXFilePanel::ScopedResponder outer(panelChoosing(QStringLiteral("/fixture")));
        {
            const QRXFilePanel::ScopedResponder inner(panelChoosing(QStringLiteral("/test")));
            EXPECT_EQ(panelAnswer(), QStringList{QStringLiteral("/test")});
        }
        EXPECT_EQ(panelAnswer(), QStringList{QStringLiteral("/fixture")});
    }
    EXPECT_FALSE(QRXFilePanel::hasResponder());

    {
        const QRXComputerInformation::ScopedMacOsVersion outer(QStringLiteral("10.13.6"), QStringLiteral("17G65"));
        {
            const QRXComputerInformation::ScopedMacOsVersion inner(QStringLiteral("10.15.7"), QStringLiteral("19H2"));
            EXPECT_EQ(QRXComputerInformation::macOsVersion(), QStringLiteral("10.15.7"));
        }
        EXPECT_EQ(QRXComputerInformation::macOsVersion(), QStringLiteral("10.13.6"));
        EXPECT_EQ(QRXComputerInformation::macOsBuildVersion(), QStringLiteral("17G65"));
    }
    EXPECT_FALSE(QRXComputerInformation::hasMacOsVersionForTesting());

    {
        const QRXComputerInformation::ScopedSystemRoot outer(QStringLiteral("/srv/fixture"));
        {
            const QRXComputerInformation::ScopedSystemRoot inner(QStringLiteral("/srv/test"));
            EXPECT_EQ(QRXComputerInformation::systemPath(QStringLiteral("/proc/stat")), QStringLiteral("/srv/test/proc/stat"));
        }
        EXPECT_EQ(QRXComputerInformation::systemPath(QStringLiteral("/proc/stat")), QStringLiteral("/srv/fixture/proc/stat"));
    }
    EXPECT_EQ(QRXComputerInformation::systemPath(QStringLiteral("/proc/stat")), QStringLiteral("/proc/stat"));

    {
        const QRXAppearance::ScopedAppearance outer(QRXAppearance::NSAppearanceNameAqua);
        {
            // The program forces one itself, as the appearance setting does.
            const QRXAppearance::ScopedAppearance inner;
            QRXAppearance::setApplicationAppearance(QRXAppearance::NSAppearanceNameDarkAqua);
        }
        EXPECT_EQ(QRXAppearance::applicationAppearance(), QRXAppearance::NSAppearanceNameAqua);
    }
    EXPECT_TRUE(QRXAppearance::applicationAppearance().isNull());

    const QString key = QStringLiteral("catalogueServerURL");
    {
        const UserDefaults::ScopedRunDefaults outer({{key, QStringLiteral("http://fixture.example/")}});
        {
            const UserDefaults::ScopedRunDefaults inner({{key, QStringLiteral("http://test.example/")}});
            EXPECT_EQ(UserDefaults::stringForKey(key), QStringLiteral("http://test.example/"));
        }
        EXPECT_EQ(UserDefaults::stringForKey(key), QStringLiteral("http://fixture.example/"));
    }
    EXPECT_FALSE(UserDefaults::hasRegisteredDefaults());

    const QByteArray home = qgetenv("HOME");
    {
        const ScopedVariable outer("HOME", "/srv/fixture");
        {
            const ScopedVariable inner("HOME", ScopedVariable::unset);
            EXPECT_FALSE(qEnvironmentVariableIsSet("HOME"));
        }
        EXPECT_EQ(qgetenv("HOME"), QByteArray("/srv/fixture"));
    }
    EXPECT_EQ(qgetenv("HOME"), home);
}

// A switch a test leaves set fails that test by its name, and is put back for
// the tests that follow; a test that leaves none set ends as it was.
TEST(TestingSwitches, ASwitchLeftSetFailsTheEndingTestAndIsPutBack)
{
    struct Case
    {
        const char *name;
        std::function<void()> leaveSet;
        std::function<bool()> isSet;
    };
    const Case cases[] = {
        {"the alert responder", [] { QRXAlert::setResponder(alertAnswering({})); }, QRXAlert::hasResponder},
        {"the file panel responder", [] { QRXFilePanel::setResponder(panelChoosing({})); }, QRXFilePanel::hasResponder},
        {"the simulated macOS version", [] { QRXComputerInformation::setMacOsVersionForTesting(QStringLiteral("10.13.6")); },
         QRXComputerInformation::hasMacOsVersionForTesting},
        {"the system root", [] { QRXComputerInformation::setSystemRootForTesting(QStringLiteral("/srv/root")); },
         QRXComputerInformation::hasSystemRootForTesting},
        {"the forced appearance",
         [] { QRXAppearance::setApplicationAppearance(QRXAppearance::NSAppearanceNameDarkAqua); },
         [] { return !QRXAppearance::applicationAppearance().isNull(); }},
        {"the run's defaults",
         [] { UserDefaults::registerDefaults({{QStringLiteral("demoCatalogue"), true}}); },
         UserDefaults::hasRegisteredDefaults},
    };
    SharedStateReset reset;
    const testing::TestInfo &ending = *testing::UnitTest::GetInstance()->current_test_info();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.leaveSet();
        EXPECT_NONFATAL_FAILURE(reset.OnTestEnd(ending), c.name);
        EXPECT_FALSE(c.isSet());
    }
    reset.OnTestEnd(ending);
}

// HOME, an XDG folder or TMPDIR a test leaves changed fails that test by the
// variable's name, and is put back, so that the next test still writes into
// the run's own folders.
TEST(TestingSwitches, AFolderVariableLeftChangedFailsTheEndingTestAndIsPutBack)
{
    struct Case
    {
        const char *variable;
        std::function<void()> leaveChanged;
    };
    const Case cases[] = {
        {"HOME", [] { qputenv("HOME", "/srv/elsewhere"); }},
        {"XDG_CONFIG_HOME", [] { qputenv("XDG_CONFIG_HOME", "/srv/elsewhere/.config"); }},
        {"XDG_DATA_HOME", [] { qunsetenv("XDG_DATA_HOME"); }},
        {"TMPDIR", [] { qputenv("TMPDIR", "/srv/elsewhere/tmp"); }},
    };
    TestEnvironment *environment = TestEnvironment::current();
    ASSERT_NE(environment, nullptr);
    ASSERT_TRUE(environment->changedVariables().isEmpty());
    const QByteArray home = qgetenv("HOME");
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    SharedStateReset reset;
    const testing::TestInfo &ending = *testing::UnitTest::GetInstance()->current_test_info();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.variable);
        c.leaveChanged();
        EXPECT_NONFATAL_FAILURE(reset.OnTestEnd(ending), c.variable);
        EXPECT_TRUE(environment->changedVariables().isEmpty());
    }
    EXPECT_EQ(qgetenv("HOME"), home);
    EXPECT_EQ(qgetenv("XDG_CONFIG_HOME"), config);
    reset.OnTestEnd(ending);
}

// A test that makes a private home of its own (a walk through every window)
// gives the run's back as it ends, for the tests after it.
TEST(TestingSwitches, AnEnvironmentMadeInATestGivesTheRunsFoldersBackAsItGoes)
{
    TestEnvironment *run = TestEnvironment::current();
    ASSERT_NE(run, nullptr);
    const QString home = qEnvironmentVariable("HOME");
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    {
        const TestEnvironment own;
        EXPECT_EQ(TestEnvironment::current(), &own);
        EXPECT_EQ(qEnvironmentVariable("HOME"), own.home());
    }
    EXPECT_EQ(TestEnvironment::current(), run);
    EXPECT_EQ(qEnvironmentVariable("HOME"), home);
    EXPECT_EQ(qEnvironmentVariable("XDG_CONFIG_HOME"), config);
}
