#pragma once

#include "model/NSWineskinEngine.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

class NSPortManager;

// Reads a wrapper's settings back, in the format the settings writer gives
// them, and tells its layout. Wrappers of every kind are read: the registries
// and drive links are those of the wrapper's own Wine prefix, wherever its
// kind keeps it. Nothing is kept between calls and nothing is written: every
// call looks at the wrapper's files again, and what is missing, or isn't of
// the kind a setting needs, reads as the setting's neutral value.
class NSPortDataLoader
{
public:
    // The PortKind of the bundle at the path; 7 for nothing or not a port.
    static int portTypeForWrapper(const QString &path);
    // "Wineskin " followed by a version above 2.6.2.
    static bool isNewWineskinVersion(const QString &version);
    // "Wineskin " followed by a version below 2.5.
    static bool isOldWineskinVersion(const QString &version);

    // The command of one entry script of the wrapper's menu folder; " " when
    // there is none.
    static QString getMenubarItemFunctionFromFile(const QString &file, const QString &portPath);
    // The wrapper's own menus (kind 0 only), as MenuItemRecords.
    static QVariantList menubarForPortAtPath(const QString &path, int type);
    // The prefix's drives, C: to Z:, as DriveRecords.
    static QVariantList drivesFromPort(const NSPortManager &port, int type);
    // The Windows the prefix reports, as a version code ("win7", "winxp"), a
    // version text no code stands for, or null without a system registry.
    static QString windowsVersionFromPort(const NSPortManager &port);
    // The file associations of "Associations" as ExtensionRecords, with "/"
    // separators in their commands, sorted by extension.
    static QVariantList supportedExtensionsFromPort(const NSPortManager &port);
    static bool macDriverIsEnabledAtPort(const NSPortManager &port, const std::optional<NSWineskinEngine> &engine);
    static bool decorateWindowIsEnabledAtPort(const NSPortManager &port);
    // NO for an engine without the switch.
    static bool direct3DBoostIsEnabledAtPort(const NSPortManager &port, const std::optional<NSWineskinEngine> &engine);
    // The verbs of the prefix's winetricks log in their order, each run of
    // repeats once; empty without a log, nothing for a log that isn't ASCII.
    static std::optional<QStringList> installedWinetricksListAtPort(const QString &path);

    // The values of a screen setting ("Resolution" in its short form,
    // "OriginalResolution" in its long form). A text too short to be a setting
    // reads as automatic and full screen; a resolution part that names no
    // size reads as "novd" without a virtual desktop.
    using ScreenValues = std::function<void(bool automatic, bool fullscreen, bool virtualDesktop,
                                            const QString &resolution, int depth, int sleep)>;
    using ShortScreenValues = std::function<void(bool virtualDesktop, const QString &resolution, int depth, int sleep)>;
    static void getValuesFromResolutionString(const QString &resolutionString, bool withAutomaticAndFullscreen,
                                              const ScreenValues &inBlock);
    static void getValuesFromResolutionString(const QString &resolutionString, const ShortScreenValues &inBlock);
    static void getValuesFromOriginalResolutionString(const QString &resolutionString, const ScreenValues &inBlock);
    // Sets the EXE record's screen options from the Info.plist of the EXE's
    // own bundle (the wrapper's for the main EXE) and returns the record.
    static QVariantMap dictionaryByLoadingScreenOptionsForDictionary(QVariantMap &dictionary, const NSPortManager &port,
                                                                     int type);

    // The version name of a Wine version code; empty outside the nine names.
    static QString windowsSystemNameFromSystemCode(const QString &code);
    // The Windows version the program of a run path runs as; "Disabled" when
    // it has none of the nine.
    static QString getCompatibilityModeForFile(const QString &runPath, const NSPortManager &port, int type);

    // Two null images are equal; otherwise both are fitted into the same
    // square and compared as PNG data.
    static bool isImage(const QImage &image, const QImage &equalsToImage);
    // The icon the wrapper shows: a custom icon given to it in the file
    // manager, else its bundle icon, else the file manager's icon for it.
    static QImage getIconImageAtPort(const QString &path);
    // That icon as Base64 PNG; empty when it can't be encoded.
    static QString getIcon64BaseAtPort(const QString &path);

    // Run paths in the ExeRecord form: the program's Windows path in double
    // quotes, a blank, the flags; "C:/nothing.exe" for a wrapper without a
    // program. A program started through one of the writer's batch launchers
    // reads as the program and flags that launcher starts.
    static QString pathForMainExeAtPort(const NSPortManager &port, int type);
    static QString pathForCustomEXE(const NSPortManager &customExe, const QString &wrapperPath, int type);
    // The EXE of the custom-EXE bundle with that file name in the wrapper;
    // nothing for a name without ".app" or a folder that is no such bundle.
    static std::optional<QVariantMap> customEXEAtPort(const NSPortManager &port, const QString &named, int type);
    static QVariantMap mainEXEAtPort(const NSPortManager &port, int type);
    // The main EXE, then the wrapper's custom EXEs by bundle name.
    static QVariantList mainExesAtPort(const NSPortManager &port, int type);

    static bool isCloseNicelyEnabledAtPort(const NSPortManager &port, int type);

    // Whether the video card ids of a Direct3D entries text go: YES at once
    // for ids of one of this computer's cards, else the user is asked.
    static bool shouldRemoveVideoCardDetailsFromDirect3dOverride(const QString &entries);
    // The registry sections a port description carries as its overrides: the
    // programs' own DLL overrides in file order, then the DLL overrides, the
    // OpenGL and the Direct3D sections (each possibly empty); the video card
    // details taken out of the last when asked.
    static QStringList mainOverridesAtPort(const NSPortManager &port, bool removingVideoCardDetails);
    // Whether a dependency's "runnable-path" is installed in the port: a
    // Windows path whose "%ProgramFiles%" stands for either Program Files
    // folder and whose "*" stand for any part of a name.
    static bool isDRMInstalledAtPath(const QString &pattern, const NSPortManager &port);
};
