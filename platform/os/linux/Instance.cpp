// The claim is an X selection, owned by a window of this process's own connection: the
// X server drops it when the process ends. The owner window carries the process id,
// which finds the claimant's windows among those the window manager lists.
#include "platform/os/Instance.h"
#include "platform/os/linux/X11.h"

#include <X11/Xatom.h>

#include <unistd.h>

#include <vector>

namespace os {

namespace {

std::vector<unsigned long> Cardinals(Display* d, Window w, const char* property)
{
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(d, w, XInternAtom(d, property, False), 0, 4096, False, AnyPropertyType, &actual,
                           &format, &count, &after, &data) == Success &&
        data != nullptr) {
        if (format == 32)
            values.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + count);
        XFree(data);
    }
    return values;
}

// From the bottom of the stack up, so that the claimant's windows keep their order.
void BringToFront(Display* d, Window owner)
{
    x11::ErrorTrap trap(d);
    const std::vector<unsigned long> pid = Cardinals(d, owner, "_NET_WM_PID");
    if (pid.empty())
        return;
    const Window root = DefaultRootWindow(d);
    const Atom active = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    for (unsigned long w : Cardinals(d, root, "_NET_CLIENT_LIST_STACKING")) {
        if (Cardinals(d, w, "_NET_WM_PID") != pid)
            continue;
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = w;
        event.xclient.message_type = active;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2; // asked for by the user
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    }
}

} // namespace

bool ClaimInstance(const char* name)
{
    Display* d = x11::OsDisplay();
    if (d == nullptr)
        return true;
    const Atom selection = XInternAtom(d, name, False);
    const Window root = DefaultRootWindow(d);
    XSetWindowAttributes attributes{};
    const Window own = XCreateWindow(d, root, -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, &attributes);
    const unsigned long pid = static_cast<unsigned long>(getpid());
    XChangeProperty(d, own, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    // Two copies started at once: the server takes their requests one at a time.
    XGrabServer(d);
    const Window owner = XGetSelectionOwner(d, selection);
    if (owner == None)
        XSetSelectionOwner(d, selection, own, CurrentTime);
    XUngrabServer(d);
    XSync(d, False);
    if (owner == None)
        return true;
    XDestroyWindow(d, own);
    BringToFront(d, owner);
    return false;
}

} // namespace os
