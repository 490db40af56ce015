#pragma once

#include <QString>

// Names of the notifications that cross the program's parts.

// Posted when the theme or the light/dark appearance changes; no object.
inline const QString UpdateThemeComponents = QStringLiteral("UpdateThemeComponents");

// Posted when a joystick comes or goes; no object.
inline const QString JoystickListUpdate = QStringLiteral("JoystickListUpdate");
