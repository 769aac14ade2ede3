// Ends the menu as Task Manager's "End task" does, with TerminateProcess: the process of
// anais.exe's main window (its taskbar watcher, another anais.exe, has no window).
// Exits 0 when it has ended one, 1 when there is none.
#include <windows.h>

int main()
{
    const HWND main = ::FindWindowW(L"princ", nullptr);
    DWORD pid = 0;
    if (main == nullptr || ::GetWindowThreadProcessId(main, &pid) == 0)
        return 1;
    HANDLE process = ::OpenProcess(PROCESS_TERMINATE, FALSE, pid);
    return process != nullptr && ::TerminateProcess(process, 1) ? 0 : 1;
}
