#pragma once

#include <QString>

// The texts that name things of the system the program runs on. On a Mac they
// name the Mac's own (macOS, the Finder, /Applications, the games folder's
// icon and localized name); elsewhere this system's counterparts, leaving out
// what this system doesn't have.
class SystemTexts
{
public:
    // The installation window's title: Install "<port>" on <system>.
    static QString installWindowTitle(const QString &portName);
    // After a successful installation: the two ways to start the new port.
    static QString launchAfterInstallationHint();
    // The one-time offer to make the games folder.
    static QString gamesFolderQuestion();
    // The computer facts a support mail carries: the labels of its model and
    // of its system's version, and that version as people know it.
    static QString computerModelLabel();
    static QString systemVersionLabel();
    static QString systemVersion();
};
