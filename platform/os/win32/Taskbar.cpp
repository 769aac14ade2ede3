// The taskbar, "Shell_TrayWnd", with the taskbars of the other monitors
// ("Shell_SecondaryTrayWnd"): the handle FindWindowA gives for it stands for all of them.
// While they are hidden through ShowWindow after being on screen, an abnormal end of the
// process shows them again: a console control event (Ctrl+C, the console closed, log-off,
// shut-down), an exception that nothing handles, or abort(); so does the end of the
// session (SessionEnding). For the ends that run nothing here (TerminateProcess, "End
// task", "End process tree") there is a watcher: this executable started with a switch
// of ours, which waits on this process's handle and on an event set when the taskbars
// are shown here. It is started through a go-between that ends at once, so that it is
// no child of this process: a kill of this process's tree (taskkill /t) leaves it.
#include "platform/os/Os.h"
#include "platform/os/win32/Taskbar.h"

#include "platform/os/win32/Utf16.h"

#include <windows.h>

// windows.h maps the name onto its ANSI or wide variant; ours is the plain one.
#undef GetModuleFileName

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace os {

namespace {

constexpr const char* WatcherSwitch = "--taskbar-watcher";
// The go-between: started with this switch, it starts the watcher and ends.
constexpr const char* DetachSwitch = "--taskbar-watcher-start";
// Set once main() has asked whether it is the watcher: only then does this executable
// know the switch. Started with it, any other program that links these calls would
// run as itself again, and hide the taskbar again.
bool KnowsSwitch = false;

// The main taskbar and the other monitors' ones that FindWindowA found last.
std::vector<::HWND> Taskbars;

// The taskbars hidden here; read by the handlers of abnormal ends, so a fixed array
// whose count is set last.
constexpr std::size_t MaxHidden = 16;
::HWND HiddenWindows[MaxHidden];
std::atomic<std::size_t> HiddenCount{0};
// Set when the taskbars are shown here: the watcher then ends touching nothing.
HANDLE ShownEvent = nullptr;
LPTOP_LEVEL_EXCEPTION_FILTER PreviousFilter = nullptr;
void (*PreviousAbort)(int) = SIG_DFL;
bool Armed = false;

void ReleaseWatcher()
{
    if (ShownEvent == nullptr)
        return;
    ::SetEvent(ShownEvent);
    ::CloseHandle(ShownEvent);
    ShownEvent = nullptr;
}

std::wstring Number(const void* handle)
{
    return std::to_wstring(reinterpret_cast<std::uintptr_t>(handle));
}

// Starts the command line with the handles of this process inherited; whether it
// started and, when wait, also ended with exit code 0.
bool Run(std::wstring line, bool wait)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started))
        return false;
    ::CloseHandle(started.hThread);
    DWORD code = 0;
    const bool ok = !wait || (::WaitForSingleObject(started.hProcess, 10000) == WAIT_OBJECT_0 &&
                              ::GetExitCodeProcess(started.hProcess, &code) && code == 0);
    ::CloseHandle(started.hProcess);
    return ok;
}

// The watcher inherits, through the go-between, this process's handle and the event;
// their values go on its command line, then the taskbars'. Whether it was started.
bool StartWatcher(const std::vector<::HWND>& windows)
{
    ReleaseWatcher();
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE self = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentProcess(), ::GetCurrentProcess(), &self,
                           SYNCHRONIZE, TRUE, 0))
        return false;
    HANDLE shown = ::CreateEventW(&inherited, TRUE, FALSE, nullptr);
    std::wstring line = L"\"" + Utf16(GetModuleFileName()) + L"\" " + Utf16(DetachSwitch) + L" " + Number(self) +
                        L" " + Number(shown);
    for (::HWND w : windows)
        line += L" " + Number(w);
    const bool ok = shown != nullptr && Run(line, true);
    ::CloseHandle(self);
    if (!ok) {
        if (shown != nullptr)
            ::CloseHandle(shown);
        return false;
    }
    ShownEvent = shown;
    return true;
}

// Posted, not sent: a dying process must not wait on the thread of another program's
// window (nor on its own, should it own that window).
void RestoreHidden()
{
    const std::size_t count = HiddenCount.exchange(0);
    for (std::size_t i = 0; i < count; ++i)
        ::ShowWindowAsync(HiddenWindows[i], SW_SHOW);
    if (count > 0 && ShownEvent != nullptr)
        ::SetEvent(ShownEvent);
}

// Whether the taskbars may go: a watcher runs for them, or this executable has none.
bool Watched(const std::vector<::HWND>& windows)
{
    if (KnowsSwitch)
        return StartWatcher(windows);
    ReleaseWatcher();
    return true;
}

BOOL WINAPI RestoreOnConsoleEvent(DWORD)
{
    RestoreHidden();
    return FALSE; // the default handling ends the process
}

LONG WINAPI RestoreOnCrash(EXCEPTION_POINTERS* info)
{
    RestoreHidden();
    return PreviousFilter != nullptr ? PreviousFilter(info) : EXCEPTION_CONTINUE_SEARCH;
}

void RestoreOnAbort(int)
{
    RestoreHidden();
}

void Arm(const std::vector<::HWND>& windows)
{
    const std::size_t count = std::min(windows.size(), MaxHidden);
    HiddenCount = 0;
    std::copy_n(windows.begin(), count, HiddenWindows);
    HiddenCount = count;
    if (Armed)
        return;
    ::SetConsoleCtrlHandler(RestoreOnConsoleEvent, TRUE);
    PreviousFilter = ::SetUnhandledExceptionFilter(RestoreOnCrash);
    PreviousAbort = std::signal(SIGABRT, RestoreOnAbort);
    Armed = true;
}

void Disarm()
{
    HiddenCount = 0;
    ReleaseWatcher();
    if (!Armed)
        return;
    ::SetConsoleCtrlHandler(RestoreOnConsoleEvent, FALSE);
    ::SetUnhandledExceptionFilter(PreviousFilter);
    std::signal(SIGABRT, PreviousAbort);
    Armed = false;
}

HANDLE HandleArg(const char* arg)
{
    return reinterpret_cast<HANDLE>(std::strtoull(arg, nullptr, 10));
}

// The watcher: waits for this process's end or the event; at the end, shows the taskbars.
int Watch(int argc, char** argv)
{
    // The event first: when both are set, the program showed the taskbars itself.
    HANDLE waited[] = {HandleArg(argv[3]), HandleArg(argv[2])};
    if (::WaitForMultipleObjects(2, waited, FALSE, INFINITE) != WAIT_OBJECT_0 + 1)
        return 0;
    for (int i = 4; i < argc; ++i) {
        const auto window = static_cast<::HWND>(HandleArg(argv[i]));
        if (::IsWindow(window))
            ::ShowWindow(window, SW_SHOW);
    }
    return 0;
}

// The go-between: the watcher, with the same arguments and the handles inherited.
int StartDetached(int argc, char** argv)
{
    std::wstring line = L"\"" + Utf16(GetModuleFileName()) + L"\" " + Utf16(WatcherSwitch);
    for (int i = 2; i < argc; ++i)
        line += L" " + Utf16(argv[i]);
    return Run(line, false) ? 0 : 1;
}

} // namespace

bool RunAsTaskbarWatcher(int argc, char** argv, int& exitCode)
{
    KnowsSwitch = true;
    if (argc < 5)
        return false;
    if (std::strcmp(argv[1], WatcherSwitch) == 0)
        exitCode = Watch(argc, argv);
    else if (std::strcmp(argv[1], DetachSwitch) == 0)
        exitCode = StartDetached(argc, argv);
    else
        return false;
    return true;
}

// For "Shell_TrayWnd", also every "Shell_SecondaryTrayWnd", which the returned handle
// stands for in ShowWindow.
HWND FindWindowA(const char* className, const char* windowName)
{
    const ::HWND found = ::FindWindowW(Utf16Arg(className).c_str(), Utf16Arg(windowName).c_str());
    if (className == nullptr || windowName != nullptr || std::strcmp(className, "Shell_TrayWnd") != 0 ||
        found == nullptr)
        return reinterpret_cast<HWND>(found);
    Taskbars = {found};
    for (::HWND w = nullptr; (w = ::FindWindowExW(nullptr, w, L"Shell_SecondaryTrayWnd", nullptr)) != nullptr;)
        Taskbars.push_back(w);
    return reinterpret_cast<HWND>(found);
}

void SessionEnding(bool ending)
{
    const std::size_t count = HiddenCount.load();
    for (std::size_t i = 0; i < count; ++i)
        ::ShowWindowAsync(HiddenWindows[i], ending ? SW_SHOW : SW_HIDE);
}

// The handle is passed on untested: for a null one the call does nothing. Only taskbars
// that were on screen are hidden with a watcher, and given back should the process end
// abnormally; without a watcher they stay on screen.
bool ShowWindow(HWND window, int cmdShow)
{
    ::HWND w = reinterpret_cast<::HWND>(window);
    std::vector<::HWND> targets{w};
    if (w != nullptr && !Taskbars.empty() && w == Taskbars.front())
        targets = Taskbars;
    const bool wasVisible = ::IsWindowVisible(w) != FALSE;
    if (cmdShow == SW_HIDE) {
        std::vector<::HWND> shown;
        for (::HWND t : targets)
            if (t != nullptr && ::IsWindowVisible(t))
                shown.push_back(t);
        if (shown.empty() || !Watched(shown))
            return wasVisible;
        Arm(shown);
        for (::HWND t : shown)
            ::ShowWindow(t, SW_HIDE);
        return wasVisible;
    }
    for (::HWND t : targets)
        ::ShowWindow(t, cmdShow);
    Disarm();
    return wasVisible;
}

} // namespace os
