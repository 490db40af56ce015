#pragma once

#include <QString>

#include <functional>
#include <memory>

class NSAppData;
class NSDescriptionView;
class NSLibraryListView;
class QAction;
class QMenu;

// The context menus of the library: an installed port's, a catalogue entry's
// and the classic list's organise menu. Each call builds a new menu for the
// entry as it is now; the caller owns it. Entry items act on the port page.
class NSGameMenu
{
public:
    // Nothing when no file or folder is at the entry's path.
    static QMenu *localListMenuForGame(const std::shared_ptr<NSAppData> &entry, bool withActionButton,
                                       bool withTrailerButton, NSDescriptionView *target);
    static QMenu *serverListMenuForGame(const std::shared_ptr<NSAppData> &entry, bool withActionButton,
                                        bool withTrailerButton, NSDescriptionView *target);
    static QMenu *localListMenuWithTarget(NSLibraryListView *target);

    // An item with a new empty submenu, owned by `parent`.
    static QAction *submenuItemWithTitle(const QString &title, QMenu *parent);
    // "Open X: drive"; its data is the letter's character code, which the
    // page commands' openDrive reads.
    static QAction *menuItemForDrive(QChar letter, NSDescriptionView *target, QMenu *parent);

    // The signed-in developer account's user name; empty while none is
    // signed in. The shell registers it at start.
    using DeveloperAccount = std::function<QString()>;
    static void setDeveloperAccount(DeveloperAccount account);
    // Whether the signed-in developer made the entry.
    static bool isDeveloperOfEntry(const std::shared_ptr<NSAppData> &entry);
};
