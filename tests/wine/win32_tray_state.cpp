// Tells the tests whether the taskbar of the Wine desktop it runs in is on screen: for
// each line read from standard input it writes one line, "visible", "hidden" or
// "missing" (no window of class Shell_TrayWnd). It ends at the end of its input.
// Staying up between questions also keeps the desktop alive, which Wine closes when
// its last program has ended.
//
// The line "end-session" instead tells the main window of anais.exe that the session
// ends, as Windows does at log-off (WM_QUERYENDSESSION, then WM_ENDSESSION), and
// answers "told", or "no window".
//
// The line "secondary" makes two visible windows of class Shell_SecondaryTrayWnd, the
// taskbars of other monitors, on a thread that serves their messages, and answers
// "made"; "secondary?" answers "visible" when all of them are on screen, "hidden" when
// none is, else "mixed", or "missing" when there are none.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr int Secondaries = 2;
HWND Secondary[Secondaries];

DWORD WINAPI ServeSecondaries(LPVOID made)
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = ::DefWindowProcW;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"Shell_SecondaryTrayWnd";
    ::RegisterClassW(&windowClass);
    for (int i = 0; i < Secondaries; ++i)
        Secondary[i] = ::CreateWindowExW(WS_EX_TOOLWINDOW, windowClass.lpszClassName, L"", WS_POPUP | WS_VISIBLE,
                                         100 * i, 0, 80, 30, nullptr, nullptr, windowClass.hInstance, nullptr);
    ::SetEvent(static_cast<HANDLE>(made));
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0)
        ::DispatchMessageW(&message);
    return 0;
}

const char* MakeSecondaries()
{
    HANDLE made = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ::CreateThread(nullptr, 0, ServeSecondaries, made, 0, nullptr);
    ::WaitForSingleObject(made, INFINITE);
    ::CloseHandle(made);
    return "made";
}

const char* SecondaryState()
{
    int visible = 0;
    int found = 0;
    for (HWND w = nullptr; (w = ::FindWindowExW(nullptr, w, L"Shell_SecondaryTrayWnd", nullptr)) != nullptr;) {
        ++found;
        visible += ::IsWindowVisible(w) ? 1 : 0;
    }
    return found == 0 ? "missing" : visible == found ? "visible" : visible == 0 ? "hidden" : "mixed";
}

const char* EndSession()
{
    const HWND main = ::FindWindowW(L"princ", nullptr);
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
        const char* answer = std::strncmp(line, "end-session", 11) == 0  ? EndSession()
                             : std::strncmp(line, "secondary?", 10) == 0 ? SecondaryState()
                             : std::strncmp(line, "secondary", 9) == 0   ? MakeSecondaries()
                                                                         : TrayState();
        std::puts(answer);
        std::fflush(stdout);
    }
    return 0;
}
