#pragma once

#include <QString>

// Keeps a second update of the same wrapper, in this process or another,
// from starting while one runs: an exclusive lock on a file beside the
// wrapper, taken without waiting, and the file gone again when released.
class WrapperUpdateLock
{
public:
    explicit WrapperUpdateLock(const QString &wrapperPath);
    ~WrapperUpdateLock();
    WrapperUpdateLock(const WrapperUpdateLock &) = delete;
    WrapperUpdateLock &operator=(const WrapperUpdateLock &) = delete;

    // False when another update holds the wrapper, or the lock file couldn't be made.
    bool isHeld() const { return m_descriptor >= 0; }

    static QString lockFilePathForWrapper(const QString &wrapperPath);

private:
    QString m_path;
    int m_descriptor = -1;
};
