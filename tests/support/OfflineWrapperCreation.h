#pragma once

#include "installation/WrapperCreation.h"

#include <functional>
#include <memory>

// A controller whose steps run as the program's do, except those that fetch
// (the master wrapper's update, the engine's preparation) and the making of
// the wrapper's files, which the test gives.
inline void runWrapperCreationOffline(WrapperCreation &creation,
                                      std::function<std::shared_ptr<NSPortManager>(const QString &path)> createPort)
{
    creation.masterWrapperUpdate().setUpdateHook([](const std::function<bool()> &) { return true; });
    creation.enginePreparation().setPrepareHook(
        [](const std::optional<NSWineskinEngine> &, const QString &, const QString &, const std::function<bool()> &) {
            return true;
        });
    creation.builder().setCreatePortHook(
        [createPort = std::move(createPort)](const QString &path, const QString &, const QString &,
                                             const std::function<std::shared_ptr<NSPortManager>()> &) {
            return createPort(path);
        });
}
