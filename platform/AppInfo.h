#pragma once

#include <QString>

// Fixed facts about the program itself: its name, version and the identifier
// that prefixes its queue labels.
class AppInfo
{
public:
    static QString applicationName();
    static QString version();
    static QString bundleIdentifier();
    // The program's own read-only resources (shipped data such as the
    // dependency catalogue copy), found from the program itself: the
    // bundle's resources on a Mac, the resources built into it elsewhere.
    static QString resourcesFolder();

    // A copy of the program run from a quarantine folder (macOS's app
    // translocation); never the case here, where programs run where installed.
    static bool isAppTranslocationActive();
    // The program's folder at its real place; empty when it can't be found.
    static QString originalBundlePath();
    static bool disableAppTranslocation();
};
