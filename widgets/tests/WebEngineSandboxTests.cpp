#include "widgets/WebEngineSandbox.h"

#include "tests/support/TestStrings.h"

#include <gtest/gtest.h>

// As root the engine starts without its sandbox, unless the user switched it
// off already; the user's own Chromium flags are never touched.
TEST(WebEngineSandbox, OnlyRootSwitchesTheSandboxOffAndOnlyWhereItIsStillOn)
{
    using Variables = QMap<QString, QString>;
    struct Case { const char *name; uint uid; Variables given; Variables expected; };
    const Variables off{{qs("QTWEBENGINE_DISABLE_SANDBOX"), qs("1")}};
    const Case cases[] = {
        {"a user", 1000, {}, {}},
        {"a user with flags", 1000, {{qs("QTWEBENGINE_CHROMIUM_FLAGS"), qs("--disable-gpu")}}, {}},
        {"root", 0, {}, off},
        {"root with other flags", 0, {{qs("QTWEBENGINE_CHROMIUM_FLAGS"), qs("--disable-gpu --no-sandboxes")}}, off},
        {"root with the sandbox off by a flag", 0, {{qs("QTWEBENGINE_CHROMIUM_FLAGS"), qs("--disable-gpu --no-sandbox")}}, {}},
        {"root with the sandbox off by the engine's switch", 0, {{qs("QTWEBENGINE_DISABLE_SANDBOX"), qs("1")}}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment environment;
        environment.insert(qs("HOME"), qs("/root"));
        for (auto it = c.given.cbegin(); it != c.given.cend(); ++it)
            environment.insert(it.key(), it.value());
        EXPECT_EQ(WebEngineSandbox::environmentToSet(c.uid, environment), c.expected);
    }
}
