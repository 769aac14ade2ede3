// The taskbar, "Shell_TrayWnd". While a window is hidden through ShowWindow, an
// abnormal end of the process shows it again: a console control event (Ctrl+C, the
// console closed, log-off, shut-down), an exception that nothing handles, or abort();
// so does the end of the session (SessionEnding).
#include "platform/os/Os.h"
#include "platform/os/win32/Taskbar.h"

#include "platform/os/win32/Utf16.h"

#include <windows.h>

#include <atomic>
#include <csignal>

namespace os {

namespace {

std::atomic<::HWND> Hidden{nullptr};
LPTOP_LEVEL_EXCEPTION_FILTER PreviousFilter = nullptr;
void (*PreviousAbort)(int) = SIG_DFL;
bool Armed = false;

// Posted, not sent: a dying process must not wait on the thread of another program's
// window (nor on its own, should it own that window).
void RestoreHidden()
{
    if (::HWND window = Hidden.exchange(nullptr))
        ::ShowWindowAsync(window, SW_SHOW);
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
    if (!Armed)
        return;
    ::SetConsoleCtrlHandler(RestoreOnConsoleEvent, FALSE);
    ::SetUnhandledExceptionFilter(PreviousFilter);
    std::signal(SIGABRT, PreviousAbort);
    Armed = false;
}

} // namespace

HWND FindWindowA(const char* className, const char* windowName)
{
    return reinterpret_cast<HWND>(::FindWindowW(Utf16Arg(className).c_str(), Utf16Arg(windowName).c_str()));
}

void SessionEnding(bool ending)
{
    if (::HWND window = Hidden.load())
        ::ShowWindowAsync(window, ending ? SW_SHOW : SW_HIDE);
}

// The handle is passed on untested: for a null one the call does nothing.
bool ShowWindow(HWND window, int cmdShow)
{
    ::HWND w = reinterpret_cast<::HWND>(window);
    const bool wasVisible = ::ShowWindow(w, cmdShow) != FALSE;
    if (cmdShow != SW_HIDE)
        Disarm();
    else if (w != nullptr)
        Arm(w);
    return wasVisible;
}

} // namespace os
