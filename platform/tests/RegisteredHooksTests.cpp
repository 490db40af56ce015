#include "platform/QRXAlert.h"
#include "platform/RegisteredHooks.h"

#include "tests/support/TestWiring.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>

namespace {

QRXAlert::Presenter presenterAnswering(const QString &text)
{
    return [text](const QRXAlertRequest &) { return std::optional<QRXAlertAnswer>(QRXAlertAnswer{ModalResponseFirstButton, text}); };
}

QString alertAnswer()
{
    return QRXAlert::inputDialogWithTitle(QStringLiteral("Name"), QStringLiteral("The port's name"), {});
}

void wireAPresenter()
{
    QRXAlert::setPresenter(presenterAnswering(QStringLiteral("wired")));
}

}

// A scope takes back what was set of the program's hooks while it lived, a
// scope inside it first; a part's own seams are not the program's hooks.
TEST(RegisteredHooks, AScopeGivesBackWhatTheHooksHeldBeforeIt)
{
    const RegisteredHooks::Snapshot before = RegisteredHooks::snapshot();
    {
        const RegisteredHooks::Scope outer;
        QRXAlert::setPresenter(presenterAnswering(QStringLiteral("outer")));
        EXPECT_EQ(RegisteredHooks::changedSince(before), QStringList{QStringLiteral("QRXAlert::setPresenter")});
        {
            const RegisteredHooks::Scope inner;
            QRXAlert::setPresenter(presenterAnswering(QStringLiteral("inner")));
            EXPECT_EQ(alertAnswer(), QStringLiteral("inner"));
        }
        EXPECT_EQ(alertAnswer(), QStringLiteral("outer"));
    }
    EXPECT_TRUE(RegisteredHooks::changedSince(before).isEmpty());
}

// The tests' wiring: a hook a test sets outside a scope fails that test by the
// hook's name and is put back; one set in a scope, or wired again by the
// tests' own helpers, doesn't fail it.
TEST(RegisteredHooks, AHookATestLeavesSetFailsItByNameAndIsPutBack)
{
    const RegisteredHooks::Snapshot before = RegisteredHooks::snapshot();
    const testing::TestInfo &ending = *testing::UnitTest::GetInstance()->current_test_info();
    TestWiring wiring(&wireAPresenter);
    struct Case
    {
        const char *name;
        std::function<void()> body;
        bool fails;
    };
    const Case cases[] = {
        {"set outside a scope", [] { QRXAlert::setPresenter(presenterAnswering(QStringLiteral("left"))); }, true},
        {"cleared outside a scope", [] { QRXAlert::setPresenter({}); }, true},
        {"set in a scope",
         [] {
             const RegisteredHooks::Scope hooks;
             QRXAlert::setPresenter(presenterAnswering(QStringLiteral("scoped")));
         },
         false},
        {"wired again by a helper",
         [] {
             QRXAlert::setPresenter(presenterAnswering(QStringLiteral("rewired")));
             TestWiring::takeCurrentHooksAsTheTestsWiring();
         },
         false},
        {"wired again in a scope",
         [] {
             const RegisteredHooks::Scope hooks;
             QRXAlert::setPresenter(presenterAnswering(QStringLiteral("rewired")));
             TestWiring::takeCurrentHooksAsTheTestsWiring();
         },
         false},
        {"left as wired", [] {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        wiring.OnTestStart(ending);
        EXPECT_EQ(alertAnswer(), QStringLiteral("wired"));
        c.body();
        if (c.fails)
            EXPECT_NONFATAL_FAILURE(wiring.OnTestEnd(ending), "QRXAlert::setPresenter");
        else
            wiring.OnTestEnd(ending);
        EXPECT_TRUE(RegisteredHooks::changedSince(before).isEmpty());
    }
}
