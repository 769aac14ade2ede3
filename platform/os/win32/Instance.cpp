// The claim is a named section of the session's local namespace, which Windows drops
// when the last handle to it closes, that is when the process ends; it holds the
// claimant's process id, which finds its windows.
#include "platform/os/Instance.h"
#include "platform/os/win32/Utf16.h"

#include <windows.h>

#include <string>
#include <vector>

namespace os {

namespace {

struct Search {
    DWORD pid;
    std::vector<HWND> windows;
};

BOOL CALLBACK CollectWindow(HWND w, LPARAM data)
{
    auto* search = reinterpret_cast<Search*>(data);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(w, &pid);
    if (pid == search->pid && ::IsWindowVisible(w))
        search->windows.push_back(w);
    return TRUE;
}

// Windows are listed from the top down; they are raised from the bottom up, so that
// they keep their order.
void BringToFront(DWORD pid)
{
    Search search{pid, {}};
    ::EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&search));
    for (auto w = search.windows.rbegin(); w != search.windows.rend(); ++w) {
        if (::IsIconic(*w))
            ::ShowWindow(*w, SW_RESTORE);
        ::SetForegroundWindow(*w);
    }
}

} // namespace

bool ClaimInstance(const char* name)
{
    HANDLE section = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(DWORD),
                                          Utf16(std::string("Local\\") + name).c_str());
    if (section == nullptr)
        return true;
    const bool first = ::GetLastError() != ERROR_ALREADY_EXISTS;
    auto* pid = static_cast<volatile DWORD*>(::MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, sizeof(DWORD)));
    if (first) {
        // Held open until the process ends.
        if (pid != nullptr)
            *pid = ::GetCurrentProcessId();
        return true;
    }
    if (pid != nullptr) {
        BringToFront(*pid);
        ::UnmapViewOfFile(const_cast<DWORD*>(pid));
    }
    ::CloseHandle(section);
    return false;
}

} // namespace os
