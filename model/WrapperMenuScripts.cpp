#include "model/WrapperMenuScripts.h"

#include "model/MGMutableArrayWrapperMenu.h"
#include "model/MenuScriptCommand.h"
#include "model/NSPortManager.h"
#include "model/NSWineskinPortData.h"
#include "model/WrapperInputCheck.h"
#include "model/WrapperSettingsKeys.h"
#include "platform/AtomicFile.h"
#include "platform/Localization.h"
#include "platform/QRXFileManager.h"
#include "platform/ServiceSettings.h"
#include "model/ModelServices.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QPair>
#include <QRegularExpression>
#include <QVariantMap>

#include <algorithm>

using namespace WrapperSettingsKeys;

namespace {

// The fixed lines of an entry script; its command follows the last one.
const QString kContentsLine = QStringLiteral("CONTENTSFOLD=\"$PWD\"\n");
const QString kPrefixLine = QStringLiteral("export WINEPREFIX=\"$CONTENTSFOLD/Resources\"\n");
const QString kScriptHeader = QStringLiteral("#!/bin/bash\n"
                                             "cd \"$(dirname \"$0\")/../../\"\n")
    + kContentsLine
    + QStringLiteral("export PATH=\"$CONTENTSFOLD/Frameworks/bin:$CONTENTSFOLD/Frameworks/wswine.bundle/bin:$PATH\"\n")
    + kPrefixLine;
const QString kAppEntryPrefix = QStringLiteral("AppEntry");
const QString kHelpEntryPrefix = QStringLiteral("HelpEntry");
const QString kNoCommand = QStringLiteral(" ");

QString text(const QVariantMap &record, const QString &key)
{
    return NSWineskinPortData::stringWithObject(record.value(key));
}

void addDependencyLaunchers(QVariantList &menu, const NSWineskinPortData &portData, NSPortManager &port)
{
    for (const QVariant &recordValue : ModelServices::dependencyRecords()) {
        const QVariantMap record = recordValue.toMap();
        const QString name = text(record, QStringLiteral("name"));
        QString path = text(record, QStringLiteral("runnable-path"));
        if (path.isEmpty() || !portData.dependencies().contains(name))
            continue;
        if (path.contains(QStringLiteral("%ProgramFiles%"))) {
            const bool is64Bit = NSWineskinPortData::boolWithObject(record.value(QStringLiteral("64-bits")));
            path.replace(QStringLiteral("%ProgramFiles%"), port.prefix().programFilesPathFor64bitsApplication(is64Bit));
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

bool removeEntryScripts(const QString &folder, QStringList &failures)
{
    bool removed = true;
    const QStringList scripts = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : scripts) {
        if ((name.startsWith(kAppEntryPrefix) || name.startsWith(kHelpEntryPrefix)) && !QFile::remove(folder + QLatin1Char('/') + name)) {
            failures.append(MGLocalized("The old menu entry \"%1\" couldn't be removed.").arg(name));
            removed = false;
        }
    }
    return removed;
}

bool isAscii(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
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

bool WrapperMenuScripts::writeMenuScripts(const QVariantList &menu, const QString &folder, QStringList &refusals)
{
    bool written = removeEntryScripts(folder, refusals);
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
        const QString file = folder + QLatin1Char('/') + (type == appMenu ? kAppEntryPrefix : kHelpEntryPrefix)
            + QString::number(number) + QStringLiteral("--") + name;
        if (!isAscii(*command)) {
            refusals.append(MGLocalized("The menu entry \"%1\" wasn't written: its script can't be written as ASCII text.").arg(name));
            continue;
        }
        if (const Result<void> wrote = AtomicFile::writeAsciiText(file, kScriptHeader + *command); !wrote) {
            refusals.append(MGLocalized("The menu entry \"%1\" wasn't written: %2").arg(name, wrote.message()));
            written = false;
            continue;
        }
        // A script the wrapper tool can't run is no menu entry: it goes again.
        if (!QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                             | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                             | QFileDevice::ExeOther)) {
            QFile::remove(file);
            refusals.append(MGLocalized("The menu entry \"%1\" wasn't written: its script couldn't be made executable.").arg(name));
            written = false;
            continue;
        }
        ++number;
    }
    return written;
}

QString WrapperMenuScripts::commandOfScript(const std::optional<QString> &script)
{
    if (!script)
        return kNoCommand;
    const QString &text = *script;
    qsizetype after = text.indexOf(kPrefixLine);
    if (after >= 0) {
        after += kPrefixLine.size();
    } else {
        after = text.indexOf(kContentsLine);
        if (after < 0)
            return kNoCommand;
        after += kContentsLine.size();
    }
    qsizetype start = after;
    qsizetype end = text.size();
    auto isLineBreak = [](QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char('\r'); };
    while (start < end && isLineBreak(text.at(start)))
        ++start;
    while (end > start && isLineBreak(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

QVariantList WrapperMenuScripts::readMenuScripts(const QString &folder)
{
    static const QRegularExpression entryName(QStringLiteral("\\A(AppEntry|HelpEntry)([0-9]+)--(.+)\\z"),
                                              QRegularExpression::DotMatchesEverythingOption);
    struct Entry
    {
        bool help;
        qulonglong number;
        QString fileName;
        QString name;
    };
    QList<Entry> entries;
    for (const QString &fileName : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        const QRegularExpressionMatch match = entryName.match(fileName);
        if (!match.hasMatch())
            continue;
        bool ok = false;
        const qulonglong number = match.captured(2).toULongLong(&ok);
        if (ok)
            entries.append({match.captured(1) == kHelpEntryPrefix, number, fileName, match.captured(3)});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        return a.help != b.help ? !a.help : a.number < b.number;
    });
    QVariantList menu;
    for (const Entry &entry : entries) {
        const QString command = commandOfScript(QRXFileManager::asciiTextAtPath(folder + QLatin1Char('/') + entry.fileName));
        menu.append(QVariantMap{{menuItemName, entry.name},
                                {menuItemType, entry.help ? helpMenu : appMenu},
                                {menuItemCommand, command}});
    }
    return menu;
}
