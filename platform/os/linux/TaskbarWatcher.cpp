// anais-watcher, the program that the taskbar routines start while they keep panels
// hidden, with the ids of the panels as its arguments and a pipe as its standard
// input: a byte on the pipe means the program showed them itself, the end of the file
// that the program is gone, and then it maps them again. Once it has its own X
// connection, which outlives the program's, it writes one byte on its standard output:
// the program hides the panels only then. It links libX11 only, to stay small.
#include "platform/os/linux/X11.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<Window> hidden;
    for (int i = 1; i < argc; ++i)
        hidden.push_back(std::strtoul(argv[i], nullptr, 10));
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr)
        return 1;
    // The program may be gone already: then the answer finds no reader, and the end of
    // the pipe below tells the rest.
    signal(SIGPIPE, SIG_IGN);
    const char ready = 'r';
    [[maybe_unused]] auto written = write(STDOUT_FILENO, &ready, 1);
    close(STDOUT_FILENO);
    char byte = 0;
    ssize_t got = 0;
    while ((got = read(STDIN_FILENO, &byte, 1)) < 0 && errno == EINTR) {
    }
    if (got == 0) {
        os::x11::ErrorTrap trap(d);
        // A window id may have been taken by another window since.
        for (Window w : hidden)
            if (os::x11::IsDock(d, w))
                XMapWindow(d, w);
    }
    XCloseDisplay(d);
    return 0;
}
