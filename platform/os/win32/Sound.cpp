/*
 * Plays a sound through the wide Windows call, passing the flags unchanged and reporting its
 * success.
 */
#include "platform/os/Os.h"

#include "platform/os/win32/Utf16.h"

#include <windows.h>
#include <mmsystem.h>

namespace os {

bool PlaySoundA(const char* sound, void* module, std::uint32_t flags)
{
    return ::PlaySoundW(Utf16Arg(sound).c_str(), static_cast<HMODULE>(module), flags) != FALSE;
}

} // namespace os
