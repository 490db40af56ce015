#pragma once

#include "model/WrapperIcon.h"
#include "model/WrapperLauncherRun.h"
#include "model/WrapperPrefix.h"
#include "model/WrapperWinetricks.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <optional>

enum PortManagerType : int {
    PortManagerTypeWrapper = 0,   // a Wineskin wrapper
    PortManagerTypeCustomExe = 1, // a custom-EXE bundle inside a wrapper
    PortManagerTypeBoxer = 2,     // a Boxer bundle
};

// The handle on one installed port. A new handle is made for every lookup;
// each reads its own copies of the bundle's property lists and writes its
// whole copy back when synchronised, so the last handle to synchronise wins.
// The path follows the bundle when it is moved, through a marker file the
// handle keeps open. The handle's own job is the bundle's place, kind and
// settings; runs, the prefix, the icon and winetricks are its parts, which
// work through it.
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

    // YES while the wrapper's main program is unset or the placeholder.
    bool mainExeHasInvalidPath() const;

    // The parts of the port each job goes through.
    WrapperLauncherRun &launcherRun() { return m_launcherRun; }
    const WrapperPrefix &prefix() const { return m_prefix; }
    const WrapperIcon &icon() const { return m_icon; }
    WrapperWinetricks &winetricks() { return m_winetricks; }
    const WrapperWinetricks &winetricks() const { return m_winetricks; }

    // Appends an entry to "Contents/Resources/install.log".
    [[nodiscard]] bool addToPortCreationLog(const QString &text);
    QString joysticksMappingPlistFilePath() const;

private:
    NSPortManager();
    QString plistFilePath() const;
    void closeMarker();

    int m_type = PortManagerTypeWrapper;
    QString m_portPathBackup;
    int m_markerDescriptor = -1;
    std::optional<QVariantMap> m_plist;
    std::optional<QVariantMap> m_x11Plist;
    WrapperLauncherRun m_launcherRun;
    WrapperPrefix m_prefix;
    WrapperIcon m_icon;
    WrapperWinetricks m_winetricks;
};
