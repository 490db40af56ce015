// Serves a folder over HTTP on 127.0.0.1, the way the tests' catalogue server
// does, so the program can be pointed at local fixtures by hand:
//   marrowgate-fixture-server <folder> [port]
// It prints its address once it listens. A path with a query is answered from
// a folder of files named by queries (see FixtureHttpServer.h), which is how
// a folder holds the catalogue service's answers (build/demo-catalogue).
#include "tests/support/FixtureHttpServer.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <csignal>
#include <cstdio>
#include <thread>

namespace {
volatile std::sig_atomic_t stopRequested = 0;
void requestStop(int)
{
    stopRequested = 1;
}
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2 || !QFileInfo(arguments[1]).isDir()) {
        std::fprintf(stderr, "usage: %s <folder> [port]\n", argv[0]);
        return 2;
    }
    FixtureHttpServer server(QFileInfo(arguments[1]).absoluteFilePath());
    const quint16 port = arguments.size() > 2 ? arguments[2].toUShort() : 0;
    if (!server.start(port)) {
        std::fprintf(stderr, "The server couldn't listen on 127.0.0.1:%u.\n", port);
        return 1;
    }
    std::printf("%s\n", qPrintable(server.baseUrl()));
    std::fflush(stdout);
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    while (!stopRequested)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server.stop();
    return 0;
}
