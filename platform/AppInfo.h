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
    // dependency catalogue copy).
    static QString resourcesFolder();
};
