#pragma once

#include <QChar>
#include <QString>

#include <optional>

// Checks on what a port description names before it becomes a file name, a
// path or part of a registry section header inside a wrapper.
class WrapperInputCheck
{
public:
    // One file name: not empty, not "." or "..", no "/" or "\" (a separator
    // on one side of Wine or the other) and no control character.
    static bool isSafeFileName(const QString &name);
    // Letters, digits, "_", "+" and "-" only, so that it can't end or add a
    // registry section.
    static bool isSafeExtension(const QString &extension);
    // The lower-case letter of a one-letter drive name from C to Z, either case.
    static std::optional<QChar> driveLetter(const QString &name);
    // Whether `path` lies strictly inside `folder` once every existing folder
    // on the way to it is resolved, links included.
    static bool isPathInsideFolder(const QString &path, const QString &folder);
    // Printable ASCII only: what a registry line or an ASCII script can carry.
    static bool isPrintableAscii(const QString &text);
};
