#pragma once

#include <QString>

#include <cstdint>

// Every user-defaults key of the port model, the server services, the shell
// and the installation, in one place, with what an absent key reads as and
// who writes and reads it. The addresses of outside services are settings of
// their own (ServiceSettings).
namespace UserDefaultsKeys {

// bool, absent false. Set only by the settings `make run` gives for one run
// (marrowgate --defaults) when it serves the demo catalogue; the main
// window's title then says so.
inline const QString demoCatalogue = QStringLiteral("demoCatalogue");
// integer 0 or 1, absent 0. The preferences; the catalogue list request
// ("developer") and the developer features.
inline const QString developerMode = QStringLiteral("Developer Mode");
// integer 0 or 1, absent 0. The preferences; the wrapper configuration, which
// then asks for the video card.
inline const QString chooseVideoCardOnInstall = QStringLiteral("Choose video card on install");
// integer (megabytes), absent: ask. The video memory the user typed where the
// card's couldn't be found; the wrapper configuration writes it into the next
// ports without asking again.
inline const QString typedVideoMemorySize = QStringLiteral("Typed video memory size");
// integer 0 or 1, absent 1. The preferences; the crash-report check at start.
inline const QString automaticallySendCrashLogs = QStringLiteral("Automatically Send Crash Logs");
// integer 0 or 1, absent 0. The preferences; the master-wrapper update.
inline const QString disableMasterWrapperIntegrityCheck = QStringLiteral("Disable Master Wrapper integrity check");
// integer (points), absent 12. The preferences; the port page's description text.
inline const QString descriptionFontSize = QStringLiteral("Description Font Size");
inline constexpr int defaultDescriptionFontSize = 12;
// integer, absent 0. The preferences where the system's web view has no zoom
// of its own; the in-app web view's text zoom.
inline const QString webViewIncreaseTextSize = QStringLiteral("WebView increase text size");
// unsigned 32-bit HID key usage (keyboard page), absent: no key. The
// preferences; the screen-capture hot keys.
inline const QString screenshotHotKey = QStringLiteral("Screenshot Hot Key");
inline const QString recordScreenHotKey = QStringLiteral("Record Screen Hot Key");
// No key: all bits set. 0 is a usage a key event can carry, so an absent key
// must never read as 0.
inline constexpr std::uint32_t noHotKey = 0xFFFFFFFFu;
// boolean, absent on. The preferences; start-up hands it to the updater.
// The self-update facility's own key (QRXUpdater::automaticChecksKey).
inline const QString automaticallyCheckForUpdates = QStringLiteral("SUEnableAutomaticChecks");
// text, absent "Dive Vazizu". The theme editor; the theme resources.
inline const QString activeTheme = QStringLiteral("Active theme");
// text "LIGHT", "DARK" or "SYSTEM", absent "SYSTEM" where the system's
// appearance can be followed, else "LIGHT". The appearance chooser; start-up.
inline const QString lightDarkMode = QStringLiteral("Light/Dark Mode");
// integer 0 or 1, absent 1. The theme editor.
inline const QString darkStyleMenus = QStringLiteral("Dark-style Menus");
// list of home component records, absent: the three default components,
// written when read absent. The home-tab table.
inline const QString homeComponents = QStringLiteral("Home Components");
// text "<columns>-<rows>", absent "2-4", written when read absent. The home-tab table.
inline const QString homeSize = QStringLiteral("Home Size");
// number, absent. Start-up, once it has offered the games folder.
inline const QString offeredGamesFolder = QStringLiteral("Offered Games folder");
// boolean, absent NO (written at start-up when absent). The library's layout switch.
inline const QString useOldLibrary = QStringLiteral("Use old Library");
// boolean, absent NO. The crash-report check; start-up, the hot keys and the
// joystick observer.
inline const QString disableKeyCapture = QStringLiteral("Disable key capture");
// boolean, written NO at every start; the web views.
inline const QString webAutomaticSpellingCorrectionEnabled = QStringLiteral("WebAutomaticSpellingCorrectionEnabled");
// The crash-report check and the daily procedures.
inline const QString lastFoundCrashLog = QStringLiteral("Last Found Crash Log");
inline const QString lastRunningDay = QStringLiteral("Last running day");
inline const QString runningDaysCounter = QStringLiteral("Running days counter");
// boolean, absent NO. The analytics opt-out.
inline const QString disableGoogleAnalyticsAPI = QStringLiteral("Disable Google Analytics API");
// text, made on first use. The analytics client id.
inline const QString uuid = QStringLiteral("UUID");
// text, absent. The user names of the forum and developer accounts.
inline const QString forumLogin = QStringLiteral("Forum Login");
inline const QString developerLogin = QStringLiteral("Developer Login");
// list of folders, kept by the library's folder list; the default
// destination of new ports.
inline const QString mainFolder = QStringLiteral("Main Folder");
// number (pixels a cursor step for each pixel of an axis's deflection,
// scaled to the display's height), absent 0.02. Read by the joystick
// remapping each time a mapping is made; nothing in the program writes it.
inline const QString joystickCursorSpeed = QStringLiteral("Joystick Cursor Speed");

} // namespace UserDefaultsKeys

namespace UserDefaultsKeys {

// A hot key's stored usage; an absent key is no key. A value stored as -1
// reads as all bits set, the same.
std::uint32_t hotKeyUsageForKey(const QString &key);

} // namespace UserDefaultsKeys
