#pragma once

#include <QString>

// The keys of a wrapper's settings, shared by the code that writes them and
// the code that reads them back.
namespace WrapperSettingsKeys {

// Info.plist of a wrapper (and of its custom-EXE bundles). Its switches are
// the numbers 0 and 1, not property-list booleans, as the wrapper's own
// settings application reads them; readers take either form.
inline int plistBoolean(bool value)
{
    return value ? 1 : 0;
}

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
inline const QString bundleIconFile = QStringLiteral("CFBundleIconFile");
// The wrapper switches the configuration sets and the reader carries over.
inline const QString disableCPUs = QStringLiteral("Disable CPUs");
inline const QString forceQuartzWM = QStringLiteral("force wrapper quartz-wm");
inline const QString useXQuartz = QStringLiteral("Use XQuartz");
inline const QString setMaxFiles = QStringLiteral("set max files");
// CrossOver-derived wrappers, read only: the run path and its flags.
inline const QString crossOverCommandLine = QStringLiteral("CXOEMCmdLine");
inline const QString crossOverCommandLineFlags = QStringLiteral("CXOEMCmdLineFlags");

// X11 preferences.
inline const QString x11FakeButtons = QStringLiteral("enable_fake_buttons");
inline const QString x11OptionSendsAlt = QStringLiteral("option_sends_alt");
// Read only: the close-nicely switch of the oldest Wineskin wrappers.
inline const QString x11NoQuitAlert = QStringLiteral("no_quit_alert");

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

// Registry sections that carry settings, as the files write their headers
// (each backslash doubled), and their value names.
inline const QString direct3DHeader = QStringLiteral("[Software\\\\Wine\\\\Direct3D]");
inline const QString driversHeader = QStringLiteral("[Software\\\\Wine\\\\Drivers]");
inline const QString x11DriverHeader = QStringLiteral("[Software\\\\Wine\\\\X11 Driver]");
inline const QString drivesHeader = QStringLiteral("[Software\\\\Wine\\\\Drives]");
inline const QString dllOverridesHeader = QStringLiteral("[Software\\\\Wine\\\\DllOverrides]");
inline const QString openGLHeader = QStringLiteral("[Software\\\\Wine\\\\Opengl]");
// Every program's own DLL overrides, as a pattern with one "*".
inline const QString appDllOverridesPattern = QStringLiteral("[Software\\\\Wine\\\\AppDefaults\\\\*\\\\DllOverrides]");
inline const QString startupHeader = QStringLiteral("[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Run]");
inline QString appDefaultsHeader(const QString &programFileName)
{
    return QStringLiteral("[Software\\\\Wine\\\\AppDefaults\\\\%1]").arg(programFileName);
}
inline QString extensionHeader(const QString &extension)
{
    return QStringLiteral("[Software\\\\Classes\\\\.%1]").arg(extension);
}
inline QString extensionCommandHeader(const QString &extension)
{
    return QStringLiteral("[Software\\\\Classes\\\\%1file\\\\shell\\\\open\\\\command]").arg(extension);
}
inline const QString videoMemorySize = QStringLiteral("VideoMemorySize");
inline const QString videoDeviceID = QStringLiteral("VideoPciDeviceID");
inline const QString videoVendorID = QStringLiteral("VideoPciVendorID");
inline const QString graphicsDriver = QStringLiteral("Graphics");
inline const QString macGraphicsDriver = QStringLiteral("mac");
inline const QString windowManaged = QStringLiteral("Managed");
inline const QString windowDecorated = QStringLiteral("Decorated");
inline const QString appVersion = QStringLiteral("Version");
// The Direct3D boost: newer engines keep a dword, older ones a text.
inline const QString csmtKey = QStringLiteral("csmt");
inline const QString csmtOn = QStringLiteral("dword:00000001");
inline const QString csmtOff = QStringLiteral("dword:00000000");
inline const QString oldCsmtKey = QStringLiteral("CSMT");
inline const QString oldCsmtOn = QStringLiteral("enabled");
inline const QString oldCsmtOff = QStringLiteral("disabled");

// Inside the wrapper.
inline const QString menuScriptsFolder = QStringLiteral("/Contents/Resources/WineskinMenuScripts");
inline const QString quitScript = QStringLiteral("/Contents/Resources/WineskinMenuScripts/WineskinQuitScript");

}
