// Tells the tests whether the taskbar of the Wine desktop it runs in is on screen: for
// each line read from standard input it writes one line, "visible", "hidden" or
// "missing" (no window of class Shell_TrayWnd). It ends at the end of its input.
// Staying up between questions also keeps the desktop alive, which Wine closes when
// its last program has ended.
#include <windows.h>

#include <cstdio>

int main()
{
    char line[64];
    while (std::fgets(line, sizeof line, stdin) != nullptr) {
        const HWND tray = ::FindWindowA("Shell_TrayWnd", nullptr);
        std::puts(tray == nullptr ? "missing" : ::IsWindowVisible(tray) ? "visible" : "hidden");
        std::fflush(stdout);
    }
    return 0;
}
