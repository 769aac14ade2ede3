// A stand-in for KDE Plasma's X11 desktop where the panels are concerned: a window
// manager that puts each client two windows below the root (a frame holding a wrapper
// holding the client, as kwin does) and lists its clients in _NET_CLIENT_LIST and
// _NET_CLIENT_LIST_STACKING, and an unmapped window of type _NET_WM_WINDOW_TYPE_DOCK
// (as plasmashell keeps for its on-screen display), whose id it puts in the root's
// _ANAIS_TEST_OSD. A client that is unmapped or destroyed is let go, back to the root;
// windows transient for another are kept above the others.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <map>
#include <vector>

namespace {

// The two windows put around a client: frame is a child of the root, wrapper a child of frame, and
// the client goes into wrapper.
struct Frame {
    Window frame;
    Window wrapper;
};

Display* d = nullptr;
Window root = 0;
// Keyed by the client's own window, not by its frame; holds the same clients as order.
std::map<Window, Frame> managed;
std::vector<Window> order; // oldest first

Atom Intern(const char* name)
{
    return XInternAtom(d, name, False);
}

// Replaces the whole property; an empty list leaves it present with no entries. Xlib wants format
// 32 data as an array of longs, which is what Window values are, so the vector can be passed as it
// is.
void SetWindows(Window w, const char* property, const std::vector<Window>& windows)
{
    XChangeProperty(d, w, Intern(property), XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(windows.data()), static_cast<int>(windows.size()));
}

void ListClients()
{
    SetWindows(root, "_NET_CLIENT_LIST", order);
    SetWindows(root, "_NET_CLIENT_LIST_STACKING", order);
}

// Frames a client that asked to be mapped, at the place and size it chose for itself.
void Manage(Window client)
{
    XWindowAttributes attributes{};
    // The client may have been destroyed since it sent its request; then there is nothing to
    // frame.
    if (XGetWindowAttributes(d, client, &attributes) == 0)
        return;
    const Window frame = XCreateSimpleWindow(d, root, attributes.x, attributes.y, attributes.width,
                                             attributes.height, 0, 0, 0);
    const Window wrapper =
        XCreateSimpleWindow(d, frame, 0, 0, attributes.width, attributes.height, 0, 0, 0);
    // The client's parent is about to be the wrapper, so its later map and configure requests, and
    // its unmapping, are reported through the wrapper and no longer through the root.
    XSelectInput(d, wrapper, SubstructureNotifyMask | SubstructureRedirectMask);
    // Should this program end, the server puts the client back below the root instead of
    // destroying it together with the frame.
    XAddToSaveSet(d, client);
    XReparentWindow(d, client, wrapper, 0, 0);
    XMapWindow(d, client);
    XMapWindow(d, wrapper);
    // The frame is mapped last, so the three windows appear together.
    XMapWindow(d, frame);
    managed[client] = {frame, wrapper};
    order.push_back(client);
    ListClients();
    // The new frame starts on top of its siblings, so the frames of transient windows are raised
    // over it again.
    for (const auto& [window, framed] : managed) {
        Window owner = 0;
        if (XGetTransientForHint(d, window, &owner) != 0)
            XRaiseWindow(d, framed.frame);
    }
}

// Undoes Manage. exists is false when the client's window is already destroyed and must not be
// touched. Windows that are not managed are passed over, which covers the destruction of the
// frames themselves and of a client let go earlier.
void LetGo(Window client, bool exists)
{
    const auto found = managed.find(client);
    if (found == managed.end())
        return;
    if (exists) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(d, found->second.frame, &attributes);
        // Must come before the frame is destroyed, which would destroy the client inside it too.
        // The client goes where its frame stood: framed at 100,50 and moved to 200,80, it returns
        // to the root at 200,80.
        XReparentWindow(d, client, root, attributes.x, attributes.y);
        XRemoveFromSaveSet(d, client);
    }
    XDestroyWindow(d, found->second.frame);
    managed.erase(found);
    std::erase(order, client);
    ListClients();
}

// Carries out a client's wish to move or resize; the mask drops stacking and border changes. For a
// managed client the position goes to the frame alone and the size to all three windows: a request
// for x 200 and width 300 moves the frame to 200 and makes frame, wrapper and client 300 wide, the
// inner two staying at 0,0 in their parents.
void Configure(const XConfigureRequestEvent& request)
{
    XWindowChanges changes{};
    changes.x = request.x;
    changes.y = request.y;
    changes.width = request.width;
    changes.height = request.height;
    const auto found = managed.find(request.window);
    if (found == managed.end()) {
        XConfigureWindow(d, request.window, static_cast<unsigned>(request.value_mask) & (CWX | CWY | CWWidth | CWHeight),
                         &changes);
        return;
    }
    const unsigned size = static_cast<unsigned>(request.value_mask) & (CWWidth | CWHeight);
    XConfigureWindow(d, found->second.frame, static_cast<unsigned>(request.value_mask) & (CWX | CWY | CWWidth | CWHeight),
                     &changes);
    XConfigureWindow(d, found->second.wrapper, size, &changes);
    XConfigureWindow(d, request.window, size, &changes);
}

// Xlib's default handler ends the process on an error, and a client may destroy its window at any
// moment between an event and the requests that answer it.
int IgnoreError(Display*, XErrorEvent*)
{
    return 0;
}

} // namespace

int main()
{
    d = XOpenDisplay(nullptr);
    if (d == nullptr) {
        std::fprintf(stderr, "x11_nesting_desktop: no display\n");
        return 1;
    }
    root = DefaultRootWindow(d);
    XSetErrorHandler(IgnoreError);
    // The redirect makes this the window manager: map and configure requests for the root's
    // children arrive here as events instead of being carried out.
    XSelectInput(d, root, SubstructureRedirectMask | SubstructureNotifyMask);

    // Never mapped. It names itself in the property and the root names it too, which is how other
    // programs recognise a running window manager.
    const Window check = XCreateSimpleWindow(d, root, -1, -1, 1, 1, 0, 0, 0);
    SetWindows(check, "_NET_SUPPORTING_WM_CHECK", {check});
    // 19 is the length of the name without its closing NUL.
    XChangeProperty(d, check, Intern("_NET_WM_NAME"), Intern("UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>("x11_nesting_desktop"), 19);
    const Atom supported[] = {Intern("_NET_CLIENT_LIST"), Intern("_NET_CLIENT_LIST_STACKING"),
                              Intern("_NET_WM_WINDOW_TYPE"), Intern("_NET_WM_WINDOW_TYPE_DOCK")};
    XChangeProperty(d, root, Intern("_NET_SUPPORTED"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(supported), 4);

    // Stays unmapped and is never passed to Manage here, so it is a direct child of the root and
    // missing from the client lists.
    const Window osd = XCreateSimpleWindow(d, root, 432, 304, 160, 160, 0, 0, 0x808080);
    const Atom dock = Intern("_NET_WM_WINDOW_TYPE_DOCK");
    XChangeProperty(d, osd, Intern("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&dock), 1);
    XStoreName(d, osd, "anais-test-osd");
    SetWindows(root, "_ANAIS_TEST_OSD", {osd});
    // Publishes empty lists, so that both properties exist before the first client comes.
    ListClients();
    // Set last: the tests wait for it before they start the panel.
    SetWindows(root, "_NET_SUPPORTING_WM_CHECK", {check});
    XSync(d, False);

    while (true) {
        XEvent event;
        XNextEvent(d, &event);
        switch (event.type) {
        case MapRequest:
            // A client that already has its frame is only mapped; framing it again would nest it
            // twice and list it twice.
            if (managed.count(event.xmaprequest.window) != 0)
                XMapWindow(d, event.xmaprequest.window);
            else
                Manage(event.xmaprequest.window);
            break;
        case ConfigureRequest:
            Configure(event.xconfigurerequest);
            break;
        case UnmapNotify:
            // Only an unmapping reported through the wrapper counts. One whose event window is the
            // root, such as the synthetic notice a withdrawing client sends there, is passed over.
            if (managed.count(event.xunmap.window) != 0 && event.xunmap.event != root)
                LetGo(event.xunmap.window, true);
            break;
        case DestroyNotify:
            LetGo(event.xdestroywindow.window, false);
            break;
        default:
            break;
        }
        XFlush(d);
    }
}
