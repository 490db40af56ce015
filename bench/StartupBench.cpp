// Starts the program as it starts for a user, on an X display, and ends as
// soon as the main window is mapped and painted; prints how long that took
// since the process began. With --bare it shows an empty Qt main window
// instead, timed to the same point: the floor that any Qt program pays, to
// pair the figure against.
#include "shell/AppDelegate.h"
#include "shell/MainWindow.h"
#include "shell/MarrowgateApplication.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>
#include <memory>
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

// Reports once the window is on the screen and its first paint is done: the
// moment a user sees it. The paint ends when its event returns, so the report
// is queued behind it.
class FirstPaint : public QObject
{
public:
    FirstPaint(QWidget *window, const char *what) : m_window(window), m_what(what) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Paint && !m_reported && m_window->isVisible()) {
            m_reported = true;
            QTimer::singleShot(0, qApp, [what = m_what] {
                report(what);
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    QWidget *m_window;
    const char *m_what;
    bool m_reported = false;
};

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--bare") == 0) {
        QApplication app(argc, argv);
        QMainWindow window;
        window.resize(1024, 680);
        FirstPaint paint(&window, "bare window");
        window.show();
        return app.exec();
    }
    std::unique_ptr<FirstPaint> paint;
    return MarrowgateApplication::run(argc, argv, [&paint](AppDelegate &delegate) {
        QWidget *window = delegate.window();
        if (!window) {
            std::fprintf(stderr, "startup-bench: the program showed no main window\n");
            QCoreApplication::exit(1);
            return;
        }
        paint = std::make_unique<FirstPaint>(window, "main window");
        // Shown before this call: its first paint may be over already.
        window->update();
    });
}
