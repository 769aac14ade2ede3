// "Shell_TrayWnd" on an X11 desktop: the panels, that is the windows of type
// _NET_WM_WINDOW_TYPE_DOCK that the window manager lists. Those on screen are hidden by
// unmapping them, and only those are mapped again. While they are hidden, two things
// give them back should the process end without showing them: a handler for every
// signal whose default action ends the process, and a watcher process with its own X
// connection for the ends no handler sees (SIGKILL, the X connection lost).
#include "platform/os/Os.h"
#include "platform/os/linux/X11.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace os {

namespace {

using namespace x11;

// The panels FindWindowA found last, with those this process hid.
std::vector<Window> TrayWindows;

// --- the watcher ---
// It reads a pipe whose write end only this process holds: a byte means the panels
// were shown here, the end of the file that this process is gone. Once it has its own
// X connection it answers on its standard output, and only then are the panels hidden.
// Its start must not hold up the windows: a thread of its own waits for the answer,
// hides the panels, and then waits for the watcher's end. Should the watcher end or
// stop while the panels are hidden, another is started; when none starts, the panels
// are shown at once.
constexpr char ShownByProgram = 's';
constexpr char WatcherReady = 'r';
// How long a watcher may take to answer: its start, dynamic loading and XOpenDisplay.
constexpr int ReadyTimeoutMs = 5000;

struct TWatching {
    std::mutex Lock;
    // The panels this process hid: the only ones it shows again.
    std::vector<Window> Hidden;
    // The watcher that stands for them, or is about to.
    pid_t Pid = -1;
};

// Never destroyed: a waiting thread may still reach it while the process ends.
TWatching& Watching()
{
    static auto* watching = new TWatching;
    return *watching;
}

// The write end of the pipe of the watcher that stands for the hidden panels, also for
// the signal handler.
std::atomic<int> WatcherFd{-1};

void Warn(const char* what)
{
    std::fprintf(stderr, "anais: the taskbar watcher does not start: %s; the taskbar stays on screen\n", what);
}

// Starts a watcher for these panels, with the write end of its pipe in commandFd and
// the read end of its answer in readyFd; -1 after saying why it cannot.
pid_t SpawnWatcher(const std::vector<Window>& windows, int& commandFd, int& readyFd)
{
    int command[2];
    int ready[2];
    if (pipe2(command, O_CLOEXEC) != 0) {
        Warn(std::strerror(errno));
        return -1;
    }
    if (pipe2(ready, O_CLOEXEC) != 0) {
        Warn(std::strerror(errno));
        close(command[0]);
        close(command[1]);
        return -1;
    }
    const std::string program = GetModuleFileName();
    std::vector<std::string> args{program.substr(0, program.rfind('/') + 1) + ANAIS_WATCHER_NAME};
    for (Window w : windows)
        args.push_back(std::to_string(w));
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, command[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, ready[1], STDOUT_FILENO);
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
    close(command[0]);
    close(ready[1]);
    if (error != 0) {
        Warn(std::strerror(error));
        close(command[1]);
        close(ready[0]);
        return -1;
    }
    commandFd = command[1];
    readyFd = ready[0];
    return pid;
}

// Null when the watcher has answered in time, else what went wrong.
const char* AnswerFailure(int readyFd)
{
    pollfd wait{readyFd, POLLIN, 0};
    int polled = 0;
    while ((polled = poll(&wait, 1, ReadyTimeoutMs)) < 0 && errno == EINTR) {
    }
    char answer = 0;
    const ssize_t got = polled > 0 ? read(readyFd, &answer, 1) : -1;
    if (got == 1 && answer == WatcherReady)
        return nullptr;
    return got == 0 ? "it ended at once" : "it does not answer";
}

// Tells the watcher whose pipe this is that the panels were shown here: it ends by
// itself, and its thread collects it.
void Release(int commandFd)
{
    if (commandFd < 0)
        return;
    [[maybe_unused]] auto written = write(commandFd, &ShownByProgram, 1);
    close(commandFd);
}

// Under the lock.
void ReleaseWatcher(TWatching& watching)
{
    Release(WatcherFd.exchange(-1));
    watching.Pid = -1;
}

// On a connection of the calling thread's own: the process's one belongs to the GUI thread.
void OnOwnConnection(const std::vector<Window>& windows, int (*change)(Display*, Window))
{
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr)
        return;
    {
        ErrorTrap trap(d);
        for (Window w : windows)
            change(d, w);
    }
    XCloseDisplay(d);
}

void ArmRestore(const std::vector<Window>& windows);
void Disarm();

// Under the lock, when no watcher can stand for the hidden panels.
void ShowNow(TWatching& watching)
{
    OnOwnConnection(watching.Hidden, XMapWindow);
    watching.Hidden.clear();
    Disarm();
    ReleaseWatcher(watching);
}

// Collects the watcher once it has ended. One that stops would hold the panels hidden
// for good: it is ended.
void AwaitEnd(pid_t pid)
{
    siginfo_t info{};
    while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WSTOPPED) < 0 && errno == EINTR) {
    }
    if (info.si_code == CLD_STOPPED || info.si_code == CLD_TRAPPED) {
        kill(pid, SIGKILL);
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

void Watch(pid_t pid, int commandFd, int readyFd, std::vector<Window> windows);

// Under the lock: a watcher for these panels, which its thread hides once it answers.
bool StartWatcher(TWatching& watching, const std::vector<Window>& windows)
{
    int commandFd = -1;
    int readyFd = -1;
    const pid_t pid = SpawnWatcher(windows, commandFd, readyFd);
    if (pid < 0)
        return false;
    watching.Pid = pid;
    std::thread(Watch, pid, commandFd, readyFd, windows).detach();
    return true;
}

// The watcher's thread: its answer, the panels hidden, its end, and what follows.
void Watch(pid_t pid, int commandFd, int readyFd, std::vector<Window> windows)
{
    const char* failure = AnswerFailure(readyFd);
    close(readyFd);
    TWatching& watching = Watching();
    {
        std::lock_guard<std::mutex> held(watching.Lock);
        if (watching.Pid != pid) {
            // The panels were shown meanwhile.
            Release(commandFd);
        } else if (failure != nullptr) {
            Warn(failure);
            close(commandFd);
            kill(pid, SIGKILL);
            watching.Pid = -1;
            if (!watching.Hidden.empty())
                ShowNow(watching);
        } else {
            // It stands for the panels from now on, in place of any before it.
            Release(WatcherFd.exchange(commandFd));
            OnOwnConnection(windows, XUnmapWindow);
            watching.Hidden = windows;
            ArmRestore(windows);
        }
    }
    AwaitEnd(pid);
    std::lock_guard<std::mutex> held(watching.Lock);
    if (watching.Pid != pid)
        return; // released, or never answered
    close(WatcherFd.exchange(-1));
    watching.Pid = -1;
    std::fprintf(stderr, "anais: the taskbar watcher ended; starting another\n");
    if (!StartWatcher(watching, watching.Hidden))
        ShowNow(watching);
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
    const int watcher = WatcherFd.load();
    if (length > 0 && write(RestoreFd, RestoreRequests, length) == static_cast<ssize_t>(length) && watcher >= 0)
        [[maybe_unused]] auto written = write(watcher, &ShownByProgram, 1);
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
void Disarm()
{
    RestoreLength = 0;
    for (int s : TerminatingSignals()) {
        struct sigaction current{};
        if (Installed[s] && sigaction(s, nullptr, &current) == 0 && current.sa_handler == RestoreAndDie)
            sigaction(s, &PreviousActions[s], nullptr);
        Installed[s] = false;
    }
}

void ArmRestore(const std::vector<Window>& windows)
{
    EncodeRestore(OsDisplay(), windows);
    ArmSignals();
}

// Only panels on screen are hidden, and only once a watcher runs for them.
void Hide(Display* d, const std::vector<Window>& targets)
{
    TWatching& watching = Watching();
    std::lock_guard<std::mutex> held(watching.Lock);
    std::vector<Window> hidden = watching.Hidden;
    for (Window w : targets)
        if (std::find(hidden.begin(), hidden.end(), w) == hidden.end() && IsMapped(d, w))
            hidden.push_back(w);
    if (hidden.size() > watching.Hidden.size())
        StartWatcher(watching, hidden);
}

// Only what was hidden here is shown: a dock window that was never on screen stays off.
void Show(Display* d, const std::vector<Window>& targets)
{
    TWatching& watching = Watching();
    std::lock_guard<std::mutex> held(watching.Lock);
    for (Window w : targets)
        if (std::find(watching.Hidden.begin(), watching.Hidden.end(), w) != watching.Hidden.end())
            XMapWindow(d, w);
    XSync(d, False);
    watching.Hidden.clear();
    Disarm();
    ReleaseWatcher(watching);
}

} // namespace

// The watcher is a program of its own here, for its small size.
bool RunAsTaskbarWatcher(int, char**, int&)
{
    return false;
}

// The panels the window manager lists, and those hidden here, which it no longer lists.
HWND FindWindowA(const char* className, const char* windowName)
{
    Display* d = OsDisplay();
    if (d == nullptr || className == nullptr || windowName != nullptr ||
        std::strcmp(className, "Shell_TrayWnd") != 0)
        return 0;
    ErrorTrap trap(d);
    TrayWindows = FindDocks(d);
    TWatching& watching = Watching();
    std::lock_guard<std::mutex> held(watching.Lock);
    for (Window w : watching.Hidden)
        if (std::find(TrayWindows.begin(), TrayWindows.end(), w) == TrayWindows.end())
            TrayWindows.push_back(w);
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
