#include "model/WrapperMenuScripts.h"

#include "model/MGMutableArrayWrapperMenu.h"
#include "model/MenuScriptCommand.h"
#include "model/NSPortManager.h"
#include "model/NSWineskinPortData.h"
#include "model/WrapperInputCheck.h"
#include "model/WrapperSettingsKeys.h"
#include "platform/AtomicFile.h"
#include "platform/Localization.h"
#include "platform/ServiceSettings.h"
#include "server/NSMarrowgateClient.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QPair>
#include <QVariantMap>

using namespace WrapperSettingsKeys;

namespace {

const QString kScriptHeader = QStringLiteral(
    "#!/bin/bash\n"
    "cd \"$(dirname \"$0\")/../../\"\n"
    "CONTENTSFOLD=\"$PWD\"\n"
    "export PATH=\"$CONTENTSFOLD/Frameworks/bin:$CONTENTSFOLD/Frameworks/wswine.bundle/bin:$PATH\"\n"
    "export WINEPREFIX=\"$CONTENTSFOLD/Resources\"\n");

QString text(const QVariantMap &record, const QString &key)
{
    return NSWineskinPortData::stringWithObject(record.value(key));
}

void addDependencyLaunchers(QVariantList &menu, const NSWineskinPortData &portData, NSPortManager &port)
{
    for (const QVariant &recordValue : NSMarrowgateClient::portsDependencies()) {
        const QVariantMap record = recordValue.toMap();
        const QString name = text(record, QStringLiteral("name"));
        QString path = text(record, QStringLiteral("runnable-path"));
        if (path.isEmpty() || !portData.dependencies().contains(name))
            continue;
        if (path.contains(QStringLiteral("%ProgramFiles%"))) {
            const bool is64Bit = NSWineskinPortData::boolWithObject(record.value(QStringLiteral("64-bits")));
            path.replace(QStringLiteral("%ProgramFiles%"), port.programFilesPathFor64bitsApplication(is64Bit));
        }
        path.replace(QLatin1Char('/'), QLatin1Char('\\'));
        MGMutableArrayWrapperMenu::addAppMenuItemDictionaryWithName(menu, QStringLiteral("Launch %1").arg(name),
                                                                    QStringLiteral("wine \"%1\"").arg(path));
    }
}

// Without an address the entries would open nothing.
void addHelpPages(QVariantList &menu)
{
    const QString site = ServiceSettings::wrapperToolSiteURL();
    if (!site.isEmpty()) {
        const QList<QPair<QString, QString>> pages = {
            {QStringLiteral("Wineskin Website"), QStringLiteral("tiki-index.php")},
            {QStringLiteral("Wineskin FAQ"), QStringLiteral("tiki-index.php?page=FAQ")},
            {QStringLiteral("Wineskin Manual"), QStringLiteral("tiki-index.php?page=Manual")},
            {QStringLiteral("Wineskin Support Forum"), QStringLiteral("tiki-view_forum.php?forumId=1")},
        };
        for (const auto &[name, page] : pages)
            MGMutableArrayWrapperMenu::addHelpMenuItemDictionaryWithName(menu, name, QStringLiteral("open \"%1%2\"").arg(site, page));
    }
    const QString catalogue = ServiceSettings::catalogueServerURL();
    if (!catalogue.isEmpty())
        MGMutableArrayWrapperMenu::addHelpMenuItemDictionaryWithName(menu, QStringLiteral("Marrowgate Forum"),
                                                                     QStringLiteral("open \"%1smf/\"").arg(catalogue));
}

void removeEntryScripts(const QString &folder)
{
    const QStringList scripts = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : scripts) {
        if (name.startsWith(QStringLiteral("AppEntry")) || name.startsWith(QStringLiteral("HelpEntry")))
            QFile::remove(folder + QLatin1Char('/') + name);
    }
}

}

QVariantList WrapperMenuScripts::menuForPort(const NSWineskinPortData &portData, NSPortManager &port)
{
    QVariantList menu = portData.portMenu();
    if (portData.source() == QLatin1String("CD"))
        MGMutableArrayWrapperMenu::addAppMenuItemDictionaryWithName(menu, QStringLiteral("Eject Disc"), QStringLiteral("wine eject"));
    addDependencyLaunchers(menu, portData, port);
    MGMutableArrayWrapperMenu::addAppMenuItemDictionaryWithName(menu, QStringLiteral("Task Manager"),
                                                                QStringLiteral("wine start \"C:\\\\windows\\\\system32\\\\taskmgr.exe\""));
    MGMutableArrayWrapperMenu::addAppMenuItemDictionaryWithName(menu, QStringLiteral("Forceful Quit"), QStringLiteral("wineserver -k"));
    addHelpPages(menu);
    return menu;
}

void WrapperMenuScripts::writeMenuScripts(const QVariantList &menu, const QString &folder, QStringList &refusals)
{
    removeEntryScripts(folder);
    int appNumber = 1;
    int helpNumber = 1;
    for (const QVariant &value : menu) {
        const QVariantMap entry = value.toMap();
        const QString type = text(entry, menuItemType);
        if (type != appMenu && type != helpMenu)
            continue;
        const QString name = text(entry, menuItemName);
        if (!WrapperInputCheck::isSafeFileName(name)) {
            refusals.append(MGLocalized("The menu entry \"%1\" wasn't written: its name can't be used as a file name.").arg(name));
            continue;
        }
        // The script runs on the host, outside Wine.
        const auto command = MenuScriptCommand::scriptCommandFor(text(entry, menuItemCommand));
        if (!command) {
            refusals.append(MGLocalized("The menu entry \"%1\" wasn't written: its command isn't a Wine program, \"wineserver -k\" or the opening of a web address.").arg(name));
            continue;
        }
        int &number = type == appMenu ? appNumber : helpNumber;
        const QString file = folder + QLatin1Char('/') + (type == appMenu ? QStringLiteral("AppEntry") : QStringLiteral("HelpEntry"))
            + QString::number(number) + QStringLiteral("--") + name;
        if (!AtomicFile::writeAsciiText(file, kScriptHeader + *command)) {
            refusals.append(MGLocalized("The menu entry \"%1\" wasn't written: its script can't be written as ASCII text.").arg(name));
            continue;
        }
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                        | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                        | QFileDevice::ExeOther);
        ++number;
    }
}
