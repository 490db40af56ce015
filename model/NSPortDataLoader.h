#pragma once

#include <QString>

// Reads a wrapper's settings back and tells its layout.
class NSPortDataLoader
{
public:
    // The PortKind of the bundle at the path; 7 for nothing or not a port.
    static int portTypeForWrapper(const QString &path);
    // "Wineskin " followed by a version above 2.6.2.
    static bool isNewWineskinVersion(const QString &version);
    // "Wineskin " followed by a version below 2.5.
    static bool isOldWineskinVersion(const QString &version);
};
