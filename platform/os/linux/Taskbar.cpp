// "Shell_TrayWnd" on an X11 desktop: the panels, that is the top-level windows of type
// _NET_WM_WINDOW_TYPE_DOCK. They are hidden by unmapping them. While panels that were
// on screen are hidden, two things give them back should the process end without
// showing them: a handler for every signal whose default action ends the process, and
// a watcher process with its own X connection for the ends no handler sees (SIGKILL,
// the X connection lost).
#include "platform/os/Os.h"
#include "platform/os/linux/X11.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace os {

namespace {

using namespace x11;

std::vector<Window> TrayWindows;
// The panels this process found on screen and hid: the only ones it gives back when
// it ends abnormally.
std::vector<Window> HiddenHere;

// --- the watcher ---
// It reads a pipe whose write end only this process holds: a byte means the panels
// were shown here, the end of the file that this process is gone.
pid_t WatcherPid = -1;
volatile int WatcherFd = -1;
constexpr char ShownByProgram = 's';

void ReleaseWatcher()
{
    if (WatcherFd < 0)
        return;
    [[maybe_unused]] auto written = write(WatcherFd, &ShownByProgram, 1);
    close(WatcherFd);
    WatcherFd = -1;
    while (waitpid(WatcherPid, nullptr, 0) < 0 && errno == EINTR) {
    }
    WatcherPid = -1;
}

void StartWatcher(const std::vector<Window>& windows)
{
    ReleaseWatcher();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    const std::string program = GetModuleFileName();
    std::vector<std::string> args{program.substr(0, program.rfind('/') + 1) + "anais-watcher"};
    for (Window w : windows)
        args.push_back(std::to_string(w));
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    // Its own session: a signal sent to this program's process group does not reach it.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    if (error != 0) {
        std::fprintf(stderr, "anais: the taskbar watcher does not start: %s\n", std::strerror(error));
        close(fds[1]);
        return;
    }
    WatcherPid = pid;
    WatcherFd = fds[1];
}

// --- restoring the panels from a signal handler ---
// The MapWindow requests are encoded beforehand and written with write(2), the one
// thing a signal handler may safely do with the connection.
constexpr std::size_t MaxRestored = 16;
unsigned char RestoreRequests[MaxRestored * 8];
volatile std::size_t RestoreLength = 0;
int RestoreFd = -1;
struct sigaction PreviousActions[NSIG];
bool Installed[NSIG];

// Those whose default action ends the process, real-time signals included.
std::vector<int> TerminatingSignals()
{
    std::vector<int> signals{SIGHUP,  SIGINT,  SIGQUIT, SIGILL,    SIGTRAP,   SIGABRT, SIGBUS, SIGFPE,
                             SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE,   SIGALRM,   SIGTERM, SIGSTKFLT,
                             SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,     SIGPWR,  SIGSYS};
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s)
        signals.push_back(s);
    return signals;
}

void RestoreAndDie(int sig)
{
    const std::size_t length = RestoreLength;
    if (length > 0 && write(RestoreFd, RestoreRequests, length) == static_cast<ssize_t>(length) &&
        WatcherFd >= 0)
        [[maybe_unused]] auto written = write(WatcherFd, &ShownByProgram, 1);
    signal(sig, SIG_DFL);
    raise(sig);
}

void EncodeRestore(Display* d, const std::vector<Window>& windows)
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
}

// A signal that someone else handles or ignores (the toolkit ignores SIGPIPE, the web
// engine suspends its threads with one) is left to them.
void ArmSignals()
{
    struct sigaction action{};
    action.sa_handler = RestoreAndDie;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (int s : TerminatingSignals()) {
        if (Installed[s] || sigaction(s, nullptr, &PreviousActions[s]) != 0 ||
            PreviousActions[s].sa_handler != SIG_DFL || (PreviousActions[s].sa_flags & SA_SIGINFO) != 0)
            continue;
        Installed[s] = sigaction(s, &action, nullptr) == 0;
    }
}

// Only where the handler is still ours: one installed since stays.
void DisarmSignals()
{
    RestoreLength = 0;
    for (int s : TerminatingSignals()) {
        struct sigaction current{};
        if (Installed[s] && sigaction(s, nullptr, &current) == 0 && current.sa_handler == RestoreAndDie)
            sigaction(s, &PreviousActions[s], nullptr);
        Installed[s] = false;
    }
}

void Hide(Display* d, const std::vector<Window>& targets)
{
    bool added = false;
    for (Window w : targets)
        if (std::find(HiddenHere.begin(), HiddenHere.end(), w) == HiddenHere.end() && IsMapped(d, w)) {
            HiddenHere.push_back(w);
            added = true;
        }
    // The watcher is there before the panels go.
    if (added)
        StartWatcher(HiddenHere);
    for (Window w : targets)
        XUnmapWindow(d, w);
    if (!HiddenHere.empty()) {
        EncodeRestore(d, HiddenHere);
        ArmSignals();
    }
}

void Show(Display* d, const std::vector<Window>& targets)
{
    for (Window w : targets)
        XMapWindow(d, w);
    XSync(d, False);
    HiddenHere.clear();
    DisarmSignals();
    ReleaseWatcher();
}

} // namespace

// The watcher is a program of its own here, for its small size.
bool RunAsTaskbarWatcher(int, char**, int&)
{
    return false;
}

HWND FindWindowA(const char* className, const char* windowName)
{
    Display* d = OsDisplay();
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
    Display* d = OsDisplay();
    if (d == nullptr || window == 0)
        return false;
    std::vector<Window> targets{static_cast<Window>(window)};
    if (!TrayWindows.empty() && window == TrayWindows.front())
        targets = TrayWindows;
    ErrorTrap trap(d);
    if (cmdShow == SW_HIDE)
        Hide(d, targets);
    else
        Show(d, targets);
    return true;
}

} // namespace os
