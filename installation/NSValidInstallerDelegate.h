#pragma once

#include <QString>

// What the installer chooser lets the user pick: folders to open, and
// Windows installers (".exe", ".bat", ".msi") whose name matches the
// expected installer name's pattern; any installer when no name is expected.
class NSValidInstallerDelegate
{
public:
    static NSValidInstallerDelegate allocAndInitWithName(const QString &name);

    // Whether the panel lets the user choose or enter that item.
    bool panelShouldEnableURL(const QString &path) const;
    bool panelValidateURL(const QString &path) const { return panelShouldEnableURL(path); }

    QString originalInstallerName() const { return m_originalInstallerName; }
    void setOriginalInstallerName(const QString &name) { m_originalInstallerName = name; }

private:
    QString m_originalInstallerName;
};
