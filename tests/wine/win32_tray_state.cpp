// Tells the tests whether the taskbar of the Wine desktop it runs in is on screen: for
// each line read from standard input it writes one line, "visible", "hidden" or
// "missing" (no window of class Shell_TrayWnd). It ends at the end of its input.
// Staying up between questions also keeps the desktop alive, which Wine closes when
// its last program has ended.
//
// The line "end-session" instead tells the main window of anais.exe that the session
// ends, as Windows does at log-off (WM_QUERYENDSESSION, then WM_ENDSESSION), and
// answers "told", or "no window".
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

const char* EndSession()
{
    const HWND main = ::FindWindowW(L"AnaisForm", L"fPrinc");
    if (main == nullptr)
        return "no window";
    DWORD_PTR answer = 0;
    ::SendMessageTimeoutW(main, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 10000, &answer);
    ::SendMessageTimeoutW(main, WM_ENDSESSION, answer != 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 10000, &answer);
    return "told";
}

const char* TrayState()
{
    const HWND tray = ::FindWindowW(L"Shell_TrayWnd", nullptr);
    return tray == nullptr ? "missing" : ::IsWindowVisible(tray) ? "visible" : "hidden";
}

} // namespace

int main()
{
    char line[64];
    while (std::fgets(line, sizeof line, stdin) != nullptr) {
        std::puts(std::strncmp(line, "end-session", 11) == 0 ? EndSession() : TrayState());
        std::fflush(stdout);
    }
    return 0;
}
