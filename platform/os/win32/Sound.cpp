#include "platform/os/Os.h"

#include <windows.h>
#include <mmsystem.h>

namespace os {

bool PlaySoundA(const char* sound, void* module, std::uint32_t flags)
{
    return ::PlaySoundA(sound, static_cast<HMODULE>(module), flags) != FALSE;
}

} // namespace os
