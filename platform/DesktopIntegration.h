#pragma once

#include <QString>

// Tells the desktop that this program opens "mgid" links and port
// descriptions: a desktop entry and the description file types, in the
// user's own data folder.
class DesktopIntegration
{
public:
    static QString desktopEntryPath();
    static QString mimePackagePath();
    static QString desktopEntryText(const QString &executablePath);
    static QString mimePackageText();

    // Writes both files when they differ from what they should hold, and asks
    // the desktop's databases to read them again, on a queue of its own
    // without waiting for them. NO when a file can't be written.
    static bool registerProgram(const QString &executablePath);
};
