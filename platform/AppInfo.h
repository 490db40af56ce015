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
};
