#include "platform/AppInfo.h"
#include "shell/MarrowgateApplication.h"

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    // Answered before any window system is touched, so it works without a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s %s\n", qPrintable(AppInfo::applicationName()), qPrintable(AppInfo::version()));
            return 0;
        }
    }
    return MarrowgateApplication::run(argc, argv);
}
