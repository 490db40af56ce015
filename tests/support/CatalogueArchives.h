#pragma once

#include <QByteArray>
#include <QString>

// The wrapper tool's archives as its listing mirror serves them, made from
// this project's own parts: a master wrapper around our launcher, and an
// engine whose programs hand over to this system's Wine. The installation
// tests serve them, and the demo catalogue of `make run` carries them.
class CatalogueArchives
{
public:
    // Writes the file whole and makes it executable by everyone.
    static bool writeExecutable(const QString &path, const QByteArray &text);
    // 7za, else 7z; empty when neither is installed.
    static QString sevenZip();
    // `archive` (a .tar.7z) holding `tarName`, which holds `entry` of `staging`.
    static bool packTar7z(const QString &staging, const QString &entry, const QString &tarName, const QString &archive);
    // A master wrapper bundle as the wrapper tool ships it: the launcher (none
    // when `launcher` is empty), the settings application, the framework
    // binary, the menu scripts' folder with its quit script, and the bundle's
    // Info.plist naming `version` ("Wineskin-2.9.1.1").
    static bool makeMasterWrapper(const QString &bundle, const QString &version, const QString &launcher);
    // An engine bundle whose wine and wineserver run this system's, with
    // `padding` bytes of noise, above the size under which a downloaded
    // engine archive counts as broken.
    static bool makeEngineBundle(const QString &bundle, const QString &engineName, qsizetype padding);
    // The master wrapper `<version>.app` packed as the mirror's
    // `<version>.app.tar.7z` at `archive`, staged in `staging`.
    static bool buildMasterWrapperArchive(const QString &archive, const QString &version, const QString &bundleName,
                                          const QString &launcher, const QString &staging);
    // The engine bundle packed as `<engineName>.tar.7z` at `archive`.
    static bool buildEngineArchive(const QString &archive, const QString &engineName, qsizetype padding,
                                   const QString &staging);
};
