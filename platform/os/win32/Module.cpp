#include "platform/os/Os.h"

#include "platform/os/win32/Utf16.h"

#include <windows.h>

// windows.h maps the name onto its ANSI or wide variant; ours is the plain one.
#undef GetModuleFileName

namespace os {

std::string GetModuleFileName()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return {};
        if (n < path.size()) {
            path.resize(n);
            return Utf8(path);
        }
        // Cut short: the path is longer than the buffer.
        path.resize(path.size() * 2);
    }
}

} // namespace os
