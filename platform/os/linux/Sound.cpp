// Sounds through the desktop's event-sound service (libcanberra).
#include "platform/os/Os.h"

#include <canberra.h>

namespace os {

namespace {

constexpr std::uint32_t ClickId = 1;

ca_context* Context()
{
    static ca_context* context = [] {
        ca_context* c = nullptr;
        if (ca_context_create(&c) != CA_SUCCESS)
            return static_cast<ca_context*>(nullptr);
        ca_context_change_props(c, CA_PROP_APPLICATION_NAME, "anais", nullptr);
        return c;
    }();
    return context;
}

bool StillPlaying(ca_context* c)
{
    int playing = 0;
    return ca_context_playing(c, ClickId, &playing) == CA_SUCCESS && playing != 0;
}

} // namespace

// Always asynchronous here: the service plays in the background.
bool PlaySoundA(const char* sound, void*, std::uint32_t flags)
{
    ca_context* c = Context();
    if (c == nullptr || sound == nullptr)
        return false;
    if ((flags & SND_NOSTOP) != 0 && StillPlaying(c))
        return false;
    const char* property = (flags & SND_FILENAME) != 0 ? CA_PROP_MEDIA_FILENAME : CA_PROP_EVENT_ID;
    if (ca_context_play(c, ClickId, property, sound, CA_PROP_CANBERRA_CACHE_CONTROL, "never", nullptr) ==
        CA_SUCCESS)
        return true;
    // The file could not be played: the desktop's default sound instead.
    return ca_context_play(c, ClickId, CA_PROP_EVENT_ID, "bell", nullptr) == CA_SUCCESS;
}

} // namespace os
