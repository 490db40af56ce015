#include "platform/X11KeyRecorder.h"
#include "platform/PlatformLog.h"

#include <QList>
#include <QtGlobal>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>
#include <X11/keysym.h>

#include <array>
#include <atomic>
#include <bitset>
#include <chrono>
#include <condition_variable>

namespace {

struct KeysymUsage
{
    unsigned long keysym;
    std::uint32_t usage;
};

// The keys whose usage isn't one of a run (letters, digits, function keys).
// Both sides of a modifier give the usage of its left key, as the key field
// records either side so.
constexpr auto kKeysymUsages = std::to_array<KeysymUsage>({
    {XK_Return, 0x28}, {XK_Escape, 0x29}, {XK_BackSpace, 0x2A}, {XK_Tab, 0x2B}, {XK_ISO_Left_Tab, 0x2B},
    {XK_space, 0x2C}, {XK_minus, 0x2D}, {XK_equal, 0x2E}, {XK_bracketleft, 0x2F}, {XK_bracketright, 0x30},
    {XK_backslash, 0x31}, {XK_semicolon, 0x33}, {XK_apostrophe, 0x34}, {XK_grave, 0x35}, {XK_comma, 0x36},
    {XK_period, 0x37}, {XK_slash, 0x38}, {XK_Caps_Lock, 0x39}, {XK_Print, 0x46}, {XK_Scroll_Lock, 0x47},
    {XK_Pause, 0x48}, {XK_Insert, 0x49}, {XK_Home, 0x4A}, {XK_Prior, 0x4B}, {XK_Delete, 0x4C}, {XK_End, 0x4D},
    {XK_Next, 0x4E}, {XK_Right, 0x4F}, {XK_Left, 0x50}, {XK_Down, 0x51}, {XK_Up, 0x52}, {XK_Num_Lock, 0x53},
    {XK_KP_Divide, 0x54}, {XK_KP_Multiply, 0x55}, {XK_KP_Subtract, 0x56}, {XK_KP_Add, 0x57}, {XK_KP_Enter, 0x58},
    {XK_KP_1, 0x59}, {XK_KP_2, 0x5A}, {XK_KP_3, 0x5B}, {XK_KP_4, 0x5C}, {XK_KP_5, 0x5D}, {XK_KP_6, 0x5E},
    {XK_KP_7, 0x5F}, {XK_KP_8, 0x60}, {XK_KP_9, 0x61}, {XK_KP_0, 0x62}, {XK_KP_Decimal, 0x63},
    // The keypad's keys with Num Lock off.
    {XK_KP_End, 0x59}, {XK_KP_Down, 0x5A}, {XK_KP_Next, 0x5B}, {XK_KP_Left, 0x5C}, {XK_KP_Begin, 0x5D},
    {XK_KP_Right, 0x5E}, {XK_KP_Home, 0x5F}, {XK_KP_Up, 0x60}, {XK_KP_Prior, 0x61}, {XK_KP_Insert, 0x62},
    {XK_KP_Delete, 0x63}, {XK_KP_Equal, 0x67}, {XK_Help, 0x75}, {XK_Menu, 0x76},
    {XK_Control_L, 0xE0}, {XK_Control_R, 0xE0}, {XK_Shift_L, 0xE1}, {XK_Shift_R, 0xE1}, {XK_Alt_L, 0xE2},
    {XK_Alt_R, 0xE2}, {XK_Meta_L, 0xE2}, {XK_Meta_R, 0xE2}, {XK_Super_L, 0xE3}, {XK_Super_R, 0xE3},
    {XK_ISO_Level3_Shift, 0xE6}, {XK_Mode_switch, 0xE6},
});

struct KeysymRange
{
    unsigned long first;
    unsigned long last;
    std::uint32_t firstUsage;
};

constexpr auto kKeysymRanges = std::to_array<KeysymRange>({
    {XK_a, XK_z, 0x04},
    {XK_A, XK_Z, 0x04},
    {XK_1, XK_9, 0x1E},
    {XK_0, XK_0, 0x27},
    {XK_F1, XK_F12, 0x3A},
    {XK_F13, XK_F24, 0x68},
});

void logOnce(const char *reason)
{
    static std::atomic<bool> told{false};
    if (!told.exchange(true))
        qCInfo(platformLog, "The screen-capture hot keys are off: %s.", reason);
}

} // namespace

struct X11KeyRecorder::Session
{
    Display *control = nullptr;
    Display *data = nullptr;
    XRecordContext context = 0;
    int minimumKeycode = 0;
    // The usage of every key code from the minimum up, read when recording began.
    QList<std::uint32_t> usages;
    KeyHandler handler;
    std::thread thread;
    std::thread::id threadId;
    // Set when the server begins to send: keys from then on are heard.
    std::mutex startMutex;
    std::condition_variable started;
    bool hearing = false;
    // Recorder thread only: the keys down, and the last key up with its time,
    // to tell the server's repeats of a held key from new presses.
    std::bitset<256> down;
    int lastReleasedKeycode = -1;
    unsigned long lastReleaseTime = 0;

    ~Session()
    {
        if (control && context)
            XRecordFreeContext(control, context);
        if (data)
            XCloseDisplay(data);
        if (control)
            XCloseDisplay(control);
    }

    std::uint32_t usageOfKeycode(int keycode) const
    {
        const qsizetype index = keycode - minimumKeycode;
        return index >= 0 && index < usages.size() ? usages.at(index) : noUsage;
    }

    void hear(const unsigned char *bytes, unsigned long length)
    {
        if (length < sizeof(xEvent))
            return;
        const auto *event = reinterpret_cast<const xEvent *>(bytes);
        const int type = event->u.u.type & 0x7F;
        const int keycode = event->u.u.detail;
        const unsigned long time = event->u.keyButtonPointer.time;
        if (type == KeyPress) {
            // A held key comes again: down without an up, or an up and a down
            // at the same moment.
            const bool repeat = down.test(std::size_t(keycode))
                                || (keycode == lastReleasedKeycode && time == lastReleaseTime);
            down.set(std::size_t(keycode));
            if (!repeat)
                handler(std::uint32_t(keycode), usageOfKeycode(keycode), true);
        } else if (type == KeyRelease) {
            down.reset(std::size_t(keycode));
            lastReleasedKeycode = keycode;
            lastReleaseTime = time;
            handler(std::uint32_t(keycode), usageOfKeycode(keycode), false);
        }
    }

    static void intercept(XPointer closure, XRecordInterceptData *recorded)
    {
        auto *session = reinterpret_cast<Session *>(closure);
        if (recorded->category == XRecordStartOfData) {
            std::lock_guard lock(session->startMutex);
            session->hearing = true;
            session->started.notify_all();
        } else if (recorded->category == XRecordFromServer && recorded->data) {
            session->hear(recorded->data, recorded->data_len * 4ul);
        }
        XRecordFreeData(recorded);
    }
};

X11KeyRecorder::X11KeyRecorder() = default;

X11KeyRecorder::~X11KeyRecorder()
{
    stop();
    std::unique_ptr<Session> ending;
    {
        std::lock_guard lock(m_mutex);
        ending = std::move(m_ending);
    }
    finishStoppedSession(std::move(ending));
}

std::uint32_t X11KeyRecorder::hidUsageForKeysym(unsigned long keysym)
{
    for (const KeysymRange &range : kKeysymRanges) {
        if (keysym >= range.first && keysym <= range.last)
            return range.firstUsage + std::uint32_t(keysym - range.first);
    }
    for (const KeysymUsage &row : kKeysymUsages) {
        if (row.keysym == keysym)
            return row.usage;
    }
    return noUsage;
}

bool X11KeyRecorder::start(KeyHandler handler)
{
    std::unique_ptr<Session> ending;
    {
        std::lock_guard lock(m_mutex);
        if (m_session)
            return true;
        ending = std::move(m_ending);
    }
    finishStoppedSession(std::move(ending));
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        logOnce("there is no X display");
        return false;
    }
    // Our two connections are used by two threads.
    XInitThreads();
    auto session = std::make_unique<Session>();
    session->handler = std::move(handler);
    session->control = XOpenDisplay(nullptr);
    session->data = session->control ? XOpenDisplay(nullptr) : nullptr;
    if (!session->data) {
        logOnce("the X display can't be opened");
        return false;
    }
    int major = 0;
    int minor = 0;
    if (!XRecordQueryVersion(session->control, &major, &minor)) {
        logOnce("the X server has no RECORD extension");
        return false;
    }

    int maximumKeycode = 0;
    XDisplayKeycodes(session->control, &session->minimumKeycode, &maximumKeycode);
    int symbolsPerKeycode = 0;
    const int count = maximumKeycode - session->minimumKeycode + 1;
    KeySym *symbols = XGetKeyboardMapping(session->control, KeyCode(session->minimumKeycode), count, &symbolsPerKeycode);
    for (int index = 0; symbols && index < count; ++index) {
        // The key's own symbol, as typed without a modifier.
        const unsigned long keysym = symbolsPerKeycode > 0 ? symbols[index * symbolsPerKeycode] : NoSymbol;
        session->usages.append(hidUsageForKeysym(keysym));
    }
    if (symbols)
        XFree(symbols);

    XRecordRange *range = XRecordAllocRange();
    if (!range)
        return false;
    range->device_events.first = KeyPress;
    range->device_events.last = KeyRelease;
    XRecordClientSpec clients = XRecordAllClients;
    session->context = XRecordCreateContext(session->control, 0, &clients, 1, &range, 1);
    XFree(range);
    if (!session->context) {
        logOnce("the X server refused a recording context");
        return false;
    }
    // The context must exist on the server before the other connection enables it.
    XSync(session->control, False);

    Session *running = session.get();
    session->thread = std::thread([running] {
        XRecordEnableContext(running->data, running->context, &Session::intercept, reinterpret_cast<XPointer>(running));
    });
    session->threadId = session->thread.get_id();
    {
        // A key pressed once this returns is heard.
        std::unique_lock lock(running->startMutex);
        running->started.wait_for(lock, std::chrono::seconds(5), [running] { return running->hearing; });
    }
    std::lock_guard lock(m_mutex);
    m_session = std::move(session);
    return true;
}

void X11KeyRecorder::stop()
{
    std::unique_ptr<Session> session;
    {
        std::lock_guard lock(m_mutex);
        session = std::move(m_session);
        if (!session)
            return;
        // Ends the enabled context's blocking read on the other connection.
        XRecordDisableContext(session->control, session->context);
        XFlush(session->control);
        if (session->threadId == std::this_thread::get_id()) {
            // The handler asked: the thread ends once it returns.
            m_ending = std::move(session);
            return;
        }
    }
    finishStoppedSession(std::move(session));
}

bool X11KeyRecorder::isRecording() const
{
    std::lock_guard lock(m_mutex);
    return bool(m_session);
}

void X11KeyRecorder::finishStoppedSession(std::unique_ptr<Session> session)
{
    if (!session || !session->thread.joinable())
        return;
    if (session->threadId == std::this_thread::get_id()) {
        // Its own handler can't wait for its thread: the thread ends by itself
        // and what it uses stays.
        session->thread.detach();
        session.release();
        return;
    }
    session->thread.join();
}
