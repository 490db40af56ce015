#include "model/ModelServices.h"

#include "platform/RegisteredHook.h"

namespace {

RegisteredHook<QVariantList()> dependencyRecordsHook{"ModelServices::setDependencyRecords"};
RegisteredHook<QStringList()> downloadableEnginesHook{"ModelServices::setDownloadableEngines"};
RegisteredHook<void(ModelServices::VideoCardProblem, const std::optional<QRXVideoCard> &)> videoCardReporterHook{"ModelServices::setVideoCardProblemReporter"};
RegisteredHook<QString(const QStringList &)> runPathChooserHook{"ModelServices::setRunPathChooser"};
RegisteredHook<bool(const QString &)> hostReachabilityHook{"ModelServices::setHostReachability"};
RegisteredHook<void(const QString &, const QString &, int)> catalogueFailureHook{"ModelServices::setCatalogueFailureReporter"};
RegisteredHook<QString()> newestWrapperVersionHook{"ModelServices::setNewestWineskinWrapperVersion"};
RegisteredHook<QString()> engineBaseVersionHook{"ModelServices::setCurrentEngineBaseVersion"};

}

void ModelServices::setDependencyRecords(DependencyRecords records)
{
    dependencyRecordsHook.set(std::move(records));
}

QVariantList ModelServices::dependencyRecords()
{
    const auto records = dependencyRecordsHook.get();
    return records ? (*records)() : QVariantList();
}

QStringList ModelServices::dependencyNames()
{
    QStringList names;
    for (const QVariant &record : dependencyRecords())
        names.append(record.toMap().value(QStringLiteral("name")).toString());
    return names;
}

void ModelServices::setDownloadableEngines(DownloadableEngines engines)
{
    downloadableEnginesHook.set(std::move(engines));
}

QStringList ModelServices::downloadableEngines()
{
    const auto engines = downloadableEnginesHook.get();
    return engines ? (*engines)() : QStringList();
}

void ModelServices::setVideoCardProblemReporter(VideoCardProblemReporter reporter)
{
    videoCardReporterHook.set(std::move(reporter));
}

void ModelServices::reportVideoCardProblem(VideoCardProblem problem, const std::optional<QRXVideoCard> &card)
{
    if (const auto reporter = videoCardReporterHook.get())
        (*reporter)(problem, card);
}

void ModelServices::setRunPathChooser(RunPathChooser chooser)
{
    runPathChooserHook.set(std::move(chooser));
}

QString ModelServices::chooseRunPath(const QStringList &paths)
{
    const auto chooser = runPathChooserHook.get();
    return chooser ? (*chooser)(paths) : QString();
}

void ModelServices::setHostReachability(HostReachability reachability)
{
    hostReachabilityHook.set(std::move(reachability));
}

bool ModelServices::isWebsiteAvailable(const QString &host)
{
    const auto reachability = hostReachabilityHook.get();
    return reachability ? (*reachability)(host) : true;
}

void ModelServices::setCatalogueFailureReporter(CatalogueFailureReporter reporter)
{
    catalogueFailureHook.set(std::move(reporter));
}

void ModelServices::reportCatalogueFailure(const QString &error, const QString &address, int status)
{
    if (const auto reporter = catalogueFailureHook.get())
        (*reporter)(error, address, status);
}

void ModelServices::setNewestWineskinWrapperVersion(NewestWineskinWrapperVersion version)
{
    newestWrapperVersionHook.set(std::move(version));
}

QString ModelServices::newestWineskinWrapperVersion()
{
    const auto version = newestWrapperVersionHook.get();
    return version ? (*version)() : QString();
}

void ModelServices::setCurrentEngineBaseVersion(CurrentEngineBaseVersion version)
{
    engineBaseVersionHook.set(std::move(version));
}

QString ModelServices::currentEngineBaseVersion()
{
    const auto version = engineBaseVersionHook.get();
    return version ? (*version)() : QString();
}
