// "Shell_TrayWnd" on an X11 desktop: the panels, that is the top-level windows of type
// _NET_WM_WINDOW_TYPE_DOCK. They are hidden by unmapping them. While they are hidden,
// a fatal or terminating signal maps them again before the process ends, so that a
// killed or crashed program never leaves the desktop without its panel.
#include "platform/os/Os.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <csignal>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace os {

namespace {

Display* TaskbarDisplay()
{
    static Display* display = XOpenDisplay(nullptr);
    return display;
}

bool IsDock(Display* d, Window w)
{
    static const Atom type = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
    static const Atom dock = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DOCK", False);
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(d, w, type, 0, 32, False, XA_ATOM, &actual, &format, &count, &after, &data) ==
            Success &&
        data != nullptr) {
        if (format == 32)
            for (unsigned long i = 0; i < count; ++i)
                found = found || reinterpret_cast<Atom*>(data)[i] == dock;
        XFree(data);
    }
    return found;
}

std::vector<Window> Children(Display* d, Window w)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Window> result;
    if (XQueryTree(d, w, &root, &parent, &children, &count) != 0 && children != nullptr) {
        result.assign(children, children + count);
        XFree(children);
    }
    return result;
}

// Top-level docks, also those a window manager has put inside a frame of its own.
std::vector<Window> FindDocks(Display* d)
{
    std::vector<Window> docks;
    for (Window top : Children(d, DefaultRootWindow(d))) {
        if (IsDock(d, top)) {
            docks.push_back(top);
            continue;
        }
        for (Window inner : Children(d, top))
            if (IsDock(d, inner))
                docks.push_back(inner);
    }
    return docks;
}

std::vector<Window> TrayWindows;

// A panel may go away while it is looked at; such errors are expected here and must not
// reach the toolkit's handler, which would end the program.
int IgnoreError(Display*, XErrorEvent*)
{
    return 0;
}

class ErrorTrap {
public:
    explicit ErrorTrap(Display* d) : FDisplay(d), FPrevious(XSetErrorHandler(IgnoreError)) {}
    ~ErrorTrap()
    {
        XSync(FDisplay, False);
        XSetErrorHandler(FPrevious);
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

private:
    Display* FDisplay;
    int (*FPrevious)(Display*, XErrorEvent*);
};

// --- restoring the panels from a signal handler ---
// The MapWindow requests are encoded beforehand and written with write(2), the one
// thing a signal handler may safely do with the connection.
constexpr int RestoreSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t MaxRestored = 16;
unsigned char RestoreRequests[MaxRestored * 8];
volatile std::size_t RestoreLength = 0;
int RestoreFd = -1;
struct sigaction PreviousActions[sizeof RestoreSignals / sizeof RestoreSignals[0]];
bool Armed = false;

void RestoreAndDie(int sig)
{
    if (RestoreLength > 0)
        [[maybe_unused]] auto written = write(RestoreFd, RestoreRequests, RestoreLength);
    signal(sig, SIG_DFL);
    raise(sig);
}

void ArmRestore(Display* d, const std::vector<Window>& windows)
{
    std::size_t length = 0;
    for (Window w : windows) {
        if (length / 8 == MaxRestored)
            break;
        const std::uint8_t opcode = 8; // MapWindow
        const std::uint16_t words = 2;
        const std::uint32_t id = static_cast<std::uint32_t>(w);
        unsigned char* request = RestoreRequests + length;
        request[0] = opcode;
        request[1] = 0;
        std::memcpy(request + 2, &words, 2);
        std::memcpy(request + 4, &id, 4);
        length += 8;
    }
    RestoreFd = ConnectionNumber(d);
    RestoreLength = length;
    if (Armed)
        return;
    struct sigaction action{};
    action.sa_handler = RestoreAndDie;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (std::size_t i = 0; i < std::size(RestoreSignals); ++i)
        sigaction(RestoreSignals[i], &action, &PreviousActions[i]);
    Armed = true;
}

void Disarm()
{
    RestoreLength = 0;
    if (!Armed)
        return;
    for (std::size_t i = 0; i < std::size(RestoreSignals); ++i)
        sigaction(RestoreSignals[i], &PreviousActions[i], nullptr);
    Armed = false;
}

} // namespace

HWND FindWindowA(const char* className, const char* windowName)
{
    Display* d = TaskbarDisplay();
    if (d == nullptr || className == nullptr || windowName != nullptr ||
        std::strcmp(className, "Shell_TrayWnd") != 0)
        return 0;
    ErrorTrap trap(d);
    TrayWindows = FindDocks(d);
    return TrayWindows.empty() ? 0 : static_cast<HWND>(TrayWindows.front());
}

// The handle FindWindowA gave for the taskbar stands for all the panels it found.
bool ShowWindow(HWND window, int cmdShow)
{
    Display* d = TaskbarDisplay();
    if (d == nullptr || window == 0)
        return false;
    std::vector<Window> targets{static_cast<Window>(window)};
    if (!TrayWindows.empty() && window == TrayWindows.front())
        targets = TrayWindows;
    {
        ErrorTrap trap(d);
        for (Window w : targets) {
            if (cmdShow == SW_HIDE)
                XUnmapWindow(d, w);
            else
                XMapWindow(d, w);
        }
    }
    if (cmdShow == SW_HIDE)
        ArmRestore(d, targets);
    else
        Disarm();
    return true;
}

} // namespace os
