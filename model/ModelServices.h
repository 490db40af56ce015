#pragma once

#include "platform/QRXVideoCardManager.h"

#include <QStringList>
#include <QVariantList>

#include <functional>
#include <optional>

// What the port model asks of the layers above it: the dependency catalogue
// and the engine listings of the catalogue client, the analytics report of a
// video card the writer can't describe, the user's pick of a run path, host
// reachability and the report of a failed fetch from the catalogue server.
// The composition root registers them at start; unregistered, the catalogue
// and the listings are empty, a report goes nowhere and no path is picked.
class ModelServices
{
public:
    enum class VideoCardProblem { MemorySize, VendorAndDeviceID, VendorID, DeviceID };

    using DependencyRecords = std::function<QVariantList()>;
    using DownloadableEngines = std::function<QStringList()>;
    using VideoCardProblemReporter = std::function<void(VideoCardProblem, const std::optional<QRXVideoCard> &)>;
    // The chosen path among several, null when the user cancels. Any thread.
    using RunPathChooser = std::function<QString(const QStringList &paths)>;

    static void setDependencyRecords(DependencyRecords records);
    // The records of the dependency catalogue, each a map with its "name".
    static QVariantList dependencyRecords();
    static QStringList dependencyNames();

    static void setDownloadableEngines(DownloadableEngines engines);
    // The names of the engines the listings offer for download.
    static QStringList downloadableEngines();

    static void setVideoCardProblemReporter(VideoCardProblemReporter reporter);
    static void reportVideoCardProblem(VideoCardProblem problem, const std::optional<QRXVideoCard> &card);

    static void setRunPathChooser(RunPathChooser chooser);
    static QString chooseRunPath(const QStringList &paths);

    // Whether a host can be reached; unregistered, every host counts as
    // reachable and the fetch that follows decides.
    using HostReachability = std::function<bool(const QString &host)>;
    // A failed fetch from the catalogue server: the error, the address, the status.
    using CatalogueFailureReporter = std::function<void(const QString &error, const QString &address, int status)>;
    static void setHostReachability(HostReachability reachability);
    static bool isWebsiteAvailable(const QString &host);
    static void setCatalogueFailureReporter(CatalogueFailureReporter reporter);
    static void reportCatalogueFailure(const QString &error, const QString &address, int status);

    // The newest master wrapper's name from the listings; empty when they
    // can't be read. May wait for the network the first time in a run.
    using NewestWineskinWrapperVersion = std::function<QString()>;
    static void setNewestWineskinWrapperVersion(NewestWineskinWrapperVersion version);
    static QString newestWineskinWrapperVersion();

    // The name of the engine base installed last; empty when none is.
    using CurrentEngineBaseVersion = std::function<QString()>;
    static void setCurrentEngineBaseVersion(CurrentEngineBaseVersion version);
    static QString currentEngineBaseVersion();
};
