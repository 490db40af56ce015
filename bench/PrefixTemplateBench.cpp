// A second port's prefix, made as an installation makes it (our launcher run
// with "WSS-wineprefixcreate" in a new wrapper, whose engine's prefix template
// the first port made), against this system's Wine making the same prefix by
// itself ("wineboot --init", then the wait for its server) in the environment
// the launcher boots prefixes in. In pairs (ours, bare, ours, bare ...), each
// into a fresh folder of `folder`, so that drift in the machine's speed hits
// both; then the disk the second port takes: what `du` counts of its blocks,
// and what the file system's free space lost to it (its own blocks, where
// the file system shares the template's with it).
//
//   prefix-template-bench <WineskinLauncher> <folder> <runs> [--reflinks]
//
// With --reflinks the folder is on a file system with clones and the second
// port's own blocks are held to their target too. Exits 1 when a target is missed.

#include "BenchTiming.h"

#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"
#include "platform/QRXTask.h"
#include "platform/WineLocator.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

constexpr double kTimeRatioTarget = 0.15;
constexpr double kOwnMegabytesTarget = 100;

int fail(const char *message)
{
    std::fprintf(stderr, "prefix-template-bench: %s\n", message);
    return 2;
}

QString makeWrapper(const QString &wrapper, const QString &launcher)
{
    const QString contents = wrapper + QStringLiteral("/Contents");
    QDir().mkpath(contents + QStringLiteral("/MacOS"));
    const QVariantMap plist{{QStringLiteral("CFBundleVersion"), QStringLiteral("Wineskin 2.9.1.1")},
                            {QStringLiteral("CFBundleExecutable"), QStringLiteral("WineskinLauncher")}};
    const bool made = QFile::copy(launcher, contents + QStringLiteral("/MacOS/WineskinLauncher"))
                      && PropertyList::writeToFile(contents + QStringLiteral("/Info.plist"), plist);
    return made ? wrapper : QString();
}

QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Seconds of one port's prefix through the launcher; negative when it made
// none, or (for a copy) when it booted Wine instead of copying the template.
double ourPort(const QString &wrapper, const QString &launcher, bool copy)
{
    if (makeWrapper(wrapper, launcher).isEmpty())
        return -1;
    const auto start = BenchTiming::Clock::now();
    const QRXTaskResult run = QRXTask::run({wrapper + QStringLiteral("/Contents/MacOS/WineskinLauncher"),
                                            QStringLiteral("WSS-wineprefixcreate")});
    const double seconds = BenchTiming::secondsSince(start);
    const QString log = readAll(wrapper + QStringLiteral("/Contents/Resources/Logs/LastRunWine.log"));
    if (!run.succeeded() || !QFileInfo(wrapper + QStringLiteral("/Contents/Resources/system.reg")).isFile())
        return -1;
    if (copy && (log.contains(QStringLiteral("wineboot")) || !log.contains(QStringLiteral("Prefix copied from the template"))))
        return -1;
    return seconds;
}

double barePrefix(const QString &prefix)
{
    // The launcher's boot environment: no Mono, Gecko or menu builder, no display.
    QProcessEnvironment environment = WineLocator::environmentForPrefix(prefix);
    WineLocator::keepMenusOutOfTheDesktop(environment);
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    const auto start = BenchTiming::Clock::now();
    QRXTask::run({WineLocator::systemWine(), QStringLiteral("wineboot"), QStringLiteral("--init")}, {}, environment);
    QRXTask::run({WineLocator::systemWineserver(), QStringLiteral("-w")}, {}, environment);
    const double seconds = BenchTiming::secondsSince(start);
    return QFileInfo(prefix + QStringLiteral("/system.reg")).isFile() ? seconds : -1;
}

// What `du` counts: every block of every file, shared or not.
double duMegabytes(const QString &folder)
{
    qint64 blocks = 0;
    QDirIterator walk(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        struct stat info {};
        if (::lstat(QFile::encodeName(walk.next()).constData(), &info) == 0)
            blocks += info.st_blocks;
    }
    return double(blocks) * 512 / 1e6;
}

double usedMegabytes(const QString &folder)
{
    ::sync();
    struct statvfs info {};
    if (::statvfs(QFile::encodeName(folder).constData(), &info) != 0)
        return -1;
    return double(info.f_blocks - info.f_bfree) * double(info.f_frsize) / 1e6;
}

}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4)
        return fail("usage: prefix-template-bench <WineskinLauncher> <folder> <runs> [--reflinks]");
    const QString launcher = QString::fromLocal8Bit(argv[1]);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    const int runs = std::max(1, std::atoi(argv[3]));
    const bool reflinks = argc > 4 && std::strcmp(argv[4], "--reflinks") == 0;

    // The first port makes the template (and pays for Wine's boot).
    const double firstSeconds = ourPort(folder + QStringLiteral("/first/Port.app"), launcher, false);
    if (firstSeconds < 0)
        return fail("the first port got no prefix");

    // The second port, for its disk: on its own, nothing else written meanwhile.
    const double usedBefore = usedMegabytes(folder);
    const QString second = folder + QStringLiteral("/second/Port.app");
    if (ourPort(second, launcher, true) < 0)
        return fail("the second port's prefix wasn't copied from the template");
    const double ownMegabytes = usedMegabytes(folder) - usedBefore;
    const double secondDu = duMegabytes(second);
    // 700 MB each where nothing is shared: only the template stays.
    QDir(folder + QStringLiteral("/first")).removeRecursively();
    QDir(folder + QStringLiteral("/second")).removeRecursively();

    std::vector<double> ours, bare, ratios;
    for (int i = 0; i < runs; ++i) {
        const QString ourFolder = folder + QStringLiteral("/ours-%1").arg(i);
        const QString bareFolder = folder + QStringLiteral("/bare-%1").arg(i);
        QDir().mkpath(bareFolder);
        const double our = ourPort(ourFolder + QStringLiteral("/Port.app"), launcher, true);
        const double theirs = barePrefix(bareFolder + QStringLiteral("/prefix"));
        QDir(ourFolder).removeRecursively();
        QDir(bareFolder).removeRecursively();
        if (our < 0)
            return fail("a port's prefix wasn't copied from the template");
        if (theirs < 0)
            return fail("Wine made no prefix");
        ours.push_back(our);
        bare.push_back(theirs);
        ratios.push_back(our / theirs);
    }

    const double ratio = BenchTiming::median(ratios);
    std::printf("A second port's Wine prefix, %s, %d pairs, medians:\n",
                reflinks ? "on a file system with reflinks" : "on this machine's file system", runs);
    std::printf("  first port (boots the template)   %.0f ms\n", firstSeconds * 1000);
    std::printf("  second port, through our launcher %.0f ms\n", BenchTiming::median(ours) * 1000);
    std::printf("  wine64 wineboot --init            %.0f ms\n", BenchTiming::median(bare) * 1000);
    std::printf("  time ratio %.3fx of wineboot's   (target: at most %.2fx)\n", ratio, kTimeRatioTarget);
    // Elsewhere the free space also moves with whatever else the machine writes.
    if (reflinks)
        std::printf("  second port on disk: du %.0f MB, its own blocks %.1f MB   (target: at most %.0f MB of its own)\n",
                    secondDu, ownMegabytes, kOwnMegabytesTarget);
    else
        std::printf("  second port on disk: du %.0f MB (without clones, every block its own)\n", secondDu);

    BenchTiming::Targets targets;
    targets.atMost("a second port's prefix against wineboot --init", ratio, kTimeRatioTarget);
    if (reflinks)
        targets.atMost("the second port's own megabytes on a file system with reflinks", ownMegabytes, kOwnMegabytesTarget);
    return targets.exitCode();
}
