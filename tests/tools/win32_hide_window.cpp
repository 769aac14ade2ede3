// Stands in for the program ending abnormally while the taskbar is hidden: hides the
// window whose handle it is given with the platform's ShowWindow, as HideTaskbar does,
// then ends as told, or waits a minute to be ended from outside (and is also the
// taskbar watcher that ShowWindow starts):
//   win32_hide_window HANDLE exit|terminate|crash|abort|console|wait
#include "platform/os/Os.h"

#include <windows.h>

#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    int watcherExit = 0;
    if (os::RunAsTaskbarWatcher(argc, argv, watcherExit))
        return watcherExit;
    if (argc != 3)
        return 2;
    const auto window = static_cast<os::HWND>(std::strtoull(argv[1], nullptr, 10));
    os::ShowWindow(window, SW_HIDE);
    if (::IsWindowVisible(reinterpret_cast<HWND>(window)))
        return 98; // not hidden: nothing would be proved
    const std::string how = argv[2];
    if (how == "terminate") {
        ::TerminateProcess(::GetCurrentProcess(), 1);
    } else if (how == "crash") {
        ::RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
    } else if (how == "abort") {
        std::abort();
    } else if (how == "console") {
        // Ctrl+C on a console of its own, which no other process shares.
        ::FreeConsole();
        ::AllocConsole();
        ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
        ::Sleep(60000);
        return 99; // the event did not end the process
    } else if (how == "wait") {
        ::Sleep(60000);
    }
    return 0;
}
