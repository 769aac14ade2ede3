/*
 * Gives the Windows tick count, milliseconds that wrap to 0 after about 49.7 days.
 */
#include "platform/os/Os.h"

#include <windows.h>

namespace os {

std::uint32_t GetTickCount()
{
    return static_cast<std::uint32_t>(::GetTickCount());
}

} // namespace os
