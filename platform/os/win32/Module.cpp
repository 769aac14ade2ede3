#include "platform/os/Os.h"

#include <windows.h>

// windows.h maps the name onto its ANSI or wide variant; ours is the plain one.
#undef GetModuleFileName

namespace os {

std::string GetModuleFileName()
{
    std::string path(MAX_PATH, '\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return {};
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        // Cut short: the path is longer than the buffer.
        path.resize(path.size() * 2);
    }
}

} // namespace os
