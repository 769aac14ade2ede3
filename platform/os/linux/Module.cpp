/*
 * Finds the running program's own path by reading the /proc/self/exe link.
 */
#include "platform/os/Os.h"

#include <limits.h>
#include <unistd.h>

namespace os {

std::string GetModuleFileName()
{
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path);
    // readlink cuts silently, so a filled buffer counts as failure.
    return n > 0 && static_cast<std::size_t>(n) < sizeof path ? std::string(path, static_cast<std::size_t>(n))
                                                            : std::string();
}

} // namespace os
