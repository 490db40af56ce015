// Starts a program and watches the X display for its main window, from the
// outside, so that any two programs are timed the same way: the time from
// just before the program's process is made to the first top-level window of
// that process being mapped; then, once the program has gone quiet (no
// processor time taken for a while), its resident memory. Prints
//   mapped after <ms> ms: <the window's title>
//   resident <kB> kB (with its child processes <kB> kB)
// and ends the program with its process group.
//
//   window-bench <program> [arguments...]
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

namespace {

// A program that shows nothing in this long has failed the bench.
constexpr double kMapLimitMs = 30000;
// Quiet: no processor time taken in this long, looked at every tick.
constexpr double kQuietMs = 1000;
constexpr double kQuietLimitMs = 30000;

double nowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

int fail(const std::string &message)
{
    std::fprintf(stderr, "window-bench: %s\n", message.c_str());
    return 1;
}

// The process's id that the window's owner wrote on it; 0 when none.
long pidOfWindow(Display *display, Window window, Atom pidAtom)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    long pid = 0;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data)
            == Success
        && data) {
        if (type == XA_CARDINAL && format == 32 && count == 1)
            pid = long(*reinterpret_cast<unsigned long *>(data));
        XFree(data);
    }
    return pid;
}

// The window, or one inside it, that the process owns: a window manager maps
// a frame of its own with the program's window inside. 0 when none.
Window windowOfProcess(Display *display, Window window, Atom pidAtom, long pid, int depth = 0)
{
    if (pidOfWindow(display, window, pidAtom) == pid)
        return window;
    if (depth == 2)
        return 0;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count)) {
        for (unsigned int index = 0; index < count && !found; ++index)
            found = windowOfProcess(display, children[index], pidAtom, pid, depth + 1);
        if (children)
            XFree(children);
    }
    return found;
}

// The window's title as its owner set it; empty when none.
std::string titleOfWindow(Display *display, Window window)
{
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    for (const Atom name : {XInternAtom(display, "_NET_WM_NAME", False), XA_WM_NAME}) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(display, window, name, 0, 1024, False, AnyPropertyType, &type, &format, &count, &after,
                               &data) != Success || !data)
            continue;
        std::string title;
        if (format == 8 && (type == utf8 || type == XA_STRING))
            title.assign(reinterpret_cast<const char *>(data), count);
        XFree(data);
        if (!title.empty())
            return title;
    }
    return {};
}

// Fields of /proc/<pid>/stat after the command name, which may hold blanks.
std::vector<std::string> statFields(long pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::size_t end = text.rfind(')');
    std::vector<std::string> fields;
    if (end == std::string::npos)
        return fields;
    std::istringstream rest(text.substr(end + 2));
    for (std::string field; rest >> field;)
        fields.push_back(field);
    return fields;
}

// The processor time of all the process's threads, in clock ticks.
long long processorTicks(long pid)
{
    const std::vector<std::string> fields = statFields(pid);
    // utime and stime, fields 14 and 15 of the whole line.
    return fields.size() > 12 ? std::atoll(fields[11].c_str()) + std::atoll(fields[12].c_str()) : -1;
}

long long residentKb(long pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atoll(line.c_str() + 6);
    }
    return -1;
}

// The resident memory of the process and of every process below it.
long long residentKbWithChildren(long pid)
{
    std::vector<long> family{pid};
    bool grew = true;
    while (grew) {
        grew = false;
        DIR *proc = opendir("/proc");
        if (!proc)
            break;
        while (const dirent *entry = readdir(proc)) {
            const long candidate = std::atol(entry->d_name);
            if (candidate <= 0)
                continue;
            bool known = false;
            for (long member : family)
                known = known || member == candidate;
            if (known)
                continue;
            const std::vector<std::string> fields = statFields(candidate);
            const long parent = fields.size() > 1 ? std::atol(fields[1].c_str()) : 0;
            for (long member : family) {
                if (member == parent) {
                    family.push_back(candidate);
                    grew = true;
                    break;
                }
            }
        }
        closedir(proc);
    }
    long long total = 0;
    for (long member : family)
        total += std::max(0LL, residentKb(member));
    return total;
}

// Waits for an event on the display until the time, running no longer.
bool nextEvent(Display *display, XEvent &event, double untilMs)
{
    while (!XPending(display)) {
        const double left = untilMs - nowMs();
        if (left <= 0)
            return false;
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, int(left) + 1);
    }
    XNextEvent(display, &event);
    return true;
}

bool childEnded(pid_t child)
{
    int status = 0;
    return waitpid(child, &status, WNOHANG) == child;
}

void endChild(pid_t child)
{
    kill(-child, SIGTERM);
    const double until = nowMs() + 5000;
    while (!childEnded(child)) {
        if (nowMs() > until) {
            kill(-child, SIGKILL);
            waitpid(child, nullptr, 0);
            break;
        }
        usleep(10000);
    }
    // What the program started that outlived it.
    kill(-child, SIGKILL);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return fail("usage: window-bench <program> [arguments...]");
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return fail("no X display");
    // A window may be gone by the time it is looked at: that is no failure.
    XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    const Window root = DefaultRootWindow(display);
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    // A top-level window (or the frame a window manager puts it in) is the
    // root's child, and its mapping is told to whoever watches the root's
    // substructure.
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A group of its own, so that its helper processes end with it.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t child = 0;
    const double start = nowMs();
    const int spawned = posix_spawnp(&child, argv[1], nullptr, &attributes, argv + 1, environ);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0)
        return fail(std::string("couldn't start ") + argv[1] + ": " + std::strerror(spawned));

    double mapped = -1;
    std::string title;
    const double mapUntil = start + kMapLimitMs;
    while (mapped < 0) {
        if (childEnded(child))
            return fail(std::string(argv[1]) + " ended before it showed a window");
        XEvent event;
        // Short waits: the child's end is looked at between them.
        if (!nextEvent(display, event, std::min(mapUntil, nowMs() + 50))) {
            if (nowMs() >= mapUntil) {
                endChild(child);
                return fail(std::string(argv[1]) + " showed no window");
            }
            continue;
        }
        if (event.type != MapNotify || event.xmap.event != root || event.xmap.override_redirect)
            continue;
        if (const Window window = windowOfProcess(display, event.xmap.window, pidAtom, child)) {
            mapped = nowMs() - start;
            title = titleOfWindow(display, window);
        }
    }
    std::printf("mapped after %.1f ms: %s\n", mapped, title.c_str());
    std::fflush(stdout);

    // Its start is over when it takes no more processor time: the event loop
    // waits, and what it began in threads has finished.
    const long tick = std::max(1L, 1000 / sysconf(_SC_CLK_TCK));
    long long ticks = processorTicks(child);
    double quietSince = nowMs();
    const double quietUntil = nowMs() + kQuietLimitMs;
    while (nowMs() - quietSince < kQuietMs) {
        if (nowMs() > quietUntil) {
            endChild(child);
            return fail(std::string(argv[1]) + " never went quiet after showing its window");
        }
        usleep(useconds_t(tick * 1000));
        // Events the display sends are drained, so that it never waits on us.
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
        }
        const long long now = processorTicks(child);
        if (now < 0) {
            waitpid(child, nullptr, 0);
            return fail(std::string(argv[1]) + " ended after showing its window");
        }
        if (now != ticks) {
            ticks = now;
            quietSince = nowMs();
        }
    }
    std::printf("resident %lld kB (with its child processes %lld kB)\n", residentKb(child),
                residentKbWithChildren(child));
    std::fflush(stdout);
    endChild(child);
    XCloseDisplay(display);
    return 0;
}
