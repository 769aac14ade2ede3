// What the X11 calls of this folder share: the connection, the error trap, the panels.
#pragma once

#include <X11/Xlib.h>

#include <vector>

namespace os::x11 {

// This process's own connection for the operating-system calls; null without a display.
Display* OsDisplay();

// Errors about windows that went away while looked at are expected here and must not
// reach the toolkit's handler, which would end the program.
class ErrorTrap {
public:
    explicit ErrorTrap(Display* d);
    ~ErrorTrap();
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

private:
    Display* FDisplay;
    int (*FPrevious)(Display*, XErrorEvent*);
};

// Whether the window is a panel: of type _NET_WM_WINDOW_TYPE_DOCK.
bool IsDock(Display* d, Window w);
// The panels: the dock windows that the window manager lists as its clients, however
// deep it has put them inside frames of its own; without such a list, the dock windows
// anywhere in the tree. Never the window manager's own (override-redirect) docks.
std::vector<Window> FindDocks(Display* d);
// Whether the window is mapped (viewable or not).
bool IsMapped(Display* d, Window w);

} // namespace os::x11
