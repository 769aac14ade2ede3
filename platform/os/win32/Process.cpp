#include "platform/os/Process.h"

#include "platform/os/win32/Utf16.h"

#include <windows.h>

namespace os {

// WinExec's work through CreateProcessW: the same command line and the show state for
// the program's first window. Its result as WinExec gives it: 33 for a started program,
// else the error code when it is below 32 and 11 (bad format) when not. Unlike
// WinExec, it does not wait for the program to take input.
unsigned WinExec(const std::string& cmdLine, int uCmdShow)
{
    std::wstring line = Utf16(cmdLine); // CreateProcessW may write into it
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(uCmdShow);
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        const DWORD error = ::GetLastError();
        return error < 32 ? error : ERROR_BAD_FORMAT;
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return 33;
}

bool CanStart(const std::string& path)
{
    const DWORD attr = ::GetFileAttributesW(Utf16(path).c_str());
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

} // namespace os
