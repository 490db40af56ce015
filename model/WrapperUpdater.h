#pragma once

#include <QString>

#include <functional>

// Brings a wrapper made from an older master wrapper up to the master wrapper
// now installed in the wrapper tool's support folder, keeping what belongs
// to the port.
class WrapperUpdater
{
public:
    using StatusBlock = std::function<void(const QString &status)>;

    // The master wrapper of a version, "<support>/Wrapper/<version>.app";
    // null for a version that isn't one file name.
    static QString masterWrapperPathForVersion(const QString &version);

    // Replaces the wrapper's launcher binaries with the master's and takes the
    // master's Info.plist entries the wrapper lacks, with the new version; the
    // wrapper's own values win. Each step's text goes to the status block
    // first. NO when a step failed; the binaries are swapped whole, so a
    // failed copy leaves the old ones in place.
    [[nodiscard]] static bool updateOldWineskinWrapperAtPath(const QString &wrapperPath, const QString &version,
                                                             const StatusBlock &withStatusBlock);
};
