#include "platform/os/linux/X11.h"

#include <X11/Xatom.h>

namespace os::x11 {

namespace {

int IgnoreError(Display*, XErrorEvent*)
{
    return 0;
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

// A panel is a client of the window manager. The manager's own windows are not:
// openbox keeps an unmapped, override-redirect dock window of its own for dock apps.
bool IsPanel(Display* d, Window w)
{
    XWindowAttributes attributes{};
    return IsDock(d, w) && XGetWindowAttributes(d, w, &attributes) != 0 && !attributes.override_redirect;
}

// The windows an EWMH window manager manages, from its client list or else its stacking
// list; none without such a manager.
std::vector<Window> ListedClients(Display* d)
{
    std::vector<Window> clients;
    for (const char* name : {"_NET_CLIENT_LIST", "_NET_CLIENT_LIST_STACKING"}) {
        Atom actual = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, name, False), 0, 1 << 16, False, XA_WINDOW,
                               &actual, &format, &count, &after, &data) == Success &&
            data != nullptr) {
            if (format == 32)
                clients.assign(reinterpret_cast<Window*>(data), reinterpret_cast<Window*>(data) + count);
            XFree(data);
        }
        if (!clients.empty())
            break;
    }
    return clients;
}

// Without a window manager's list: the panels anywhere below w, however deep a manager
// has put them inside frames of its own.
void PanelsBelow(Display* d, Window w, std::vector<Window>& panels)
{
    for (Window child : Children(d, w)) {
        if (IsPanel(d, child))
            panels.push_back(child);
        else
            PanelsBelow(d, child, panels);
    }
}

} // namespace

Display* OsDisplay()
{
    static Display* display = XOpenDisplay(nullptr);
    return display;
}

ErrorTrap::ErrorTrap(Display* d) : FDisplay(d), FPrevious(XSetErrorHandler(IgnoreError)) {}

ErrorTrap::~ErrorTrap()
{
    XSync(FDisplay, False);
    XSetErrorHandler(FPrevious);
}

bool IsDock(Display* d, Window w)
{
    const Atom type = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
    const Atom dock = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DOCK", False);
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

std::vector<Window> FindDocks(Display* d)
{
    std::vector<Window> docks;
    const std::vector<Window> clients = ListedClients(d);
    for (Window w : clients)
        if (IsPanel(d, w))
            docks.push_back(w);
    if (clients.empty())
        PanelsBelow(d, DefaultRootWindow(d), docks);
    return docks;
}

bool IsMapped(Display* d, Window w)
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes(d, w, &attributes) != 0 && attributes.map_state != IsUnmapped;
}

} // namespace os::x11
