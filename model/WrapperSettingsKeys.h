#pragma once

#include <QString>

// The keys of a wrapper's settings, shared by the code that writes them and
// the code that reads them back.
namespace WrapperSettingsKeys {

// Info.plist of a wrapper (and of its custom-EXE bundles).
inline const QString bundleName = QStringLiteral("CFBundleName");
inline const QString bundleIdentifier = QStringLiteral("CFBundleIdentifier");
inline const QString bundleShortVersion = QStringLiteral("CFBundleShortVersionString");
inline const QString programNameAndPath = QStringLiteral("Program Name and Path");
inline const QString programFlags = QStringLiteral("Program Flags");
inline const QString useStartExe = QStringLiteral("use start.exe");
inline const QString resolution = QStringLiteral("Resolution");
inline const QString originalResolution = QStringLiteral("OriginalResolution");
inline const QString useRandR = QStringLiteral("Use RandR");
inline const QString fullscreen = QStringLiteral("Fullscreen");
inline const QString fnToggleEnabled = QStringLiteral("IsFnToggleEnabled");
inline const QString associations = QStringLiteral("Associations");

// ExeRecord.
inline const QString exeMain = QStringLiteral("main");
inline const QString exeName = QStringLiteral("name");
inline const QString exePath = QStringLiteral("path");
inline const QString exeIcon = QStringLiteral("icon");
inline const QString exeVersion = QStringLiteral("version");
inline const QString exeCompatibility = QStringLiteral("compatibility");
inline const QString exeFnToggle = QStringLiteral("fntoggle");
inline const QString exeAutomatic = QStringLiteral("automatic");
inline const QString exeFullscreen = QStringLiteral("fullscreen");
inline const QString exeVirtualDesktop = QStringLiteral("virtualdesktop");
inline const QString exeResolution = QStringLiteral("resolution");
inline const QString exeColours = QStringLiteral("colours");
// The program of an EXE not chosen yet.
inline const QString nothingExe = QStringLiteral("C:/nothing.exe");

// MenuItemRecord.
inline const QString menuItemType = QStringLiteral("type");
inline const QString menuItemName = QStringLiteral("name");
inline const QString menuItemCommand = QStringLiteral("desc");
inline const QString appMenu = QStringLiteral("App");
inline const QString helpMenu = QStringLiteral("Help");

// ExtensionRecord.
inline const QString extensionName = QStringLiteral("app");
inline const QString extensionCommand = QStringLiteral("func");

// DriveRecord.
inline const QString driveLetter = QStringLiteral("name");
inline const QString driveType = QStringLiteral("typeName");
inline const QString drivePlace = QStringLiteral("place");
inline const QString automaticDriveType = QStringLiteral("auto");

// Inside the wrapper.
inline const QString menuScriptsFolder = QStringLiteral("/Contents/Resources/WineskinMenuScripts");
inline const QString quitScript = QStringLiteral("/Contents/Resources/WineskinMenuScripts/WineskinQuitScript");

}
