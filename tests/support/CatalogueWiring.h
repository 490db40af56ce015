#pragma once

#include "model/ModelServices.h"
#include "server/NSGoogleAnalytics.h"
#include "server/NSMarrowgateClient.h"
#include "server/NSWebUtilities.h"

// The port model's questions answered by the catalogue client, as the
// program wires them, for the tests of a layer that links both but not the
// shell that wires them in the program (the installation, the editors, the
// library): their model and server are real, only the windows above are not.
// The model's failed catalogue requests are told to the analytics handed.
inline void wireModelToCatalogueClient(const std::shared_ptr<NSMarrowgateClient> &client,
                                       const NSGoogleAnalytics &analytics = NSGoogleAnalytics::silent())
{
    ModelServices::setDependencyRecords([client] { return client->portsDependencies(); });
    ModelServices::setDownloadableEngines([client] { return client->wineskinEnginesAvailableForDownload().keys(); });
    ModelServices::setNewestWineskinWrapperVersion([client] { return client->newestWineskinWrapperVersion(); });
    ModelServices::setCurrentEngineBaseVersion(&NSMarrowgateClient::currentEngineBaseVersion);
    ModelServices::setHostReachability(&NSWebUtilities::isWebsiteAvailable);
    ModelServices::setCatalogueFailureReporter([analytics](const QString &error, const QString &address, int status) {
        analytics.sendError(status > 0 ? HttpFailure::None : HttpFailure::Other, error, address, status);
    });
}
