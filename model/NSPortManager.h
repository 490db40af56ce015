#pragma once

#include "model/NSWineRegistry.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

enum PortManagerType : int {
    PortManagerTypeWrapper = 0,   // a Wineskin wrapper
    PortManagerTypeCustomExe = 1, // a custom-EXE bundle inside a wrapper
    PortManagerTypeBoxer = 2,     // a Boxer bundle
};

// The handle on one installed port. A new handle is made for every lookup;
// each reads its own copies of the bundle's property lists and writes its
// whole copy back when synchronised, so the last handle to synchronise wins.
// The path follows the bundle when it is moved, through a marker file the
// handle keeps open.
class NSPortManager
{
public:
    ~NSPortManager();
    NSPortManager(const NSPortManager &) = delete;
    NSPortManager &operator=(const NSPortManager &) = delete;

    // The handle for whatever the path holds; nothing for an empty path.
    static std::unique_ptr<NSPortManager> managerForPortAtPath(const QString &path);
    static std::unique_ptr<NSPortManager> managerForWrapperAtPath(const QString &path);
    static std::unique_ptr<NSPortManager> managerForCustomExeAtPath(const QString &path);
    static std::unique_ptr<NSPortManager> managerForBoxerAtPath(const QString &path);
    // The type of the handle managerForPortAtPath makes for the path, and the
    // bundle that handle reads (a wrapper kept in "Contents/Resources/game"
    // stands for the bundle holding it), without making the handle: readers of
    // many bundles (the library's scan) skip the registries a handle reads.
    static int typeOfPortAtPath(const QString &path, QString *portPath = nullptr);

    QString path() const;
    void setPath(const QString &path);
    // For a custom-EXE bundle, the wrapper that holds it; otherwise path().
    QString mainPortPath() const;

    int type() const { return m_type; }
    bool isWineskinWrapper() const { return m_type == PortManagerTypeWrapper; }
    bool isWineskinCustomEXE() const { return m_type == PortManagerTypeCustomExe; }
    bool isBoxerWrapper() const { return m_type == PortManagerTypeBoxer; }

    const std::optional<QVariantMap> &plist() const { return m_plist; }
    QVariant plistObjectForKey(const QString &key) const;
    // An invalid value removes the key; without a copy nothing happens.
    void setPlistObject(const QVariant &value, const QString &key);
    [[nodiscard]] bool synchronizePlist();

    const std::optional<QVariantMap> &x11Plist() const { return m_x11Plist; }
    QVariant x11PlistObjectForKey(const QString &key) const;
    void setX11PlistObject(const QVariant &value, const QString &key);
    [[nodiscard]] bool synchronizeX11Plist();

    // "CFBundleVersion" trimmed, inner blanks as "-" ("Wineskin-2.9.0.2"); null when absent.
    QString wineskinWrapperVersion() const;

    // Runs the wrapper's launcher with the arguments and waits; its output, or
    // null without a path. Forcing the log runs in debug mode and answers the
    // Wine log when the launcher itself said (almost) nothing; null when the
    // debug switch couldn't be written on or back off.
    // The launcher's success (it started and ended with status 0) goes to
    // `succeeded` when given.
    QString runWithArguments(const QStringList &arguments, bool forcingLogReturn, bool *succeeded = nullptr);
    // Runs a program (a host path, or a Windows path of the port) inside the
    // port and waits. With flags (even empty ones) it goes through a batch file
    // on the C: drive; flags that could start a second command are refused.
    // Null when nothing ran; a batch file or a setting that couldn't be
    // written is told to the user and nothing is started. Whether the program
    // started and ended with status 0 goes to `succeeded` when given.
    QString runEXE(const QString &programPath, const std::optional<QString> &flags, bool forcingAutomaticWindows,
                   bool *succeeded = nullptr);
    // Runs an installer as runEXE does and answers the run paths of the
    // shortcuts the run left on the user's Desktop, without repetitions; those
    // shortcut files are deleted. The run's output is dropped; its success goes
    // to `succeeded` as runEXE tells it. A host file that no drive of the
    // prefix reaches runs from a copy in the prefix's temporary folder.
    QStringList runEXEInstaller(const QString &programPath, const std::optional<QString> &flags, bool forcingAutomaticWindows,
                                bool *succeeded = nullptr);
    // YES while the wrapper's main program is unset or the placeholder.
    bool mainExeHasInvalidPath() const;

    // Shortcuts on the user's Desktop (SystemPaths::desktopFolder()): the
    // names there now; then, for the files that came since (".desktop",
    // ".lnk" and ".appref-ms"), their run paths for the port, the files
    // deleted. Without a port path the files are deleted and nothing is
    // answered. A shortcut that yields no program adds nothing.
    QStringList desktopFolderBeforeExtraction() const;
    std::optional<QStringList> removeUselessFilesFromDesktopFolderReturningTheirPathsExcept(const QStringList &namesBefore,
                                                                                            const QString &portPath);
    // The same around work run on the calling thread, repeated run paths left
    // out; after them, those of the shortcuts the work put on the prefix's
    // shared Desktop, which stay there.
    std::optional<QStringList> removeUselessDesktopFilesCreatedOnBlock(const std::function<void()> &block, const QString &portPath);
    // Asks the user whether to use one of the run paths, and which; null for
    // none (an empty list, No or Cancel).
    static QString chooseNewMainExePathFromList(const QStringList &paths);

    // The batch line that starts a program with flags; nothing when the flags
    // or the path could make cmd run something else.
    static std::optional<QString> batchLineForProgram(const QString &windowsPath, const QString &flags);
    // The two halves of such a line: the program in double quotes, and the
    // flags with cmd's operators escaped; nothing for what would end the line,
    // the quoting or the command.
    static std::optional<QString> batchQuotedProgram(const QString &windowsPath);
    static std::optional<QString> batchEscapedFlags(const QString &flags);
    // The program and flags back from a line made of those two halves joined
    // by a blank (a batch launcher's whole text, a final line break allowed);
    // nothing for any other text.
    static std::optional<std::pair<QString, QString>> batchProgramAndFlags(const QString &line);

    // The prefix's registries; null when the port has no prefix.
    NSWineRegistry *userRegistry() const { return m_userRegistry.get(); }
    NSWineRegistry *systemRegistry() const { return m_systemRegistry.get(); }
    std::unique_ptr<NSWineRegistry> registryNamed(const QString &name) const;

    // The Windows path of the Program Files folder for a 64- or 32-bit program.
    QString programFilesPathFor64bitsApplication(bool is64Bit) const;
    // The Windows path of an existing file matching a path whose folders may
    // hold "*" or begin with "%ProgramFiles%"; null when none matches.
    QString completeWindowsPath(const QString &windowsPath) const;
    // Writes the image as the bundle's icon file ("CFBundleIconFile").
    [[nodiscard]] bool setIconWithImage(const QImage &image);
    // Where that icon file is, ".icns" added when the name lacks it; null when
    // the Info.plist names none, or names more than one file name.
    QString iconFilePath() const;

    // --- Winetricks ---
    // Refreshes the wrapper's copy of the winetricks script from its address,
    // else the catalogue server's mirror, else the shared cache, patched for
    // unattended use, and reads the legacy verb names from it. YES when a valid
    // script was written to the copy and the cache.
    [[nodiscard]] bool updateWinetricksList();
    static bool isWinetrickFileContentValid(const QByteArray &data);
    // Legacy verb name to the verb it calls now; filled by the refresh.
    const QVariantMap &legacyWinetricks() const { return m_legacyWinetricks; }
    // The verbs the wrapper's copy offers ("Name", "Type", "Description" and
    // "DLLs"), by type and name; empty without a copy.
    QVariantList getAvailableWinetricksList() const;
    bool isWinetrickAvailableForInstalling(const QString &verb) const;
    // The words that the wrapper's copy of the script doesn't declare as
    // verbs or legacy names (all of them without a copy), in order, each once.
    QStringList undeclaredWinetricks(const QStringList &verbs) const;
    // Runs the verbs (blank-separated) through the launcher and answers the
    // whole winetricks log, earlier runs included; null for no verb or for a
    // word the copy doesn't declare, which is never run. Whether the run
    // succeeded goes to `succeeded` when given.
    QString installWinetrick(const QString &verb, bool *succeeded = nullptr);
    static QString getFieldValue(const QString &field, const QString &description);
    static QVariantMap getFunctionFromDescription(const QString &description);
    // The shared cache of the script, in the wrapper tool's support folder.
    static QString winetricksCachePath();

    // Appends an entry to "Contents/Resources/install.log".
    [[nodiscard]] bool addToPortCreationLog(const QString &text);
    QString joysticksMappingPlistFilePath() const;

    // The catalogue data kept in the wrapper: "mg_desc.json" when it holds a
    // dictionary, else "mg_desc.wsii", else an empty dictionary.
    static QVariantMap descriptionOfPortAtPath(const QString &wrapperPath);
    // Writes the catalogue data as "mg_desc.json", whole; a failed write
    // leaves the old file.
    [[nodiscard]] static bool setDescription(const QVariantMap &description, const QString &wrapperPath);

private:
    NSPortManager() = default;
    static std::optional<QStringList> harvestDesktopFolder(const QString &folder, const QStringList &namesBefore,
                                                           const QString &portPath, bool removingFiles = true);
    QString plistFilePath() const;
    void closeMarker();

    int m_type = PortManagerTypeWrapper;
    QString m_portPathBackup;
    int m_markerDescriptor = -1;
    std::optional<QVariantMap> m_plist;
    std::optional<QVariantMap> m_x11Plist;
    std::unique_ptr<NSWineRegistry> m_userRegistry;
    std::unique_ptr<NSWineRegistry> m_systemRegistry;
    QVariantMap m_legacyWinetricks;
};
