// The taskbar, "Shell_TrayWnd". While it is hidden through ShowWindow after being on
// screen, an abnormal end of the process shows it again: a console control event
// (Ctrl+C, the console closed, log-off, shut-down), an exception that nothing handles,
// or abort(); so does the end of the session (SessionEnding). For the ends that run
// nothing here (TerminateProcess, "End task") there is a watcher: this executable
// started with a switch of ours, which waits on this process's handle and on an event
// set when the taskbar is shown here.
#include "platform/os/Os.h"
#include "platform/os/win32/Taskbar.h"

#include "platform/os/win32/Utf16.h"

#include <windows.h>

// windows.h maps the name onto its ANSI or wide variant; ours is the plain one.
#undef GetModuleFileName

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

namespace os {

namespace {

constexpr const char* WatcherSwitch = "--taskbar-watcher";
// Set once main() has asked whether it is the watcher: only then does this executable
// know the switch. Started with it, any other program that links these calls would
// run as itself again, and hide the taskbar again.
bool KnowsSwitch = false;

std::atomic<::HWND> Hidden{nullptr};
// Set when the taskbar is shown here: the watcher then ends touching nothing.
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

// The watcher inherits this process's handle and the event; their values go on its
// command line.
void StartWatcher(::HWND window)
{
    ReleaseWatcher();
    if (!KnowsSwitch)
        return;
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE self = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentProcess(), ::GetCurrentProcess(), &self,
                           SYNCHRONIZE, TRUE, 0))
        return;
    HANDLE shown = ::CreateEventW(&inherited, TRUE, FALSE, nullptr);
    std::wstring line = L"\"" + Utf16(GetModuleFileName()) + L"\" " + Utf16(WatcherSwitch) + L" " +
                        std::to_wstring(reinterpret_cast<std::uintptr_t>(self)) + L" " +
                        std::to_wstring(reinterpret_cast<std::uintptr_t>(shown)) + L" " +
                        std::to_wstring(reinterpret_cast<std::uintptr_t>(window));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    const bool ok = shown != nullptr && ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                                         nullptr, &startup, &started);
    ::CloseHandle(self);
    if (!ok) {
        if (shown != nullptr)
            ::CloseHandle(shown);
        return;
    }
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
    ShownEvent = shown;
}

// Posted, not sent: a dying process must not wait on the thread of another program's
// window (nor on its own, should it own that window).
void RestoreHidden()
{
    if (::HWND window = Hidden.exchange(nullptr)) {
        ::ShowWindowAsync(window, SW_SHOW);
        if (ShownEvent != nullptr)
            ::SetEvent(ShownEvent);
    }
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

void Arm(::HWND window)
{
    Hidden = window;
    if (Armed)
        return;
    ::SetConsoleCtrlHandler(RestoreOnConsoleEvent, TRUE);
    PreviousFilter = ::SetUnhandledExceptionFilter(RestoreOnCrash);
    PreviousAbort = std::signal(SIGABRT, RestoreOnAbort);
    Armed = true;
}

void Disarm()
{
    Hidden = nullptr;
    ReleaseWatcher();
    if (!Armed)
        return;
    ::SetConsoleCtrlHandler(RestoreOnConsoleEvent, FALSE);
    ::SetUnhandledExceptionFilter(PreviousFilter);
    std::signal(SIGABRT, PreviousAbort);
    Armed = false;
}

} // namespace

bool RunAsTaskbarWatcher(int argc, char** argv, int& exitCode)
{
    KnowsSwitch = true;
    if (argc != 5 || std::strcmp(argv[1], WatcherSwitch) != 0)
        return false;
    auto handle = [&](int i) { return reinterpret_cast<HANDLE>(std::strtoull(argv[i], nullptr, 10)); };
    // The event first: when both are set, the program showed the taskbar itself.
    HANDLE waited[] = {handle(3), handle(2)};
    const auto window = static_cast<::HWND>(handle(4));
    if (::WaitForMultipleObjects(2, waited, FALSE, INFINITE) == WAIT_OBJECT_0 + 1 && ::IsWindow(window))
        ::ShowWindow(window, SW_SHOW);
    exitCode = 0;
    return true;
}

HWND FindWindowA(const char* className, const char* windowName)
{
    return reinterpret_cast<HWND>(::FindWindowW(Utf16Arg(className).c_str(), Utf16Arg(windowName).c_str()));
}

void SessionEnding(bool ending)
{
    if (::HWND window = Hidden.load())
        ::ShowWindowAsync(window, ending ? SW_SHOW : SW_HIDE);
}

// The handle is passed on untested: for a null one the call does nothing. Only a
// taskbar that was on screen is given back should the process end abnormally.
bool ShowWindow(HWND window, int cmdShow)
{
    ::HWND w = reinterpret_cast<::HWND>(window);
    if (cmdShow == SW_HIDE && w != nullptr && ::IsWindowVisible(w)) {
        StartWatcher(w);
        Arm(w);
    }
    const bool wasVisible = ::ShowWindow(w, cmdShow) != FALSE;
    if (cmdShow != SW_HIDE)
        Disarm();
    return wasVisible;
}

} // namespace os
