#pragma once

#include "model/NSWineRegistry.h"

#include <QString>

#include <memory>

class NSPortManager;

// The Wine prefix of one port: its registries, and Windows paths found in
// it. For a custom-EXE bundle that is the prefix of the wrapper holding it.
class WrapperPrefix
{
public:
    explicit WrapperPrefix(const NSPortManager &port) : m_port(port) {}
    WrapperPrefix(const WrapperPrefix &) = delete;
    WrapperPrefix &operator=(const WrapperPrefix &) = delete;

    // Reads the user and system registries afresh; without a prefix there are none.
    void readRegistries();
    // The prefix's registries; null when the port has no prefix.
    NSWineRegistry *userRegistry() const { return m_userRegistry.get(); }
    NSWineRegistry *systemRegistry() const { return m_systemRegistry.get(); }
    std::unique_ptr<NSWineRegistry> registryNamed(const QString &name) const;

    // The Windows path of the Program Files folder for a 64- or 32-bit program.
    QString programFilesPathFor64bitsApplication(bool is64Bit) const;
    // The Windows path of an existing file matching a path whose folders may
    // hold "*" or begin with "%ProgramFiles%"; null when none matches.
    QString completeWindowsPath(const QString &windowsPath) const;

private:
    const NSPortManager &m_port;
    std::unique_ptr<NSWineRegistry> m_userRegistry;
    std::unique_ptr<NSWineRegistry> m_systemRegistry;
};
