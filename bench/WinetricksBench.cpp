// Reading the verb list of a wrapper's winetricks script (the port handle's
// list: the file read, every declaration parsed, the list ordered) against
// the same done plainly in this process, timed the same way: the file read
// whole, each declaration found, its fields and DLLs taken, the list sorted. Prints one line a measurement with
// its target, for winetricks-bench.sh; a missed target fails the bench.
//
//   winetricks-bench <winetricks script> <empty work folder> [runs]

#include "model/NSPortManager.h"
#include "platform/PropertyList.h"

#include "bench/BenchTiming.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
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

struct PlainVerb
{
    std::string name, type, description, dlls;
};

// The value of `field="…"` in a declaration's header, empty when it has none.
std::string fieldValue(std::string_view header, const std::string &field)
{
    const std::string marker = field + "=\"";
    const std::size_t at = header.find(marker);
    if (at == std::string_view::npos)
        return {};
    const std::size_t start = at + marker.size();
    const std::size_t close = header.find('"', start);
    return close == std::string_view::npos ? std::string() : std::string(header.substr(start, close - start));
}

// What the verb list gives, read plainly: each declaration (from a line that
// begins "w_metadata " to the next), its name and category, its title, year
// and publisher, the DLLs it overrides, then sorted by category and name.
std::vector<PlainVerb> plainVerbList(const char *path)
{
    std::vector<PlainVerb> verbs;
    const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return verbs;
    std::string text;
    char buffer[65536];
    for (ssize_t count; (count = ::read(descriptor, buffer, sizeof buffer)) > 0;)
        text.append(buffer, std::size_t(count));
    ::close(descriptor);
    static const std::string kHead = "w_metadata ";
    std::vector<std::size_t> starts;
    for (std::size_t line = 0; line < text.size();) {
        if (text.compare(line, kHead.size(), kHead) == 0)
            starts.push_back(line);
        const void *end = std::memchr(text.data() + line, '\n', text.size() - line);
        line = end ? std::size_t(static_cast<const char *>(end) - text.data()) + 1 : text.size();
    }
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::size_t from = starts[i];
        const std::size_t to = i + 1 < starts.size() ? starts[i + 1] : text.size();
        const std::string_view piece = std::string_view(text).substr(from, to - from);
        const std::size_t load = piece.find("\nload_");
        const std::size_t headerEnd = from + (load == std::string_view::npos ? piece.size() : load);
        const std::string_view header = std::string_view(text).substr(from, headerEnd - from);
        PlainVerb verb;
        std::size_t at = from + kHead.size();
        const auto word = [&] {
            const std::size_t start = at;
            while (at < headerEnd && text[at] != ' ' && text[at] != '\t' && text[at] != '\n' && text[at] != '\\')
                ++at;
            std::string taken = text.substr(start, at - start);
            while (at < headerEnd && (text[at] == ' ' || text[at] == '\t'))
                ++at;
            return taken;
        };
        verb.name = word();
        verb.type = word();
        const std::string title = fieldValue(header, "title");
        const std::string year = fieldValue(header, "year");
        const std::string publisher = fieldValue(header, "publisher");
        verb.description = !year.empty() && !publisher.empty()
            ? title + " (Copyright \u00a9 " + year + ' ' + publisher + ". All rights reserved.)"
            : title;
        for (const std::string_view marker : {"w_override_dlls native,builtin ", "w_override_dlls native "}) {
            const std::size_t found = piece.find(marker);
            if (found == std::string_view::npos)
                continue;
            const std::string_view rest = piece.substr(found + marker.size());
            verb.dlls = std::string(rest.substr(0, rest.find('\n')));
            if (!verb.dlls.empty())
                break;
        }
        verbs.push_back(std::move(verb));
    }
    std::sort(verbs.begin(), verbs.end(), [](const PlainVerb &a, const PlainVerb &b) {
        return a.type != b.type ? a.type < b.type : a.name < b.name;
    });
    return verbs;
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
    const QByteArray plainPath = QFile::encodeName(wrapper + QStringLiteral("/Contents/Resources/winetricks"));

    std::vector<double> lists, greps, ratios;
    qsizetype verbs = 0;
    qsizetype grepped = 0;
    for (int run = 0; run < runs; ++run) {
        const Clock::time_point listStart = Clock::now();
        verbs = port->winetricks().getAvailableWinetricksList().size();
        const double list = secondsSince(listStart);

        const Clock::time_point plainStart = Clock::now();
        grepped = qsizetype(plainVerbList(plainPath.constData()).size());
        const double grepTime = secondsSince(plainStart);

        lists.push_back(list);
        greps.push_back(grepTime);
        ratios.push_back(list / grepTime);
    }
    if (verbs != grepped)
        return fail("the verb list and the plain reading disagree on the number of declarations");
    std::printf("verb list of the script, %lld verbs (median of %d)   %.2f ms\n", static_cast<long long>(verbs), runs,
                median(lists) * 1000);
    std::printf("the same list read plainly (fields, DLLs, sort)    %.2f ms\n", median(greps) * 1000);
    std::printf("  time ratio %.2fx of the plain reading's   (target: at most 3x)\n", median(ratios));
    BenchTiming::Targets targets;
    targets.atMost("the verb list's time ratio to the plain reading", median(ratios), 3.0);
    return targets.exitCode();
}
