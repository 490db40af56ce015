#pragma once

#include "widgets/ThemeColorKeys.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The main window's themes: folders of four images and a property list of
// five colours. Built-in themes ship inside the program (Qt resources under
// ":/Themes"); the user's own themes live in "Themes" inside the program's
// application-support folder. One theme is active at a time.
//
// A theme name is one path component: names with "/" or a leading "." are
// refused, and every user theme path is checked to lie directly inside the
// user themes folder before anything is written, moved or removed there.
class MGThemeResources : public ThemeColorKeys
{
public:
    // Files of a theme folder.
    static inline const QString themePropertiesFileName = QStringLiteral("themeProperties.plist");
    static inline const QString windowImageFileName = QStringLiteral("window.jpg");
    static inline const QString smallButtonImageFileName = QStringLiteral("b_azul.png");
    static inline const QString bigButtonImageFileName = QStringLiteral("b_azul_r.png");
    static inline const QString dockImageFileName = QStringLiteral("dock.png");

    // User defaults owned by the themes.
    static inline const QString activeThemeKey = QStringLiteral("Active theme");
    static inline const QString lightDarkModeKey = QStringLiteral("Light/Dark Mode");
    static inline const QString darkStyleMenusKey = QStringLiteral("Dark-style Menus");

    static QString defaultTheme();
    // "Active theme", or the default theme when it is absent or not a valid name.
    static QString activeTheme();
    // Stores the name as the active theme, making the theme from the default
    // one when it has no folder yet. A refused name changes nothing and is
    // reported with an error alert; a theme that can't be made changes nothing.
    static bool setActiveTheme(const QString &name);

    // User and built-in themes, each name once, sorted.
    static QStringList themesList();
    static bool isBuiltInTheme(const QString &name);
    static bool hasUserFolder(const QString &name);

    // A new user theme with the default theme's images and colours.
    static bool createNewThemeNamed(const QString &name);

    // Colours: the theme's property list, or the five built-in values when it
    // has none; an unreadable list gives no colours.
    static QVariantMap themeProperties();
    static QVariantMap themePropertiesForTheme(const QString &name);
    static QVariantMap builtInThemeProperties();
    // The active theme's colour for a key, or the fallback when it has none.
    static QColor themeColorNamed(const QString &key, const QColor &fallback);

    // Into the theme's user folder; false when it can't be written (a built-in
    // theme has none).
    static bool saveThemeProperties(const QVariantMap &properties);
    static bool saveThemeProperties(const QVariantMap &properties, const QString &theme);

    // A null image when the file isn't found.
    static QImage themeImageNamed(const QString &fileName);
    static QImage themeImageNamed(const QString &fileName, const QString &theme);
    // Writes PNG data whatever the name's extension; a null image writes a
    // fully transparent 25 x 25 one.
    static bool saveThemeImage(const QImage &image, const QString &fileName);
    static bool saveThemeImage(const QImage &image, const QString &fileName, const QString &theme);

    // Interactive: they ask, or explain why they can't. True when the theme
    // was removed or renamed.
    static bool removeThemeNamed(const QString &name);
    static bool renameThemeNamed(const QString &name);

    // The file's path by the lookup: the built-in file, else the user file,
    // else the default theme's file copied into the user folder; in the end
    // the user file's path, whether or not it exists. Empty for refused names.
    static QString pathForThemeFileNamed(const QString &fileName, const QString &theme);
    static QString pathForLibraryThemesFolder();
    static QString pathForLibraryThemeFolderNamed(const QString &theme);
    static QString pathForLibraryThemeFileNamed(const QString &fileName, const QString &theme);
    static QString pathForBundleThemesFolder();
    static QString pathForBundleThemeFolderNamed(const QString &theme);
    static QString pathForBundleThemeFileNamed(const QString &fileName, const QString &theme);
    static QString pathForDefaultBundleThemeFileNamed(const QString &fileName);

    // One path component: not empty, no "/", no NUL and no leading ".". The
    // message tells the user why a name was refused.
    static bool isValidThemeName(const QString &name, QString *message = nullptr);
    // Whether the path is a folder (or a file in a folder) directly inside
    // the user themes folder, after resolving "..", links and the like.
    static bool isPathInsideLibraryThemesFolder(const QString &path);

    // Tests point the built-in themes at a folder of their own; empty
    // restores the program's own.
    static void setBundleThemesFolderForTesting(const QString &folder);
};
