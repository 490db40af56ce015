// The library model on a large library, in three runs of the program:
//   scan: makes 1,000 wrappers in the work folder and times the first scan
//         against `find` walking the same folders in the same run; the list
//         is left stored in "App List";
//   load: a fresh process (as a start of the program is) loads that stored
//         list, then reads its own resident memory;
//   catalogue: parses a 5,000-entry catalogue list with the client and
//         filters it by a keyword.
// Prints one line a measurement with its target, for library-bench.sh.
//
//   library-bench scan <empty work folder> [runs]
//   library-bench load [runs]
//   library-bench catalogue [runs]

#include "library/NSAppsArray.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"
#include "server/NSMarrowgateClient.h"

#include "bench/BenchMemory.h"
#include "bench/BenchTiming.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kWrappers = 1000;
constexpr int kCatalogueEntries = 5000;

using BenchTiming::Clock;
using BenchTiming::median;
using BenchTiming::secondsSince;

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A wrapper as an installation leaves one, in small: the launcher, the
// Info.plist with its name, a few folders, and the "z:" drive linked to "/".
bool makeWrapper(const QString &wrapper, const QString &name)
{
    const QString contents = wrapper + QStringLiteral("/Contents");
    const QString prefix = contents + QStringLiteral("/Resources");
    for (const QString &folder : {contents + QStringLiteral("/MacOS"), contents + QStringLiteral("/Frameworks/wswine.bundle/bin"),
                                  prefix + QStringLiteral("/drive_c/windows/system32"), prefix + QStringLiteral("/drive_c/Program Files"),
                                  prefix + QStringLiteral("/dosdevices")}) {
        if (!QDir().mkpath(folder))
            return false;
    }
    return writeFile(contents + QStringLiteral("/MacOS/WineskinLauncher"), "#!/bin/sh\nexit 0\n")
           && PropertyList::writeToFile(contents + QStringLiteral("/Info.plist"),
                                        QVariantMap{{QStringLiteral("CFBundleName"), name},
                                                    {QStringLiteral("CFBundleVersion"), QStringLiteral("Wineskin-2.9.1.1")}})
           && writeFile(prefix + QStringLiteral("/system.reg"), "WINE REGISTRY Version 2\n")
           && QFile::link(QStringLiteral("/"), prefix + QStringLiteral("/dosdevices/z:"));
}

bool makeLibrary(const QString &library)
{
    for (int index = 0; index < kWrappers; ++index) {
        // Grouped in folders, as a games folder with its subfolders is.
        const QString group = library + QStringLiteral("/Group %1").arg(index % 20, 2, 10, QLatin1Char('0'));
        if (!makeWrapper(group + QStringLiteral("/Port %1.app").arg(index, 4, 10, QLatin1Char('0')),
                         QStringLiteral("Game %1").arg(kWrappers - index)))
            return false;
    }
    return true;
}

// Runs the main thread's events until the flag is set.
void waitFor(const bool &done)
{
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

double timeFirstScan(int &listed)
{
    UserDefaults::removeObjectForKey(NSAppsArray::appListKey);
    NSAppsArray apps;
    bool done = false;
    const Clock::time_point start = Clock::now();
    apps.loadLocalAppsForTheFirstTimeBlock([&] { done = true; });
    waitFor(done);
    const double seconds = secondsSince(start);
    listed = int(apps.localAppsArray().size());
    return seconds;
}

// `find` over the library: the whole walk, or (pruned) only the walk outside
// the bundles, as the scan's own walk goes, without the scan's reads inside them.
double timeFind(const QString &library, bool pruned)
{
    QProcess find;
    find.setStandardOutputFile(QProcess::nullDevice());
    QStringList arguments{library};
    if (pruned)
        arguments << QStringLiteral("-name") << QStringLiteral("*.app") << QStringLiteral("-prune") << QStringLiteral("-print");
    const Clock::time_point start = Clock::now();
    find.start(QStringLiteral("find"), arguments);
    find.waitForFinished(-1);
    return secondsSince(start);
}

using BenchMemory::residentMemory;

QByteArray catalogueJson()
{
    static const char *const words[] = {"Dragon", "Quest", "Legend", "Space", "Racer", "Dark", "Kingdom", "Tactics",
                                        "Island", "Shadow", "Empire", "Puzzle", "Arena", "Night", "Frontier"};
    QJsonArray entries;
    for (int index = 0; index < kCatalogueEntries; ++index) {
        const QString name = QStringLiteral("%1 %2 %3").arg(QLatin1String(words[index % 15]), QLatin1String(words[(index / 15) % 15]))
                                 .arg(index);
        entries.append(QJsonObject{{QStringLiteral("id"), index + 2}, {QStringLiteral("name"), name},
                                   {QStringLiteral("creator"), QStringLiteral("Porter %1").arg(index % 40)},
                                   {QStringLiteral("path"), QStringLiteral("game-%1").arg(index)},
                                   {QStringLiteral("created"), QStringLiteral("01/02/2020")},
                                   {QStringLiteral("updated"), QStringLiteral("03/04/2021")},
                                   {QStringLiteral("free"), index % 2}, {QStringLiteral("vip"), 0},
                                   {QStringLiteral("dependency"), 0}, {QStringLiteral("native"), 0}});
    }
    return QJsonDocument(entries).toJson(QJsonDocument::Compact);
}

int fail(const char *message)
{
    std::fprintf(stderr, "library-bench: %s\n", message);
    return 1;
}

int scan(const QString &work, int runs)
{
    const QString library = work + QStringLiteral("/Library");
    if (!makeLibrary(library))
        return fail("the library couldn't be made");
    UserDefaults::setObject(QStringList{library + QLatin1Char('/')}, NSAppsArray::mainFolderKey);

    // One warm-up pair fills the page cache for both (and leaves each
    // wrapper's handle marker made, as a library that was opened once has).
    int listed = 0;
    timeFirstScan(listed);
    timeFind(library, false);
    timeFind(library, true);
    std::vector<double> scans, finds, prunedFinds, ratios, prunedRatios;
    for (int run = 0; run < runs; ++run) {
        const double scan = timeFirstScan(listed);
        const double find = timeFind(library, false);
        const double prunedFind = timeFind(library, true);
        scans.push_back(scan);
        finds.push_back(find);
        prunedFinds.push_back(prunedFind);
        ratios.push_back(scan / find);
        prunedRatios.push_back(scan / prunedFind);
    }
    if (listed != kWrappers)
        return fail("the first scan didn't list every wrapper");
    if (!UserDefaults::synchronize())
        return fail("the list couldn't be stored");
    std::printf("first scan of %d wrappers (median of %d)   %.1f ms\n", kWrappers, runs, median(scans) * 1000);
    std::printf("find over the same folders                 %.1f ms\n", median(finds) * 1000);
    std::printf("  time ratio %.2fx of find's   (target: at most 2x)\n", median(ratios));
    std::printf("find over them without entering bundles    %.1f ms\n", median(prunedFinds) * 1000);
    std::printf("  time ratio %.2fx of that find's (the scan also reads each bundle's launcher, settings and top)\n",
                median(prunedRatios));
    const auto [rss, peak] = residentMemory();
    std::printf("resident memory after %d scans  %.1f MB (peak %.1f MB)\n", runs + 1, rss / 1024.0, peak / 1024.0);
    return 0;
}

int load(int runs)
{
    // The first load reads the stored defaults from the disk, as a start does;
    // the later ones show what a reload costs.
    std::vector<double> loads;
    for (int run = 0; run < runs; ++run) {
        NSAppsArray apps;
        const Clock::time_point start = Clock::now();
        apps.loadLocalAppsBlock({});
        loads.push_back(secondsSince(start));
        if (apps.localAppsArray().size() != kWrappers)
            return fail("the stored list didn't load whole");
    }
    const auto [rss, peak] = residentMemory();
    std::printf("load of %d ports from \"App List\", first in the process   %.1f ms   (target: under 300 ms)\n",
                kWrappers, loads.front() * 1000);
    std::printf("  later loads (median of %d)   %.1f ms\n", runs, median(loads) * 1000);
    std::printf("resident memory after the load  %.1f MB (peak %.1f MB)   (target: under 100 MB)\n", rss / 1024.0,
                peak / 1024.0);
    return 0;
}

int catalogue(int runs)
{
    // The catalogue list as the service sends it, parsed by the client, then
    // filtered as the search field does at each key.
    const QByteArray json = catalogueJson();
    Clock::time_point start = Clock::now();
    std::optional<QVariantList> entries = NSMarrowgateClient::serverAppsListFromJsonData(json);
    const double parse = secondsSince(start);
    const bool parsed = entries.has_value();
    if (parsed) {
        std::printf("parse of a %d-entry catalogue list     %.1f ms\n", int(entries->size()), parse * 1000);
    } else {
        std::printf("parse of a %d-entry catalogue list     not measured: the client gave no list\n", kCatalogueEntries);
        entries = QJsonDocument::fromJson(json).array().toVariantList();
    }
    NSAppsArray apps;
    apps.setServerAppsArray(entries);
    std::vector<double> filters;
    qsizetype kept = 0;
    for (int run = 0; run < runs; ++run) {
        bool done = false;
        start = Clock::now();
        apps.loadToArrayAppsFromTab(NSAppsArray::TabServer, QStringLiteral("dragon quest"), [&] { done = true; });
        filters.push_back(secondsSince(start));
        waitFor(done);
        kept = apps.array().size();
    }
    const double filter = median(filters);
    std::printf("filter of %d entries by \"dragon quest\" (%d kept)   %.1f ms\n", int(entries->size()), int(kept),
                filter * 1000);
    if (parsed)
        std::printf("  parse and filter together   %.1f ms   (target: under 100 ms)\n", (parse + filter) * 1000);
    else
        std::printf("  filter alone   %.1f ms   (target for parse and filter: under 100 ms)\n", filter * 1000);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    const auto runsAt = [&](int index) { return argc > index ? std::max(1, atoi(argv[index])) : 5; };
    if (mode == "scan" && argc > 2)
        return scan(QString::fromLocal8Bit(argv[2]), runsAt(3));
    if (mode == "load")
        return load(runsAt(2));
    if (mode == "catalogue")
        return catalogue(runsAt(2));
    return fail("usage: library-bench scan <empty work folder> [runs] | load [runs] | catalogue [runs]");
}
