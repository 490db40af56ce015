#pragma once

#include "model/NSWineskinEngine.h"
#include "platform/QRXVideoCardManager.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

class NSPortManager;
class NSWineskinPortData;

// Writes a port description's settings into an installed Wineskin wrapper:
// registry switches and overrides, the video card, the banner and markers,
// the quit script, the EXEs with their screen options, the wrapper menu, the
// drives and the file associations.
//
// Registry edits reload the file, change it and write it back each time, so
// the operations may run in any order. Info.plist edits go through the one
// port handle given, which writes its whole copy back.
//
// What a description names becomes a path only inside the wrapper: a name
// that isn't one plain file name, a drive place that leads out of the
// wrapper, an extension or a drive letter that could break a registry
// section, and a menu command that isn't one of the menu's own forms are
// refused. A refusal leaves that item unwritten and adds a line to `message`
// when one is given; the other items are written.
//
// Every operation that writes answers whether everything it had to write was
// written; a write that failed is also told in `message` where one is taken.
class NSWineskinPortDataWriter
{
public:
    // Each override section replaces the section of the same header wholly;
    // an element that isn't a text or has no bracketed header is skipped.
    // Whether the user registry was written.
    [[nodiscard]] static bool saveUserOverrides(const QVariantList &overrides, NSPortManager &port);
    // Writes the card's video memory (the strongest card when none is given
    // and the registry has no value yet); when it can't be known, writes the
    // size the user typed once before, else asks for it and remembers the
    // answer. False for a small virtual-machine card, when the question is
    // cancelled or when the size couldn't be written.
    [[nodiscard]] static bool setVideoCardMemorySizeAtPort(NSPortManager &port, const std::optional<QRXVideoCard> &videoCard);
    // Writes the card's PCI ids unless the registry has both already; false
    // when the ids aren't known or couldn't be written.
    [[nodiscard]] static bool setVideoCardVendorAndModelAtPort(NSPortManager &port, const QRXVideoCard &videoCard);
    // Empties the list of programs Windows starts with the wrapper.
    [[nodiscard]] static bool removeFromRegistryAppsThatRunAutomaticallyOnWrapperStartupAtPort(NSPortManager &port);
    // True also when there is no banner to copy or no settings application.
    [[nodiscard]] static bool addTarvelinBannerAtPort(NSPortManager &port);
    // The two empty files that mark the wrapper as made by this program.
    [[nodiscard]] static bool addThiefSecurityFilesAtPort(NSPortManager &port);
    // Sets the quit script's choice: 2 (close nicely) for a number that isn't 0,
    // else 1. True without the menu folder, or for a script without the
    // choice (both stay as they are); false when the script can't be read or written.
    [[nodiscard]] static bool saveCloseSafely(const QVariant &closeSafely, NSPortManager &port);
    // The bundle's strings: the copyright line the Finder shows.
    [[nodiscard]] static bool saveCopyrightsAtPort(NSPortManager &port);
    [[nodiscard]] static bool saveMacDriver(bool macDriver, NSPortManager &port);
    // False, and nothing written, for an engine without the switch.
    [[nodiscard]] static bool saveDirect3DBoost(bool direct3DBoost, const std::optional<NSWineskinEngine> &engine, NSPortManager &port);
    [[nodiscard]] static bool saveDecorateWindow(bool decorateWindow, NSPortManager &port);

    // The main EXE ("main" true or "X") into the wrapper, every other one into
    // a custom-EXE bundle of its own.
    [[nodiscard]] static bool saveEXEs(const QVariantList &exes, NSPortManager &port, bool allowNothingExe, QString *message = nullptr);
    [[nodiscard]] static bool setMainExe(const QVariantMap &exe, NSPortManager &port, bool allowNothingExe, QString *message = nullptr);
    // The bundle's path; null when the EXE's name can't be a bundle name.
    // `written` turns false when the bundle or its settings couldn't be written.
    static QString addCustomExe(const QVariantMap &exe, const QString &wrapperPath, bool allowNothingExe,
                                QString *message = nullptr, bool *written = nullptr);
    // A link beside the wrapper to its custom-EXE bundle; an item of that name
    // that isn't a link is left as it is. False when the link couldn't be made.
    [[nodiscard]] static bool createAliasToCustomEXE(const QString &customExePath, const QString &wrapperPath);
    // These two change the handle's copy of the Info.plist only; the first
    // also writes a batch launcher and the program's Windows version, and
    // answers whether those were written.
    [[nodiscard]] static bool setMainExeDataAtPort(NSPortManager &port, const QVariantMap &exe, bool allowNothingExe,
                                     QString *message = nullptr);
    static void setScreenOptionsAtPort(NSPortManager &port, const QVariantMap &exe);

    // Null for a name outside the nine Windows versions.
    static QString windowsSystemCodeFromSystemName(const QString &name);

    static QString getResolutionStringWithValuesWithAutomaticAndFullscreen(bool withAutomaticAndFullscreen, bool automatic,
                                                                           bool fullscreen, bool virtualDesktop,
                                                                           const QString &resolution, int colors, int sleep);
    static QString getResolutionStringWithValuesVirtualDesktop(bool virtualDesktop, const QString &resolution, int colors,
                                                               int sleep);
    static QString getResolutionStringWithValuesWithAutomatic(bool automatic, bool fullscreen, bool virtualDesktop,
                                                              const QString &resolution, int colors, int sleep);

    // The description's menu, its dependencies' launchers and the fixed
    // entries, as scripts in the wrapper's menu folder.
    [[nodiscard]] static bool saveWineskinWrapperMenuForPort(const NSWineskinPortData &portData, NSPortManager &port,
                                               QString *message = nullptr);
    // Nothing changes without a list; false for a wrapper without a Wine prefix
    // and when a link or the drive types couldn't be written.
    [[nodiscard]] static bool saveDrives(const std::optional<QVariantList> &drives, NSPortManager &port, QString *message = nullptr);
    [[nodiscard]] static bool saveExtensions(const std::optional<QVariantList> &extensions, NSPortManager &port,
                               QString *message = nullptr);

    // Told when a video card's memory or ids couldn't be known, before the
    // program asks or gives up; by default nothing more is shown.
    using VideoCardFollowUp = std::function<void(const QString &message)>;
    static void setVideoCardFollowUp(VideoCardFollowUp followUp);
};
