#pragma once

#include "library/NSAppData.h"

#include <functional>
#include <memory>

// What the port page's developer commands call to change a catalogue entry on
// the server. The uploader that does the work stands above the library, so
// the shell hands the page an implementation; without one the developer
// commands do nothing. Every action starts on the main thread and runs the
// completion (which reloads the entry) only when it got through.
class PortPageDeveloperActions
{
public:
    using Completion = std::function<void()>;

    virtual ~PortPageDeveloperActions() = default;

    virtual void editDetailsFromApplication(const std::shared_ptr<NSAppData> &entry, const Completion &completion) = 0;
    virtual void editPortFromApplication(const std::shared_ptr<NSAppData> &entry, const Completion &completion) = 0;
    virtual void editSourceLinkFromApplication(const std::shared_ptr<NSAppData> &entry, const Completion &completion) = 0;
    virtual void addSourceToApplication(const std::shared_ptr<NSAppData> &entry, const Completion &completion) = 0;
    virtual void removeSourceFromApplication(const std::shared_ptr<NSAppData> &entry, const Completion &completion) = 0;
    virtual void setTroubleshootingStateForApplication(const std::shared_ptr<NSAppData> &entry,
                                                       const Completion &completion) = 0;
    virtual void switchApplicationBetweenNativeAndPort(const std::shared_ptr<NSAppData> &entry,
                                                       const Completion &completion) = 0;
};
