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
    // After a successful installation: the two ways to start the new port,
    // whose launcher is at `launcherPath`.
    static QString launchAfterInstallationHint(const QString &launcherPath);
    // The one-time offer to make the games folder.
    static QString gamesFolderQuestion();
    // The computer facts a support mail carries: the labels of its model and
    // of its system's version, and that version as people know it.
    static QString computerModelLabel();
    static QString systemVersionLabel();
    static QString systemVersion();

    // A port named to the user by its bundle at `bundlePath`: on a Mac the
    // bundle's name ("Space Game.app"); here, where the bundle is a plain
    // folder and no application, the port's name without ".app".
    static QString portNameOfBundle(const QString &bundlePath);
    // The bundle itself where a text means the folder on disk: its name on a
    // Mac; here its whole path, which is where a file manager shows it.
    static QString portFolderOfBundle(const QString &bundlePath);

    // The file manager's name in "Show in ..." commands.
    static QString showInFileManagerTitle();
    // The empty library page: what the program does, and what the server and
    // the local tab hold.
    static QString emptyLibraryIntroduction();
    static QString emptyLibraryServerTabText();
    static QString emptyLibraryLocalTabText();
    // The FAQ's answer on the systems the program and its legacy sibling run on.
    static QString supportedSystemsAnswer();
    // The offer to send the video cards' details with the computer's model:
    // %1 the program's name, %2 the model.
    static QString videoCardReportQuestion();
    // The video-card window's complaints about a card the system's driver
    // doesn't drive, and about one without the graphics interface ports need.
    static QString videoCardDriverNotLoadedError();
    static QString videoCardNotUsedError();
    static QString videoCardGraphicsInterfaceWarning();
    static QString videoCardGraphicsInterfaceExplanation();
    // Whether the engines built here are for a minimum macOS version.
    static bool enginesHaveMinimumSystemVersion();
    // When no engine base is installed: where one comes from (`engineBasesFolder`
    // here, where no program installs them).
    static QString noEngineBaseError(const QString &engineBasesFolder);
    // What the Tools tab's disc ripper does: a hybrid disc carries a part
    // for the Mac and one for Windows, and only the Windows one is copied.
    static QString hybridDiscRipperExplanation();
    // A native game's catalogue page begins with these: what the page holds
    // (%1 the game's name), and that it is the game's own version, DRM free
    // or not.
    static QString nativeGamePageIntroduction();
    static QString nativeGameVersionSentence(bool drmFree);
};
