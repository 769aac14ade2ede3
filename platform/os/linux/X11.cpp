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
    for (Window top : Children(d, DefaultRootWindow(d))) {
        if (IsPanel(d, top)) {
            docks.push_back(top);
            continue;
        }
        for (Window inner : Children(d, top))
            if (IsPanel(d, inner))
                docks.push_back(inner);
    }
    return docks;
}

bool IsMapped(Display* d, Window w)
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes(d, w, &attributes) != 0 && attributes.map_state != IsUnmapped;
}

} // namespace os::x11
