#include "library/NSGameMenu.h"

#include "library/NSAppData.h"
#include "library/NSAppsArray.h"
#include "library/NSDescriptionView.h"
#include "library/NSLibraryListView.h"
#include "library/PortPageCommands.h"
#include "library/PortPageInstallation.h"
#include "library/PortRunner.h"
#include "library/RunningPorts.h"
#include "model/NSPathUtilities.h"
#include "model/NSPortDataLoader.h"
#include "model/NSPortManager.h"
#include "model/PortKind.h"
#include "model/WrapperSettingsKeys.h"
#include "platform/Localization.h"
#include "platform/QRXComputerInformation.h"
#include "platform/QRXFileManager.h"
#include "platform/RegisteredHook.h"
#include "platform/SystemTexts.h"
#include "platform/UserDefaults.h"

#include <QFileInfo>
#include <QMenu>
#include <QPointer>

namespace {

RegisteredHook<QString()> developerAccount{"NSGameMenu::setDeveloperAccount"};

using PageCommand = std::function<void(NSDescriptionView &page, QObject *sender)>;

// The item hands itself to the command as its sender, as a menu item does.
QAction *addLocalizedCommand(QMenu *menu, const QString &localizedTitle, NSDescriptionView *target,
                             PageCommand command, bool enabled = true)
{
    QAction *item = menu->addAction(localizedTitle);
    QPointer<NSDescriptionView> page = target;
    QObject::connect(item, &QAction::triggered, item, [page, command, item] {
        if (page)
            command(*page, item);
    });
    item->setEnabled(enabled);
    return item;
}

QAction *addCommand(QMenu *menu, const QString &title, NSDescriptionView *target, PageCommand command,
                    bool enabled = true)
{
    return addLocalizedCommand(menu, MGLocalized(title), target, std::move(command), enabled);
}

// A command of the page's command objects.
PageCommand commandsCommand(void (PortPageCommands::*command)())
{
    return [command](NSDescriptionView &page, QObject *) { (page.portPageCommands().*command)(); };
}

PageCommand installationCommand(void (PortPageInstallation::*command)())
{
    return [command](NSDescriptionView &page, QObject *) { (page.portPageInstallation().*command)(); };
}

PageCommand developerCommand(PortPageCommands::DeveloperAction action)
{
    return [action](NSDescriptionView &page, QObject *) { page.portPageCommands().runDeveloperAction(action); };
}

// The launcher's Windows tools: the launcher run with the tool's flag alone.
PageCommand launcherToolCommand(const QString &flag)
{
    return [flag](NSDescriptionView &page, QObject *) { page.portPageCommands().runSelectedWrapperWithFlag(flag); };
}

// Ends the port the page plays, once the user agrees, as Force Close does.
void stopGame(NSDescriptionView &page, QObject *)
{
    page.portRunner().forceCloseGame(page.playedPortPath());
}

bool isWineskinKind(int kind)
{
    return kind == PortKindWineskinNew || kind == PortKindWineskin;
}

void addWineskinTools(QMenu *tools, const QString &path, int kind, NSDescriptionView *target)
{
    const bool wineskin = isWineskinKind(kind);
    if (wineskin) {
        // Off a Mac the command opens the properties window, which every port has.
        addCommand(tools, QStringLiteral("Launch Wineskin"), target, commandsCommand(&PortPageCommands::launchWineskin),
                   !QRXComputerInformation::isMac()
                       || QRXFileManager::regularFileExistsAtPath(NSPathUtilities::wineskinAppBinaryForPortAtPath(path)));
        addCommand(tools, QStringLiteral("Port Details"), target, commandsCommand(&PortPageCommands::portInformation));
        tools->addSeparator();
    }
    addCommand(tools, QStringLiteral("Install Winetricks"), target, &NSDescriptionView::installWinetricks);
    tools->addSeparator();
    addCommand(tools, QStringLiteral("Task Manager"), target, launcherToolCommand(QStringLiteral("WSS-taskmgr")));
    addCommand(tools, QStringLiteral("Command Prompt"), target, launcherToolCommand(QStringLiteral("WSS-cmd")));
    addCommand(tools, QStringLiteral("Registry Editor"), target, launcherToolCommand(QStringLiteral("WSS-regedit")));
    addCommand(tools, QStringLiteral("Wine Configuration"), target, launcherToolCommand(QStringLiteral("WSS-winecfg")));
    if (wineskin)
        addCommand(tools, QStringLiteral("Replace Engine"), target, commandsCommand(&PortPageCommands::replaceEngine));
}

} // namespace

void NSGameMenu::setDeveloperAccount(DeveloperAccount account)
{
    developerAccount.set(std::move(account));
}

bool NSGameMenu::isDeveloperOfEntry(const std::shared_ptr<NSAppData> &entry)
{
    const auto account = developerAccount.get();
    if (!entry || !account)
        return false;
    const QString username = (*account)();
    return !username.isEmpty() && username == entry->creator();
}

QAction *NSGameMenu::submenuItemWithTitle(const QString &title, QMenu *parent)
{
    auto *submenu = new QMenu(parent);
    submenu->setTitle(title);
    QAction *item = submenu->menuAction();
    item->setShortcut(QKeySequence());
    parent->addAction(item);
    return item;
}

QAction *NSGameMenu::menuItemForDrive(QChar letter, NSDescriptionView *target, QMenu *parent)
{
    const QChar upper = letter.toUpper();
    QAction *item = addCommand(parent, QString(), target, [](NSDescriptionView &page, QObject *sender) {
        page.portPageCommands().openDrive(sender);
    });
    item->setText(MGLocalized("Open %1: drive").arg(upper));
    item->setData(int(upper.unicode()));
    return item;
}

QMenu *NSGameMenu::localListMenuForGame(const std::shared_ptr<NSAppData> &entry, bool withActionButton,
                                        bool withTrailerButton, NSDescriptionView *target)
{
    if (!entry || !QFileInfo::exists(entry->appPath()))
        return nullptr;
    const QString path = entry->appPath();
    const int kind = NSPortDataLoader::portTypeForWrapper(path);
    const bool port = kind != PortKindUnknown;
    const bool wineskin = isWineskinKind(kind);

    auto *menu = new QMenu;
    if (withActionButton && RunningPorts::shared().isRunning(path))
        addCommand(menu, QStringLiteral("Stop"), target, stopGame);
    else if (withActionButton)
        addCommand(menu, QStringLiteral("Play"), target, [](NSDescriptionView &page, QObject *sender) { page.playGame(sender); });
    addLocalizedCommand(menu, SystemTexts::showInFileManagerTitle(), target,
                        commandsCommand(&PortPageCommands::showInFinder));
    menu->addSeparator();
    addCommand(menu, QStringLiteral("Remove"), target, commandsCommand(&PortPageCommands::removeGame));
    addCommand(menu, QStringLiteral("Force Close"), target,
               [](NSDescriptionView &page, QObject *) { page.portRunner().forceCloseGame(page.selectedGamePath()); },
               wineskin);
    menu->addSeparator();
    addCommand(menu, QStringLiteral("Properties"), target, &NSDescriptionView::gameProperties);
    addCommand(menu, QStringLiteral("Configure Joystick Remapping"), target,
               &NSDescriptionView::configureJoystickRemapping);
    if (port) {
        menu->addSeparator();
        if (const auto manager = NSPortManager::managerForWrapperAtPath(path)) {
            for (const QVariant &drive : NSPortDataLoader::drivesFromPort(*manager, kind)) {
                const QString name = drive.toMap().value(WrapperSettingsKeys::driveLetter).toString();
                if (!name.isEmpty())
                    menuItemForDrive(name.at(0), target, menu);
            }
        }
        if (wineskin)
            addCommand(menu, QStringLiteral("Install Mod/Patch"), target, &NSDescriptionView::installModPatch);
        menu->addSeparator();
        addCommand(menu, QStringLiteral("Debug"), target, &NSDescriptionView::debugGame);
        QAction *tools = submenuItemWithTitle(MGLocalized("Wineskin Tools"), menu);
        addWineskinTools(tools->menu(), path, kind, target);
    }
    if (withTrailerButton) {
        menu->addSeparator();
        addCommand(menu, QStringLiteral("Watch Trailer"), target, [](NSDescriptionView &page, QObject *) { page.playTrailer(); });
    }
    if (port) {
        menu->addSeparator();
        addCommand(menu, QStringLiteral("Export as WSI2..."), target, commandsCommand(&PortPageCommands::exportAsWsi2));
    }
    return menu;
}

QMenu *NSGameMenu::serverListMenuForGame(const std::shared_ptr<NSAppData> &entry, bool withActionButton,
                                         bool withTrailerButton, NSDescriptionView *target)
{
    auto *menu = new QMenu;
    const bool native = entry && entry->isNative();
    // The installed port of the entry, which the action item plays, may run.
    const bool running = entry && target && !native
                         && RunningPorts::shared().isRunning(target->validPortWithAppID(qint32(entry->appID())));
    if (withActionButton && running) {
        addCommand(menu, QStringLiteral("Stop"), target, stopGame);
    } else if (withActionButton) {
        QAction *install = addCommand(menu, QString(), target,
                                      installationCommand(&PortPageInstallation::installGameCommand));
        install->setText(entry && target ? target->actionButtonInstallStringForAppWithID(entry->appID(),
                                                                                       entry->appDependencyID())
                                         : MGLocalized("Install"));
    }
    addCommand(menu, QStringLiteral("Advanced installation"), target,
               installationCommand(&PortPageInstallation::advancedInstallation), !native);
    menu->addSeparator();
    addCommand(menu, QStringLiteral("View game page in browser"), target,
               installationCommand(&PortPageInstallation::viewGamePageInBrowser));
    addCommand(menu, QStringLiteral("CrossOver alternative"), target,
               installationCommand(&PortPageInstallation::showCrossOverAlternative),
               entry && !entry->crossoverAlternative().isEmpty());
    menu->addSeparator();
    addCommand(menu, QStringLiteral("Instructions"), target, [](NSDescriptionView &page, QObject *) { page.watchInstructions(); });
    if (withTrailerButton)
        addCommand(menu, QStringLiteral("Watch trailer"), target, [](NSDescriptionView &page, QObject *) { page.playTrailer(); });
    menu->addSeparator();
    addCommand(menu, QStringLiteral("Download WSI"), target,
               installationCommand(&PortPageInstallation::downloadGameWSI), !native);
    if (isDeveloperOfEntry(entry)) {
        menu->addSeparator();
        addCommand(menu, QStringLiteral("Edit application"), target,
                   developerCommand(&PortPageDeveloperActions::editDetailsFromApplication));
        if (!native)
            addCommand(menu, QStringLiteral("Edit port"), target,
                       developerCommand(&PortPageDeveloperActions::editPortFromApplication));
        menu->addSeparator();
        addCommand(menu, QStringLiteral("Edit source link"), target,
                   developerCommand(&PortPageDeveloperActions::editSourceLinkFromApplication));
        addCommand(menu, QStringLiteral("Add source"), target,
                   developerCommand(&PortPageDeveloperActions::addSourceToApplication));
        addCommand(menu, QStringLiteral("Remove source"), target,
                   developerCommand(&PortPageDeveloperActions::removeSourceFromApplication));
        addCommand(menu, QStringLiteral("Set troubleshooting state"), target,
                   developerCommand(&PortPageDeveloperActions::setTroubleshootingStateForApplication));
        menu->addSeparator();
        addCommand(menu, native ? QStringLiteral("Replace with port") : QStringLiteral("Replace with native"), target,
                   developerCommand(&PortPageDeveloperActions::switchApplicationBetweenNativeAndPort));
    }
    return menu;
}

QMenu *NSGameMenu::localListMenuWithTarget(NSLibraryListView *target)
{
    auto *menu = new QMenu;
    QPointer<NSLibraryListView> view = target;
    using Organize = void (NSLibraryListView::*)(int tag);
    const auto add = [view](QMenu *into, const QString &title, Organize action, int tag) {
        QAction *item = into->addAction(MGLocalized(title));
        QObject::connect(item, &QAction::triggered, item, [view, action, tag] {
            if (view)
                (view->*action)(tag);
        });
        return item;
    };
    QMenu *once = submenuItemWithTitle(MGLocalized("Organize by"), menu)->menu();
    add(once, QStringLiteral("Name"), &NSLibraryListView::organizeByName, 0);
    add(once, QStringLiteral("Size"), &NSLibraryListView::organizeBySize, 0);
    QMenu *automatic = submenuItemWithTitle(MGLocalized("Auto-organize by"), menu)->menu();
    add(automatic, QStringLiteral("Nothing"), &NSLibraryListView::organizeByNothing, 0);
    automatic->addSeparator();
    // The automatic orders offered, by stored index; a stored order that isn't
    // among them marks nothing.
    const QList<QAction *> orders{add(automatic, QStringLiteral("Name"), &NSLibraryListView::organizeByName, 1)};
    if (UserDefaults::hasKey(NSAppsArray::autoOrderKey)) {
        const qint64 stored = UserDefaults::integerForKey(NSAppsArray::autoOrderKey, -1);
        if (stored >= 0 && stored < orders.size()) {
            orders.at(int(stored))->setCheckable(true);
            orders.at(int(stored))->setChecked(true);
        }
    }
    return menu;
}
