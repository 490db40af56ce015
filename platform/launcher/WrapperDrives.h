#pragma once

#include <QString>

// Windows paths of a Wine prefix and the host paths behind them, through the
// prefix's drive links ("dosdevices/c:" and the others).
class WrapperDrives
{
public:
    explicit WrapperDrives(const QString &prefix);

    // The host folder of a drive letter, without a trailing "/"; empty when
    // the prefix has no such drive.
    QString hostFolderForDrive(QChar letter) const;
    // "C:\Program Files\x.exe" or "C:/Program Files/x.exe" to the host path;
    // empty when the path names no drive of the prefix.
    QString hostPathForWindowsPath(const QString &windowsPath) const;
    // The Windows path (backslashes) that the programs inside see for a host
    // path; the first drive, from C: to Z:, that holds it wins.
    QString windowsPathForHostPath(const QString &hostPath) const;

private:
    QString m_prefix;
};
