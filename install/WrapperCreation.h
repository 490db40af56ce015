#pragma once

#include <atomic>

// The installation controller: turns a port description into a configured
// wrapper, one installation at a time.
class WrapperCreation
{
public:
    // An installation is under way (from its start to its Summary).
    bool isCreatingPort() const { return m_creatingPort.load(); }

protected:
    void setCreatingPort(bool creating) { m_creatingPort.store(creating); }

private:
    std::atomic<bool> m_creatingPort{false};
};
