#pragma once

#include <QString>

#include <functional>

// Reads a wrapper's settings back and tells its layout.
class NSPortDataLoader
{
public:
    // The PortKind of the bundle at the path; 7 for nothing or not a port.
    static int portTypeForWrapper(const QString &path);
    // "Wineskin " followed by a version above 2.6.2.
    static bool isNewWineskinVersion(const QString &version);
    // "Wineskin " followed by a version below 2.5.
    static bool isOldWineskinVersion(const QString &version);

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

    // The version name of a Wine version code; empty outside the nine names.
    static QString windowsSystemNameFromSystemCode(const QString &code);
};
