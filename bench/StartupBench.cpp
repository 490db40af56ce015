// Starts the program as it starts for a user, on the offscreen platform, and
// ends as soon as the main window is shown; prints how long that took since
// the process began. With --bare it shows an empty Qt main window instead: the
// floor that any Qt program pays, to pair the figure against.
#include "shell/AppDelegate.h"
#include "shell/MarrowgateApplication.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace {

// Milliseconds since this process was started by the kernel.
double millisecondsSinceProcessStart()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // Field 22, counted after the command name, which may hold blanks.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const double startTicks = fields.value(19).toDouble();
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowMs = now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
    return nowMs - startTicks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

void report(const char *what)
{
    std::fprintf(stderr, "%s shown after %.1f ms\n", what, millisecondsSinceProcessStart());
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--bare") == 0) {
        QApplication app(argc, argv);
        QMainWindow window;
        window.resize(1024, 680);
        window.show();
        QTimer::singleShot(0, &app, [] {
            report("bare window");
            QCoreApplication::quit();
        });
        return app.exec();
    }
    return MarrowgateApplication::run(argc, argv, [](AppDelegate &) {
        report("main window");
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    });
}
