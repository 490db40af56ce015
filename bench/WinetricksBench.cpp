// Reading the verb list of a wrapper's winetricks script (the port handle's
// list: the file read, every declaration parsed, the list ordered) against
// `grep -n '^w_metadata '` over the same file, in the same run. Prints one
// line a measurement with its target, for winetricks-bench.sh.
//
//   winetricks-bench <winetricks script> <empty work folder> [runs]

#include "model/NSPortManager.h"
#include "platform/PropertyList.h"

#include "bench/BenchTiming.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using BenchTiming::Clock;
using BenchTiming::median;
using BenchTiming::secondsSince;

int fail(const char *message)
{
    std::fprintf(stderr, "winetricks-bench: %s\n", message);
    return 1;
}

}

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 3)
        return fail("usage: winetricks-bench <winetricks script> <empty work folder> [runs]");
    const QString script = arguments.at(1);
    const int runs = std::max(1, arguments.value(3, QStringLiteral("9")).toInt());

    // A Wineskin 2.9 wrapper whose copy is the script.
    const QString wrapper = arguments.at(2) + QStringLiteral("/Bench.app");
    QDir().mkpath(wrapper + QStringLiteral("/Contents/MacOS"));
    QDir().mkpath(wrapper + QStringLiteral("/Contents/Resources"));
    QFile launcher(wrapper + QStringLiteral("/Contents/MacOS/WineskinLauncher"));
    if (!launcher.open(QIODevice::WriteOnly) || !PropertyList::writeToFile(wrapper + QStringLiteral("/Contents/Info.plist"),
            QVariantMap{{QStringLiteral("CFBundleVersion"), QStringLiteral("Wineskin 2.9")}})
        || !QFile::copy(script, wrapper + QStringLiteral("/Contents/Resources/winetricks")))
        return fail("the wrapper couldn't be made");
    const auto port = NSPortManager::managerForPortAtPath(wrapper);
    const QString copy = wrapper + QStringLiteral("/Contents/Resources/winetricks");

    std::vector<double> lists, greps, ratios;
    qsizetype verbs = 0;
    qsizetype grepped = 0;
    for (int run = 0; run < runs; ++run) {
        const Clock::time_point listStart = Clock::now();
        verbs = port->getAvailableWinetricksList().size();
        const double list = secondsSince(listStart);

        const Clock::time_point grepStart = Clock::now();
        QProcess grep;
        grep.start(QStringLiteral("grep"), {QStringLiteral("-n"), QStringLiteral("^w_metadata "), copy});
        grep.waitForFinished(-1);
        grepped = grep.readAllStandardOutput().count('\n');
        const double grepTime = secondsSince(grepStart);

        lists.push_back(list);
        greps.push_back(grepTime);
        ratios.push_back(list / grepTime);
    }
    if (verbs != grepped)
        return fail("the verb list and grep disagree on the number of declarations");
    std::printf("verb list of the script, %lld verbs (median of %d)   %.2f ms\n", static_cast<long long>(verbs), runs,
                median(lists) * 1000);
    std::printf("grep -n '^w_metadata ' over the same file         %.2f ms\n", median(greps) * 1000);
    std::printf("  time ratio %.2fx of grep's   (target: at most 3x)\n", median(ratios));
    return 0;
}
