#pragma once

#include <QString>

// The file names of new wrappers.
class WrapperNaming
{
public:
    // A port's name as a wrapper's file name, without ".app": ":" becomes " -",
    // " & " becomes " and ", "/" and NUL become "-" (one path component, always),
    // and anything but ASCII letters, digits, blanks and hyphens is trimmed from
    // the two ends; "Untitled" when nothing is left.
    static QString wrapperNameForPortNamed(const QString &name);
    // `<folder><name>.app`, or the first of "<name> 2.app", "<name> 3.app" ...
    // where nothing stands yet. `folder` ends with "/".
    static QString freeWrapperPath(const QString &folder, const QString &name);
    // The short name, without blanks, under which a wrapper is built in the
    // temporary folder: lower case, "&" as "and", ends trimmed to letters and
    // digits, ".app" appended; "wrapper.app" when nothing is left.
    static QString detourNameForDestination(const QString &destination);
};
