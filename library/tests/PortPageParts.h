#pragma once

#include "library/NSDescriptionView.h"
#include "widgets/NSMGWebView.h"

#include <QApplication>
#include <QAction>
#include <QLatin1String>
#include <QMenu>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

// The port page is driven from outside as a user meets it: its parts are
// found by the names the page gives them, its trailer window as the one on
// the screen.
template <class Part>
Part *pagePart(const QWidget *page, const char *name)
{
    Part *part = page->findChild<Part *>(QLatin1String(name));
    EXPECT_NE(part, nullptr) << "no part named " << name;
    return part;
}

// The trailer window showing now; null when none shows.
inline QWidget *shownTrailerWindow()
{
    QWidget *shown = nullptr;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->objectName() != QLatin1String("trailerWindow") || !window->isVisible())
            continue;
        EXPECT_EQ(shown, nullptr) << "one trailer window at a time";
        shown = window;
    }
    return shown;
}

// The video a trailer window plays.
inline QString trailerWindowAddress(const QWidget *window)
{
    return window ? pagePart<NSMGWebView>(window, "myWindowTrailerView")->currentAddress() : QString();
}

// The item of that title in the menu or its submenus; null when none.
inline QAction *menuItemTitled(const QMenu *menu, const QString &title)
{
    for (QAction *item : menu->actions()) {
        if (item->text() == title)
            return item;
        if (item->menu()) {
            if (QAction *inside = menuItemTitled(item->menu(), title))
                return inside;
        }
    }
    return nullptr;
}

// Chooses the item in the shown entry's context menu, as a right click and a
// choice do; NO when the menu has no such item or it is off.
inline bool choosePageMenuItem(NSDescriptionView &page, const QString &title)
{
    const std::unique_ptr<QMenu> menu(page.menuForGame(page.appData(), false));
    QAction *item = menu ? menuItemTitled(menu.get(), title) : nullptr;
    EXPECT_NE(item, nullptr) << "no menu item " << title.toStdString();
    if (!item || !item->isEnabled())
        return false;
    item->trigger();
    return true;
}
