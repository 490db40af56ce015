// The comparison of two wrappers against "diff -r --no-dereference" over the
// same pair and the same scope: the comparison never looks into a prefix's
// drive_c, so neither does diff, and both read the files that differ to say
// how (diff its lines, ours the registry values). "prepare" makes the pair: two wrappers whose prefixes this
// system's Wine made with "wineboot --init", the second then changed by the
// "winxp" winetrick. "time" runs ours (in this process, with the default
// settings) and diff one after the other, in pairs, and prints the medians
// and the median of the pairwise ratios.
//
//   compare-bench prepare <fresh folder>
//   compare-bench time <first wrapper> <second wrapper> [runs]

#include "bench/BenchTiming.h"
#include "editing/NSWrapperDiff.h"
#include "editing/NSWrapperDiffSettingsMatrix.h"
#include "platform/PropertyList.h"
#include "platform/QRXTask.h"
#include "platform/WineLocator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <cstring>

namespace {

int fail(const char *message)
{
    std::fprintf(stderr, "compare-bench: %s\n", message);
    return 1;
}

bool makeWrapper(const QString &wrapper, const QString &winetrick)
{
    const QString prefix = wrapper + QStringLiteral("/Contents/Resources");
    QDir().mkpath(prefix);
    if (!PropertyList::writeToFile(wrapper + QStringLiteral("/Contents/Info.plist"),
                                   QVariantMap{{QStringLiteral("CFBundleName"), QFileInfo(wrapper).completeBaseName()}}))
        return false;
    QProcessEnvironment environment = WineLocator::environmentForPrefix(prefix);
    QRXTask::run({WineLocator::systemWine(), QStringLiteral("wineboot"), QStringLiteral("--init")}, {}, environment);
    QRXTask::run({WineLocator::systemWineserver(), QStringLiteral("-w")}, {}, environment);
    if (!winetrick.isEmpty()) {
        environment.insert(QStringLiteral("WINE"), WineLocator::systemWine());
        environment.insert(QStringLiteral("WINESERVER"), WineLocator::systemWineserver());
        QRXTask::run({QStringLiteral("winetricks"), QStringLiteral("-q"), winetrick}, {}, environment);
        QRXTask::run({WineLocator::systemWineserver(), QStringLiteral("-w")}, {}, environment);
    }
    return QFileInfo(prefix + QStringLiteral("/system.reg")).isFile();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "prepare") == 0) {
        const QString folder = QString::fromLocal8Bit(argv[2]);
        if (!makeWrapper(folder + QStringLiteral("/Working.app"), {})
            || !makeWrapper(folder + QStringLiteral("/Changed.app"), QStringLiteral("winxp")))
            return fail("Wine made no prefix");
        return 0;
    }
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "time") == 0) {
        const QString first = QString::fromLocal8Bit(argv[2]);
        const QString second = QString::fromLocal8Bit(argv[3]);
        const int runs = argc == 5 ? std::atoi(argv[4]) : 9;
        const QVariantMap settings =
            NSWrapperDiffSettingsMatrix::settingsWithSelectedItems(NSWrapperDiffSettingsMatrix::defaultSelectedItems());
        const QStringList diff{QStringLiteral("diff"), QStringLiteral("-r"), QStringLiteral("--no-dereference"),
                               QStringLiteral("--exclude=drive_c"), first, second};
        qsizetype lines = 0;
        const auto ours = [&] {
            const auto start = BenchTiming::Clock::now();
            lines = NSWrapperDiff::reportLinesForWrappers(first, second, settings).value_or(QStringList()).size();
            return BenchTiming::secondsSince(start);
        };
        const auto bare = [&] {
            const auto start = BenchTiming::Clock::now();
            QRXTask::run(diff);
            return BenchTiming::secondsSince(start);
        };
        // One warm-up pair fills the page cache for both.
        ours();
        bare();
        std::vector<double> ourTimes, diffTimes, ratios;
        for (int i = 0; i < runs; ++i) {
            ourTimes.push_back(ours());
            diffTimes.push_back(bare());
            ratios.push_back(ourTimes.back() / diffTimes.back());
        }
        std::printf("Comparison of two Wine prefixes (wineboot --init, one changed by winxp), %d pairs, medians:\n", runs);
        std::printf("  our comparison and report     %.1f ms (%lld report lines)\n",
                    BenchTiming::median(ourTimes) * 1000, static_cast<long long>(lines));
        std::printf("  diff -r without drive_c       %.1f ms\n", BenchTiming::median(diffTimes) * 1000);
        std::printf("  time ratio %.3fx of diff's   (target: at most 1.5x)\n", BenchTiming::median(ratios));
        BenchTiming::Targets targets;
        targets.atMost("the comparison's time ratio to diff's", BenchTiming::median(ratios), 1.5);
        return targets.exitCode();
    }
    return fail("usage: compare-bench prepare <fresh folder> | compare-bench time <first> <second> [runs]");
}
