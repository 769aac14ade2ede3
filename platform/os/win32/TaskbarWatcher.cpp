// The Windows menu's taskbar watcher, anais-watcher.exe beside it: a program of its own
// name, so that ending the menu by its name (taskkill /im) leaves it. The menu starts it
// as
//   anais-watcher.exe PROCESS EVENT TASKBAR...
// with its own process handle and an event, both inherited, and the taskbars' windows.
// It starts itself again with --watch and the same arguments, so that the watcher is no
// child of the menu, and ends with that watcher's process id as its exit code (0 when it
// could not start it). The watcher waits for the menu's end or the event; when the menu
// ends without setting it, it shows the taskbars.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* WatchSwitch = "--watch";

HANDLE HandleArg(const char* arg)
{
    return reinterpret_cast<HANDLE>(std::strtoull(arg, nullptr, 10));
}

// argv: PROCESS EVENT TASKBAR...
int Watch(int argc, char** argv)
{
    // The event first: when both are set, the menu showed the taskbars itself.
    HANDLE waited[] = {HandleArg(argv[1]), HandleArg(argv[0])};
    if (::WaitForMultipleObjects(2, waited, FALSE, INFINITE) != WAIT_OBJECT_0 + 1)
        return 0;
    for (int i = 2; i < argc; ++i) {
        const auto window = static_cast<HWND>(HandleArg(argv[i]));
        if (::IsWindow(window))
            ::ShowWindow(window, SW_SHOW);
    }
    return 0;
}

// The watcher, with the same arguments (numbers only) and the handles inherited.
DWORD StartWatcher(int argc, char** argv)
{
    wchar_t self[MAX_PATH * 4];
    const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH * 4);
    if (length == 0 || length == MAX_PATH * 4)
        return 0;
    std::wstring line = L"\"" + std::wstring(self, length) + L"\" --watch";
    for (int i = 1; i < argc; ++i)
        line += L" " + std::wstring(argv[i], argv[i] + std::strlen(argv[i]));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started))
        return 0;
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
    return started.dwProcessId;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 5 && std::strcmp(argv[1], WatchSwitch) == 0)
        return Watch(argc - 2, argv + 2);
    if (argc < 4)
        return 0;
    return static_cast<int>(StartWatcher(argc, argv));
}
