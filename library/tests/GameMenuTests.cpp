#include "library/CatalogueEntriesBuffer.h"
#include "library/NSAppData.h"
#include "library/NSAppsArray.h"
#include "library/NSDescriptionView.h"
#include "library/NSGameMenu.h"
#include "library/NSLibraryListView.h"
#include "library/NSLibraryTabView.h"
#include "platform/PropertyList.h"
#include "platform/RegisteredHooks.h"
#include "platform/UserDefaults.h"

#include "tests/support/TestEnvironment.h"
#include "tests/support/NewCatalogueClient.h"

#include <QDir>
#include <QFile>
#include <QMenu>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A menu as text, one item a line: "-" for a separator, "(off)" after a
// disabled item, "[x]" after a checked one, a submenu's items indented.
QStringList describe(const QMenu *menu, const QString &indent = {})
{
    QStringList lines;
    for (const QAction *item : menu->actions()) {
        if (item->isSeparator()) {
            lines.append(indent + QStringLiteral("-"));
            continue;
        }
        QString line = indent + item->text();
        if (!item->isEnabled())
            line += QStringLiteral(" (off)");
        if (item->isChecked())
            line += QStringLiteral(" [x]");
        lines.append(line);
        if (item->menu())
            lines.append(describe(item->menu(), indent + QStringLiteral("  ")));
    }
    return lines;
}

void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// A bundle of a wrapper kind: "wineskin" (with or without its settings
// application), "crossover", or a bundle that is no port.
QString makeBundle(const QString &name, const QString &kind, bool withSettingsApp = false)
{
    const QString bundle = TestEnvironment::makeScratchFolder(QStringLiteral("menus")) + QLatin1Char('/') + name;
    QVariantMap info{{QStringLiteral("CFBundleName"), name}};
    if (kind == QLatin1String("wineskin")) {
        touch(bundle + QStringLiteral("/Contents/MacOS/WineskinLauncher"));
        info.insert(QStringLiteral("CFBundleVersion"), QStringLiteral("Wineskin 2.9"));
        QDir().mkpath(bundle + QStringLiteral("/Contents/Resources/drive_c"));
        QDir().mkpath(bundle + QStringLiteral("/Contents/Resources/dosdevices"));
        QFile::link(QStringLiteral("../drive_c"), bundle + QStringLiteral("/Contents/Resources/dosdevices/c:"));
        QFile::link(QStringLiteral("/tmp"), bundle + QStringLiteral("/Contents/Resources/dosdevices/e:"));
        if (withSettingsApp)
            touch(bundle + QStringLiteral("/Wineskin.app/Contents/MacOS/Wineskin"));
    } else if (kind == QLatin1String("crossover")) {
        QDir().mkpath(bundle + QStringLiteral("/Contents/MacOS"));
        info.insert(QStringLiteral("CXSkin Version"), QStringLiteral("1.0"));
    } else {
        QDir().mkpath(bundle + QStringLiteral("/Contents/MacOS"));
    }
    EXPECT_TRUE(PropertyList::writeToFile(bundle + QStringLiteral("/Contents/Info.plist"), info));
    return bundle;
}

std::shared_ptr<NSAppData> localEntry(const QString &path)
{
    auto entry = std::make_shared<NSAppData>();
    entry->setIsValid(true);
    entry->setAppPath(path);
    entry->setAppName(QFileInfo(path).completeBaseName());
    return entry;
}

std::shared_ptr<NSAppData> serverEntry(bool native, const QString &creator, const QString &crossover = {})
{
    auto entry = std::make_shared<NSAppData>();
    entry->setIsValid(true);
    entry->setIsAppInTheServer(true);
    entry->setAppID(42);
    entry->setIsNative(native);
    entry->setCreator(creator);
    entry->setCrossoverAlternative(crossover);
    return entry;
}

// The developer account of a test, signed out again at its end.
struct SignedInDeveloper
{
    explicit SignedInDeveloper(const QString &name)
    {
        NSGameMenu::setDeveloperAccount([name] { return name; });
    }
    RegisteredHooks::Scope hooks;
};

const QStringList kLocalHead{QStringLiteral("Play"), QStringLiteral("Show in File Manager"), QStringLiteral("-"),
                             QStringLiteral("Remove")};

} // namespace

// The installed port's menu follows the wrapper's kind: a Wineskin wrapper
// has every item, a CrossOver-derived port loses the Wineskin-only ones, a
// bundle that is no port keeps only the list's own.
TEST(GameMenu, LocalMenuFollowsTheWrapperKind)
{
    NSDescriptionView page{useNewCatalogueClient()};
    const QString wineskin = makeBundle(QStringLiteral("Quest.app"), QStringLiteral("wineskin"));
    std::unique_ptr<QMenu> menu(NSGameMenu::localListMenuForGame(localEntry(wineskin), true, true, &page));
    ASSERT_TRUE(menu);
    EXPECT_EQ(describe(menu.get()),
              (kLocalHead
                   + QStringList{QStringLiteral("Force Close"), QStringLiteral("-"), QStringLiteral("Properties"),
                                QStringLiteral("Configure Joystick Remapping"), QStringLiteral("-"),
                                QStringLiteral("Open C: drive"), QStringLiteral("Open E: drive"),
                                QStringLiteral("Install Mod/Patch"), QStringLiteral("-"), QStringLiteral("Debug"),
                                QStringLiteral("Wineskin Tools"),
                                // Off a Mac the settings are the properties window, with or
                                // without a settings application in the wrapper.
                                QStringLiteral("  Launch Wineskin"), QStringLiteral("  Port Details"),
                                QStringLiteral("  -"), QStringLiteral("  Install Winetricks"), QStringLiteral("  -"),
                                QStringLiteral("  Task Manager"), QStringLiteral("  Command Prompt"),
                                QStringLiteral("  Registry Editor"), QStringLiteral("  Wine Configuration"),
                                QStringLiteral("  Replace Engine"), QStringLiteral("-"), QStringLiteral("Watch Trailer"),
                                QStringLiteral("-"), QStringLiteral("Export as WSI2...")}));
    // The drive items carry their letter for the page.
    const QAction *driveE = menu->actions().at(10);
    EXPECT_EQ(driveE->data().toInt(), int('E'));

    const QString withApp = makeBundle(QStringLiteral("Tools.app"), QStringLiteral("wineskin"), true);
    std::unique_ptr<QMenu> toolsMenu(NSGameMenu::localListMenuForGame(localEntry(withApp), false, false, &page));
    const QStringList tools = describe(toolsMenu.get());
    EXPECT_TRUE(tools.contains(QStringLiteral("  Launch Wineskin")));
    EXPECT_FALSE(tools.contains(QStringLiteral("Play")));
    EXPECT_FALSE(tools.contains(QStringLiteral("Watch Trailer")));

    const QString crossover = makeBundle(QStringLiteral("Cross.app"), QStringLiteral("crossover"));
    std::unique_ptr<QMenu> cx(NSGameMenu::localListMenuForGame(localEntry(crossover), true, false, &page));
    EXPECT_EQ(describe(cx.get()),
              (kLocalHead
                   + QStringList{QStringLiteral("Force Close (off)"), QStringLiteral("-"), QStringLiteral("Properties"),
                                QStringLiteral("Configure Joystick Remapping"), QStringLiteral("-"),
                                QStringLiteral("-"), QStringLiteral("Debug"), QStringLiteral("Wineskin Tools"),
                                QStringLiteral("  Install Winetricks"), QStringLiteral("  -"),
                                QStringLiteral("  Task Manager"), QStringLiteral("  Command Prompt"),
                                QStringLiteral("  Registry Editor"), QStringLiteral("  Wine Configuration"),
                                QStringLiteral("-"), QStringLiteral("Export as WSI2...")}));

    // A native program: a bundle that is no port.
    const QString native = makeBundle(QStringLiteral("Native.app"), QStringLiteral("none"));
    std::unique_ptr<QMenu> plain(NSGameMenu::localListMenuForGame(localEntry(native), true, true, &page));
    EXPECT_EQ(describe(plain.get()),
              (kLocalHead
                   + QStringList{QStringLiteral("Force Close (off)"), QStringLiteral("-"), QStringLiteral("Properties"),
                                QStringLiteral("Configure Joystick Remapping"), QStringLiteral("-"),
                                QStringLiteral("Watch Trailer")}));

    // A port that is gone has no menu at all.
    QDir(native).removeRecursively();
    EXPECT_EQ(NSGameMenu::localListMenuForGame(localEntry(native), true, true, &page), nullptr);
}

// The catalogue entry's menu: the editing items only for the entry's own
// creator while signed in, and what a native entry can't do disabled.
TEST(GameMenu, ServerMenuForPortsNativeEntriesAndTheirDeveloper)
{
    NSDescriptionView page{useNewCatalogueClient()};
    const QStringList common{QStringLiteral("Install"), QStringLiteral("Advanced installation"), QStringLiteral("-"),
                             QStringLiteral("View game page in browser"), QStringLiteral("CrossOver alternative (off)"),
                             QStringLiteral("-"), QStringLiteral("Instructions"), QStringLiteral("Watch trailer"),
                             QStringLiteral("-"), QStringLiteral("Download WSI")};
    std::unique_ptr<QMenu> port(NSGameMenu::serverListMenuForGame(serverEntry(false, QStringLiteral("porter")), true,
                                                                  true, &page));
    EXPECT_EQ(describe(port.get()), common);

    const SignedInDeveloper developer(QStringLiteral("porter"));
    std::unique_ptr<QMenu> other(NSGameMenu::serverListMenuForGame(
        serverEntry(false, QStringLiteral("someone else"), QStringLiteral("https://example.org/cx")), false, false,
        &page));
    EXPECT_EQ(describe(other.get()),
              (QStringList{QStringLiteral("Advanced installation"), QStringLiteral("-"),
                           QStringLiteral("View game page in browser"), QStringLiteral("CrossOver alternative"),
                           QStringLiteral("-"), QStringLiteral("Instructions"), QStringLiteral("-"),
                           QStringLiteral("Download WSI")}));

    const QStringList editing{QStringLiteral("-"), QStringLiteral("Edit source link"), QStringLiteral("Add source"),
                              QStringLiteral("Remove source"), QStringLiteral("Set troubleshooting state"),
                              QStringLiteral("-")};
    std::unique_ptr<QMenu> own(NSGameMenu::serverListMenuForGame(serverEntry(false, QStringLiteral("porter")), true,
                                                                 true, &page));
    EXPECT_EQ(describe(own.get()), (common
                                    + QStringList{QStringLiteral("-"), QStringLiteral("Edit application"),
                                                  QStringLiteral("Edit port")}
                                    + editing + QStringList{QStringLiteral("Replace with native")}));

    std::unique_ptr<QMenu> native(NSGameMenu::serverListMenuForGame(serverEntry(true, QStringLiteral("porter")), true,
                                                                    true, &page));
    EXPECT_EQ(describe(native.get()),
              (QStringList{QStringLiteral("Install"), QStringLiteral("Advanced installation (off)"),
                           QStringLiteral("-"), QStringLiteral("View game page in browser"),
                           QStringLiteral("CrossOver alternative (off)"), QStringLiteral("-"),
                           QStringLiteral("Instructions"), QStringLiteral("Watch trailer"), QStringLiteral("-"),
                           QStringLiteral("Download WSI (off)"), QStringLiteral("-"),
                           QStringLiteral("Edit application")}
               + editing + QStringList{QStringLiteral("Replace with port")}));

    // The port page picks the menu by the entry's list and leaves the action
    // item out of its own "more" button's menu.
    std::unique_ptr<QMenu> more(page.menuForGame(serverEntry(false, QStringLiteral("x")), true));
    EXPECT_EQ(describe(more.get()).value(0), QStringLiteral("Advanced installation"));
}

// The organise menu marks the stored automatic order, and only one it offers.
TEST(GameMenu, OrganiseMenuMarksTheStoredAutomaticOrder)
{
    NSLibraryTabView tab{useNewCatalogueClient(), std::make_shared<CatalogueEntriesBuffer>()};
    auto *list = dynamic_cast<NSLibraryListView *>(tab.libraryListView());
    ASSERT_TRUE(list);
    const QStringList unmarked{QStringLiteral("Organize by"), QStringLiteral("  Name"), QStringLiteral("  Size"),
                               QStringLiteral("Auto-organize by"), QStringLiteral("  Nothing"), QStringLiteral("  -"),
                               QStringLiteral("  Name")};
    struct Case
    {
        QVariant stored;
        bool marked;
    };
    for (const Case &c : {Case{QVariant(), false}, Case{QVariant(0), true}, Case{QVariant(1), false}}) {
        if (c.stored.isValid())
            UserDefaults::setObject(c.stored, NSAppsArray::autoOrderKey);
        else
            UserDefaults::removeObjectForKey(NSAppsArray::autoOrderKey);
        std::unique_ptr<QMenu> menu(NSGameMenu::localListMenuWithTarget(list));
        QStringList expected = unmarked;
        if (c.marked)
            expected.last() += QStringLiteral(" [x]");
        EXPECT_EQ(describe(menu.get()), expected) << c.stored.toString().toStdString();
    }
}
