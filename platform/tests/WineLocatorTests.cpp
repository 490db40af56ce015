#include "platform/WineLocator.h"

#include "tests/support/TestStrings.h"

#include <gtest/gtest.h>

// Overrides the user gave stay, with the added ones after them (Wine takes
// the last entry for a DLL); an entry given again isn't repeated.
TEST(WineLocatorOverrides, AddedOverridesComeAfterThoseAlreadyGiven)
{
    struct Case { const char *given; bool set; const char *added; const char *expected; };
    const Case cases[] = {
        {"", false, "winemenubuilder.exe=d", "winemenubuilder.exe=d"},
        {"", true, "winemenubuilder.exe=d", "winemenubuilder.exe=d"},
        {"d3d9=n,b", true, "winemenubuilder.exe=d", "d3d9=n,b;winemenubuilder.exe=d"},
        {"d3d9=n;;dinput8=n,b;", true, "mscoree,mshtml=", "d3d9=n;dinput8=n,b;mscoree,mshtml="},
        {"winemenubuilder.exe=n", true, "winemenubuilder.exe=d", "winemenubuilder.exe=n;winemenubuilder.exe=d"},
        {"winemenubuilder.exe=d;d3d9=n", true, "winemenubuilder.exe=d", "d3d9=n;winemenubuilder.exe=d"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.given);
        QProcessEnvironment environment;
        if (c.set)
            environment.insert(qs("WINEDLLOVERRIDES"), qs(c.given));
        WineLocator::addDllOverrides(environment, qs(c.added));
        EXPECT_EQ(environment.value(qs("WINEDLLOVERRIDES")).toStdString(), c.expected);
    }
}

// A prefix being booted keeps the user's overrides and a port's switched-off
// menu builder, with Mono and Gecko left out after them.
TEST(WineLocatorOverrides, ThePrefixsEnvironmentKeepsTheOverridesOfItsBase)
{
    QProcessEnvironment base;
    base.insert(qs("WINEDLLOVERRIDES"), qs("d3d9=n"));
    WineLocator::keepMenusOutOfTheDesktop(base);
    const QProcessEnvironment environment = WineLocator::environmentForPrefix(qs("/tmp/some prefix"), base);
    EXPECT_EQ(environment.value(qs("WINEDLLOVERRIDES")).toStdString(), "d3d9=n;winemenubuilder.exe=d;mscoree,mshtml=");
    EXPECT_EQ(environment.value(qs("WINEPREFIX")), qs("/tmp/some prefix"));
}
