#pragma once

#include <QString>

#include <functional>

// Brings a wrapper made from an older master wrapper up to the master wrapper
// now installed in the wrapper tool's support folder, keeping what belongs
// to the port: its engine, its Info.plist values, its prefix and the registry
// overrides that matter.
class WrapperUpdater
{
public:
    using StatusBlock = std::function<void(const QString &status)>;

    // The master wrapper of a version, "<support>/Wrapper/<version>.app";
    // null for a version that isn't one file name.
    static QString masterWrapperPathForVersion(const QString &version);

    // The nine steps, each one's text given to the status block as it starts.
    // They run on a copy made beside the wrapper, which takes the wrapper's
    // place at once when the last step is done: a step that fails (every
    // copy, move, removal, write and launcher run is checked) leaves the
    // wrapper as it was and nothing beside it. NO also when another update of
    // the same wrapper is running, at once and without a status. Blocks the
    // calling thread through the copies and the launcher runs.
    [[nodiscard]] static bool updateOldWineskinWrapperAtPath(const QString &wrapperPath, const QString &version,
                                                             const StatusBlock &withStatusBlock);

    // The step (1 to 9) made to fail where it has the most undone (step 4
    // with the engine parked, step 8 under the temporary name, the others
    // once their work is done), or 10 for the final swap; 0 for none.
    static void setFailingStepForTesting(int step);
};
