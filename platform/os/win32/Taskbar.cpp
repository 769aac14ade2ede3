// The taskbar, "Shell_TrayWnd", with the taskbars of the other monitors
// ("Shell_SecondaryTrayWnd"): the handle FindWindowA gives for it stands for all of them.
// While they are hidden through ShowWindow after being on screen, an abnormal end of the
// process shows them again: a console control event (Ctrl+C, the console closed, log-off,
// shut-down), an exception that nothing handles, or abort(); so does the end of the
// session (SessionEnding). For the ends that run nothing here (TerminateProcess, "End
// task", "End process tree", taskkill /im) there is a watcher: anais-watcher.exe beside
// this executable, a program of its own name, which waits on this process's handle and
// on an event set when the taskbars are shown here. It starts itself once more and ends,
// so that it is no child of this process: a kill of this process's tree (taskkill /t)
// leaves it. Should it end while the taskbars are hidden, another one takes its place.
#include "platform/os/Os.h"
#include "platform/os/win32/Taskbar.h"

#include "platform/os/win32/Utf16.h"

#include <windows.h>

// windows.h maps the name onto its ANSI or wide variant; ours is the plain one.
#undef GetModuleFileName

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace os {

namespace {

constexpr const char* WatcherProgram = "anais-watcher.exe";
// Set once main() has asked: only the menu hides the taskbars with a watcher, not the
// other programs that link these calls.
bool WantsWatcher = false;

// The main taskbar and the other monitors' ones that FindWindowA found last.
std::vector<::HWND> Taskbars;

// The taskbars hidden here; read by the handlers of abnormal ends, so a fixed array
// whose count is set last.
constexpr std::size_t MaxHidden = 16;
::HWND HiddenWindows[MaxHidden];
std::atomic<std::size_t> HiddenCount{0};
LPTOP_LEVEL_EXCEPTION_FILTER PreviousFilter = nullptr;
void (*PreviousAbort)(int) = SIG_DFL;
bool Armed = false;

// Set when the taskbars are shown here: the watcher then ends touching nothing.
HANDLE ShownEvent = nullptr;
HANDLE WatcherProcess = nullptr;
// While the taskbars are hidden, the GUI thread looks at the watcher this often (a
// timer of its message loop: no thread of ours runs beside it).
constexpr UINT WatcherCheckMs = 1000;
UINT_PTR WatcherTimer = 0;

bool StartWatcher(const std::vector<::HWND>& windows);
void RestoreHidden();

void ReleaseWatcher()
{
    if (WatcherProcess != nullptr)
        ::CloseHandle(WatcherProcess);
    WatcherProcess = nullptr;
    if (ShownEvent == nullptr)
        return;
    ::SetEvent(ShownEvent);
    ::CloseHandle(ShownEvent);
    ShownEvent = nullptr;
}

// A watcher that ended while the taskbars are hidden (stopped, killed by its name) is
// replaced; should none start, they come back now.
void CALLBACK CheckWatcher(::HWND, UINT, UINT_PTR, DWORD)
{
    const std::size_t count = HiddenCount.load();
    if (count == 0 || WatcherProcess == nullptr || ::WaitForSingleObject(WatcherProcess, 0) != WAIT_OBJECT_0)
        return;
    if (!StartWatcher(std::vector<::HWND>(HiddenWindows, HiddenWindows + count)))
        RestoreHidden();
}

std::wstring Number(const void* handle)
{
    return std::to_wstring(reinterpret_cast<std::uintptr_t>(handle));
}

// Starts the command line with the handles of this process inherited and waits for its
// end; its exit code, or 0 when it did not start or end in time.
DWORD Run(std::wstring line)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started))
        return 0;
    ::CloseHandle(started.hThread);
    DWORD code = 0;
    if (::WaitForSingleObject(started.hProcess, 10000) != WAIT_OBJECT_0 ||
        !::GetExitCodeProcess(started.hProcess, &code))
        code = 0;
    ::CloseHandle(started.hProcess);
    return code;
}

std::wstring WatcherPath()
{
    const std::string self = GetModuleFileName();
    return Utf16(self.substr(0, self.rfind('\\') + 1) + WatcherProgram);
}

// The watcher inherits this process's handle and the event; their values go on its
// command line, then the taskbars'. It answers with its process id. Whether it was
// started.
bool StartWatcher(const std::vector<::HWND>& windows)
{
    ReleaseWatcher();
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE self = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentProcess(), ::GetCurrentProcess(), &self,
                           SYNCHRONIZE, TRUE, 0))
        return false;
    HANDLE shown = ::CreateEventW(&inherited, TRUE, FALSE, nullptr);
    std::wstring line = L"\"" + WatcherPath() + L"\" " + Number(self) + L" " + Number(shown);
    for (::HWND w : windows)
        line += L" " + Number(w);
    const DWORD pid = shown != nullptr ? Run(line) : 0;
    ::CloseHandle(self);
    HANDLE watcher = pid != 0 ? ::OpenProcess(SYNCHRONIZE, FALSE, pid) : nullptr;
    if (watcher == nullptr) {
        if (shown != nullptr) {
            ::SetEvent(shown); // a watcher that did start but cannot be looked at ends
            ::CloseHandle(shown);
        }
        return false;
    }
    ShownEvent = shown;
    WatcherProcess = watcher;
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
    if (WantsWatcher)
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
    if (WatcherProcess != nullptr && WatcherTimer == 0)
        WatcherTimer = ::SetTimer(nullptr, 0, WatcherCheckMs, CheckWatcher);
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
    if (WatcherTimer != 0)
        ::KillTimer(nullptr, WatcherTimer);
    WatcherTimer = 0;
    if (!Armed)
        return;
    ::SetConsoleCtrlHandler(RestoreOnConsoleEvent, FALSE);
    ::SetUnhandledExceptionFilter(PreviousFilter);
    std::signal(SIGABRT, PreviousAbort);
    Armed = false;
}

} // namespace

// The watcher is a program of its own; this executable only learns that it is the menu.
bool RunAsTaskbarWatcher(int, char**, int&)
{
    WantsWatcher = true;
    return false;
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
