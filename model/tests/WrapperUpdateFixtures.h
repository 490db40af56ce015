#pragma once

// Master wrappers of two versions and a wrapper made from the older one, for
// the updater's tests; and the whole tree of a bundle, to tell that an
// update that failed left it as it was.
#include "model/NSPortDataLoader.h"
#include "model/NSPortManager.h"
#include "model/WrapperUpdater.h"
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"
#include "platform/QRXFileManager.h"

#include "tests/support/TestEnvironment.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace WrapperUpdate {

inline const QString kOldVersion = QStringLiteral("Wineskin-2.9.0.2");
inline const QString kNewVersion = QStringLiteral("Wineskin-2.9.1.1");

inline bool writeFile(const QString &path, const QByteArray &data, QFile::Permissions permissions = {})
{
    if (!QDir().mkpath(QFileInfo(path).path()) || !AtomicFile::writeData(path, data))
        return false;
    return permissions == QFile::Permissions() || QFile::setPermissions(path, permissions);
}

inline constexpr QFile::Permissions kExecutable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                  | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                  | QFile::ExeOther;

// A launcher that only notes how it was called, in the bundle it was called in.
inline QByteArray recordingLauncher(int exitStatus = 0)
{
    return "#!/bin/sh\necho \"$0 $*\" >> \"$(dirname \"$0\")/../Resources/launcher-runs.txt\"\nexit "
           + QByteArray::number(exitStatus) + "\n";
}

struct MasterLayout
{
    QByteArray launcher = recordingLauncher();
    bool mainNib = true;
    bool mainMenuNib = true;
};

// A master wrapper of the version in the store: each piece the update takes
// names the version it came with.
inline bool makeMasterWrapper(const QString &version, const MasterLayout &layout = {})
{
    const QString bundle = WrapperUpdater::masterWrapperPathForVersion(version);
    // The store lasts the whole test run: each test starts from a master of its own.
    if (QRXFileManager::itemExistsAtPath(bundle) && !QRXFileManager::removeItemAtPath(bundle))
        return false;
    const QByteArray mark = version.toUtf8();
    const QString contents = bundle + QStringLiteral("/Contents");
    const QString nibs = contents + QStringLiteral("/Resources/English.lproj/");
    return writeFile(contents + QStringLiteral("/MacOS/WineskinLauncher"), layout.launcher, kExecutable)
           && PropertyList::writeToFile(contents + QStringLiteral("/Info.plist"),
                                        QVariantMap{{QStringLiteral("CFBundleVersion"), QString(version).replace(QLatin1Char('-'), QLatin1Char(' '))},
                                         {QStringLiteral("CFBundleExecutable"), QStringLiteral("WineskinLauncher")},
                                         {QStringLiteral("CFBundleIconFile"), QStringLiteral("Wineskin")},
                                         {QStringLiteral("Master Key ") + version, true},
                                         {QStringLiteral("Program Name and Path"), QStringLiteral("/nothing.exe")}})
           && writeFile(contents + QStringLiteral("/Frameworks/bin/Wineskin"), "#!/bin/sh\n# " + mark + "\n", kExecutable)
           && writeFile(contents + QStringLiteral("/Frameworks/") + version + QStringLiteral(".framework/info"), mark)
           && writeFile(bundle + QStringLiteral("/Wineskin.app/Contents/MacOS/Wineskin"), "#!/bin/sh\n# " + mark + "\n", kExecutable)
           && QDir().mkpath(bundle + QStringLiteral("/Wineskin.app/Contents/Resources"))
           && (!layout.mainNib || writeFile(nibs + QStringLiteral("main.nib"), "main " + mark))
           && (!layout.mainMenuNib || writeFile(nibs + QStringLiteral("MainMenu.nib/keyedobjects.nib"), "menu " + mark));
}

inline QByteArray registryText(const QByteArray &sections)
{
    return QByteArray("WINE REGISTRY Version 2\n;; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n\n#arch=win64\n\n")
           + sections;
}

inline const QByteArray kOverrides = R"reg([Software\\Wine\\AppDefaults\\game.exe\\DllOverrides] 1700000000
"d3d9"="native"

[Software\\Wine\\DllOverrides] 1700000000
"xinput1_3"="native,builtin"

[Software\\Wine\\Opengl] 1700000000
"DisabledExtensions"="GL_ARB_vertex_buffer_object"

[Software\\Wine\\Direct3D] 1700000000
"VideoMemorySize"="2048"
"VideoPciDeviceID"=dword:00001c03
"VideoPciVendorID"=dword:000010de
)reg";

// What a port has of its own, set on a copy of the master: its engine, its
// Info.plist values and a prefix with overrides, links and a file only its
// owner may read. `prefix` takes the place of the prefix when given.
inline QString makeOldWrapper(const QString &folder, const QString &name, const QString &prefix = {})
{
    const QString wrapper = folder + QLatin1Char('/') + name + QStringLiteral(".app");
    const QString resources = wrapper + QStringLiteral("/Contents/Resources");
    if (!QRXFileManager::copyItemAtPath(WrapperUpdater::masterWrapperPathForVersion(kOldVersion), wrapper))
        return {};
    const QString engine = wrapper + QStringLiteral("/Contents/Frameworks/wswine.bundle");
    if (!writeFile(engine + QStringLiteral("/bin/wine"), "#!/bin/sh\n# the port's engine\n", kExecutable)
        || !writeFile(engine + QStringLiteral("/version"), "WS11WineCX64Bit19.0.1\n"))
        return {};
    if (!prefix.isEmpty()) {
        const QString nibs = resources + QStringLiteral("/English.lproj");
        const QString kept = folder + QStringLiteral("/.nibs");
        if (!QRXFileManager::moveItemAtPath(nibs, kept) || !QRXFileManager::removeItemAtPath(resources)
            || !QRXFileManager::copyItemAtPath(prefix, resources) || !QRXFileManager::moveItemAtPath(kept, nibs))
            return {};
    } else if (!writeFile(resources + QStringLiteral("/user.reg"), registryText(kOverrides))
               || !writeFile(resources + QStringLiteral("/system.reg"), registryText(""))
               || !writeFile(resources + QStringLiteral("/drive_c/Game/save.dat"), "saved game",
                             QFile::ReadOwner | QFile::WriteOwner)
               || !QDir().mkpath(resources + QStringLiteral("/dosdevices"))
               || !QRXFileManager::createSymbolicLinkAtPath(resources + QStringLiteral("/dosdevices/c:"), QStringLiteral("../drive_c"))
               || !QRXFileManager::createSymbolicLinkAtPath(resources + QStringLiteral("/dosdevices/z:"), QStringLiteral("/"))) {
        return {};
    }
    auto plist = PropertyList::readDictionaryFromFile(wrapper + QStringLiteral("/Contents/Info.plist"));
    if (!plist)
        return {};
    plist.value().insert(QStringLiteral("CFBundleName"), name);
    plist.value().insert(QStringLiteral("CFBundleIconFile"), QStringLiteral("Game"));
    plist.value().insert(QStringLiteral("Program Name and Path"), QStringLiteral("/Game/game.exe"));
    plist.value().insert(QStringLiteral("Program Flags"), QStringLiteral("-windowed"));
    return PropertyList::writeToFile(wrapper + QStringLiteral("/Contents/Info.plist"), *plist) ? wrapper : QString();
}

// Every item under the folder, links not followed: its kind, its mode and
// what it holds (a file's digest, a link's target).
inline QMap<QString, QString> treeOf(const QString &folder)
{
    QMap<QString, QString> tree;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString relative = path.mid(folder.size());
        if (info.isSymLink()) {
            tree.insert(relative, QStringLiteral("link ") + QRXFileManager::destinationOfSymbolicLinkAtPath(path));
            continue;
        }
        const QString mode = QString::number(int(info.permissions()), 16);
        if (info.isDir()) {
            tree.insert(relative, QStringLiteral("folder ") + mode);
            continue;
        }
        QFile file(path);
        const QByteArray digest = file.open(QIODevice::ReadOnly)
            ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex()
            : QByteArray("unreadable");
        tree.insert(relative, QStringLiteral("file ") + mode + QLatin1Char(' ') + QString::fromLatin1(digest));
    }
    return tree;
}

// The overrides a port description would carry, video-card values included.
inline QStringList overridesOf(const QString &wrapper)
{
    const auto port = NSPortManager::managerForWrapperAtPath(wrapper);
    return port ? NSPortDataLoader::mainOverridesAtPort(*port, false) : QStringList();
}

inline QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

inline QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline const QStringList kStepTexts{
    QStringLiteral("Step 1 of 9: Copying most recent binaries"),
    QStringLiteral("Step 2 of 9: Updating Info.plist values"),
    QStringLiteral("Step 3 of 9: Copying newest Wineskin.app"),
    QStringLiteral("Step 4 of 9: Updating Frameworks folder"),
    QStringLiteral("Step 5 of 9: Updating nib files"),
    QStringLiteral("Step 6 of 9: Backuping important registry informations"),
    QStringLiteral("Step 7 of 9: Reinstalling engine"),
    QStringLiteral("Step 8 of 9: Updating wine and wineserver binaries"),
    QStringLiteral("Step 9 of 9: Restoring important registries"),
};

} // namespace WrapperUpdate
