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

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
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

// Runs the main thread's events until the flag is set. Sleeping between
// them: the overload with a time limit ignores WaitForMoreEvents and would
// spin, taking a core and the event loop's lock from the scan it waits for.
void waitFor(const bool &done)
{
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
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

// The peer of the scan: the same reads done as plainly as the system allows,
// in this process and timed the same way. It walks the folders below the
// library (leaving out links and hidden folders), and for each bundle it
// stats the launcher, the custom-EXE settings and the "game" folder, reads
// the whole Info.plist, and lists the bundle's top to stat each folder's
// custom-EXE launcher: what the scan reads, without parsing; then it stores
// the list of bundles found.
void readLikeTheScan(const std::string &folder, std::size_t &bundles, std::string &list)
{
    DIR *directory = ::opendir(folder.c_str());
    if (!directory)
        return;
    struct stat info = {};
    while (const dirent *entry = ::readdir(directory)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = folder + '/' + name;
        // The listing's own type where the file system gives it, as the scan does.
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN && ::lstat(path.c_str(), &info) == 0)
            type = S_ISLNK(info.st_mode) ? DT_LNK : S_ISDIR(info.st_mode) ? DT_DIR : DT_REG;
        if (type == DT_LNK)
            continue;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".app") == 0) {
            if (::stat((path + "/Contents/MacOS/WineskinLauncher").c_str(), &info) != 0 || !S_ISREG(info.st_mode))
                continue;
            ++bundles;
            list += path;
            list += '\n';
            ::stat((path + "/Contents/Info.plist.cexe").c_str(), &info);
            ::stat((path + "/Contents/Resources/game").c_str(), &info);
            const int settings = ::open((path + "/Contents/Info.plist").c_str(), O_RDONLY);
            if (settings >= 0) {
                char buffer[16384];
                while (::read(settings, buffer, sizeof buffer) > 0) {
                }
                ::close(settings);
            }
            if (DIR *top = ::opendir(path.c_str())) {
                while (const dirent *inside = ::readdir(top)) {
                    if (inside->d_type == DT_DIR && inside->d_name[0] != '.')
                        ::stat((path + '/' + inside->d_name + "/Contents/MacOS/CustomEXE").c_str(), &info);
                }
                ::closedir(top);
            }
        } else if (type == DT_DIR && name.front() != '.') {
            readLikeTheScan(path, bundles, list);
        }
    }
    ::closedir(directory);
}

// The scan stores its list whole, as the next start reads it: the peer
// writes its own list beside and renames it over, flushed as the defaults are.
void storeLikeTheScan(const std::string &file, const std::string &list)
{
    const std::string beside = file + ".new";
    const int descriptor = ::open(beside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0)
        return;
    const bool written = ::write(descriptor, list.data(), list.size()) == ssize_t(list.size()) && ::fdatasync(descriptor) == 0;
    ::close(descriptor);
    if (written)
        ::rename(beside.c_str(), file.c_str());
}

double timePeer(const QString &library, const QString &work, std::size_t &bundles)
{
    bundles = 0;
    std::string list;
    const Clock::time_point start = Clock::now();
    readLikeTheScan(library.toStdString(), bundles, list);
    storeLikeTheScan((work + QStringLiteral("/peer-list")).toStdString(), list);
    return secondsSince(start);
}

// `find` over the whole library, walking into every prefix: for scale only.
double timeFind(const QString &library)
{
    QProcess find;
    find.setStandardOutputFile(QProcess::nullDevice());
    const Clock::time_point start = Clock::now();
    find.start(QStringLiteral("find"), {library});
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
    BenchTiming::Targets targets;
    const QString library = work + QStringLiteral("/Library");
    if (!makeLibrary(library))
        return fail("the library couldn't be made");
    UserDefaults::setObject(QStringList{library + QLatin1Char('/')}, NSAppsArray::mainFolderKey);

    // One warm-up pair fills the page cache for both (and leaves each
    // wrapper's handle marker made, as a library that was opened once has).
    int listed = 0;
    std::size_t peerBundles = 0;
    timeFirstScan(listed);
    timePeer(library, work, peerBundles);
    const double find = timeFind(library);
    std::vector<double> scans, peers, ratios;
    for (int run = 0; run < runs; ++run) {
        scans.push_back(timeFirstScan(listed));
        peers.push_back(timePeer(library, work, peerBundles));
        ratios.push_back(scans.back() / peers.back());
    }
    if (listed != kWrappers || peerBundles != std::size_t(kWrappers))
        return fail("the first scan or its peer didn't find every wrapper");
    if (!UserDefaults::synchronize())
        return fail("the list couldn't be stored");
    std::printf("first scan of %d wrappers (median of %d)   %.1f ms\n", kWrappers, runs, median(scans) * 1000);
    std::printf("the same reads and store, plainly   %.1f ms\n", median(peers) * 1000);
    std::printf("  time ratio %.2fx of the plain reads'   (target: at most 2x)\n", median(ratios));
    std::printf("(find over the whole tree, into every prefix   %.1f ms)\n", find * 1000);
    targets.atMost("the scan's time ratio to the plain reads", median(ratios), 2.0);
    const auto [rss, peak] = residentMemory();
    std::printf("resident memory after %d scans  %.1f MB (peak %.1f MB)\n", runs + 1, rss / 1024.0, peak / 1024.0);
    return targets.exitCode();
}

int load(int runs)
{
    BenchTiming::Targets targets;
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
    targets.atMost("the first load of the stored list, in ms", loads.front() * 1000, 300);
    targets.atMost("the resident memory after the load, in MB", rss / 1024.0, 100);
    return targets.exitCode();
}

int catalogue(int runs)
{
    BenchTiming::Targets targets;
    // The catalogue list as the service sends it, parsed by the client, then
    // filtered as the search field does at each key.
    const QByteArray json = catalogueJson();
    Clock::time_point start = Clock::now();
    Result<QVariantList> entries = NSMarrowgateClient::serverAppsListFromJsonData(json);
    const double parse = secondsSince(start);
    const bool parsed = entries.ok();
    if (parsed) {
        std::printf("parse of a %d-entry catalogue list     %.1f ms\n", int(entries->size()), parse * 1000);
    } else {
        std::printf("parse of a %d-entry catalogue list     not measured: the client gave no list\n", kCatalogueEntries);
        entries = QJsonDocument::fromJson(json).array().toVariantList();
    }
    NSAppsArray apps;
    apps.setServerAppsArray(entries.value());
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
    if (!parsed)
        return fail("the client gave no list for the catalogue");
    std::printf("  parse and filter together   %.1f ms   (target: under 100 ms)\n", (parse + filter) * 1000);
    targets.atMost("the catalogue's parse and filter, in ms", (parse + filter) * 1000, 100);
    return targets.exitCode();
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
