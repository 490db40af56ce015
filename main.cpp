#include "platform/AppInfo.h"
#include "platform/CrashHandler.h"
#include "platform/SystemPaths.h"
#include "platform/UserDefaults.h"
#include "shell/MarrowgateApplication.h"

#include <cstdio>
#include <cstring>

namespace {

const char kUsage[] = "Usage: marrowgate [document | link]...\n"
                      "\n"
                      "Installs, runs and manages Windows programs through Wine, each in a port of its own.\n"
                      "\n"
                      "Documents and links:\n"
                      "  Game.wsi, Game.wsi2      install the port the description names\n"
                      "  Port.app                 run the port\n"
                      "  setup.exe, .bat, .msi    run the Windows program in a port\n"
                      "  LastRunWine.log          show a Wine log\n"
                      "  mgid://<number>          open a catalogue entry and install it\n"
                      "\n"
                      "Options:\n"
                      "  --defaults <file.plist>  take the settings of this property list for this run\n"
                      "                           where the settings file has none of its own; the\n"
                      "                           settings file is not changed (make run gives its\n"
                      "                           demo catalogue's addresses so)\n"
                      "  --version                print the version and end\n"
                      "  -h, --help               print this help and end\n"
                      "\n"
                      "When Marrowgate is running already, the documents and links go to it.\n";

} // namespace

int main(int argc, char **argv)
{
    // Before anything else, so that a crash anywhere leaves its report.
    CrashHandler::install(SystemPaths::crashReportsFolder());

    // Answered before any window system is touched, so they work without a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s %s\n", qPrintable(AppInfo::applicationName()), qPrintable(AppInfo::version()));
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    // Taken out of the arguments: what stays are documents and links.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--defaults") == 0) {
            if (i + 1 >= argc) {
                std::fputs("marrowgate: --defaults needs a property list file.\n", stderr);
                return 2;
            }
            if (const Result<void> registered = UserDefaults::registerDefaultsFromFile(QString::fromLocal8Bit(argv[++i])); !registered) {
                std::fprintf(stderr, "marrowgate: %s\n", qPrintable(registered.message()));
                return 2;
            }
            continue;
        }
        argv[kept++] = argv[i];
    }
    argv[kept] = nullptr;
    return MarrowgateApplication::run(kept, argv);
}
