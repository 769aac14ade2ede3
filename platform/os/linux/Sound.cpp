// Sounds through the desktop's event-sound service (libcanberra, looked for at the first
// sound so that the program starts without it); without it, the display's beep.
#include "platform/os/Os.h"
#include "platform/os/posix/DynamicLibrary.h"

#include <X11/Xlib.h>
#include <canberra.h>

namespace os {

namespace {

constexpr std::uint32_t ClickId = 1;

// The libcanberra functions used, from its header's declarations.
struct Canberra {
    decltype(&ca_context_create) create;
    decltype(&ca_context_change_props) change_props;
    decltype(&ca_context_play) play;
    decltype(&ca_context_playing) playing;
};

const Canberra* Library()
{
    static const Canberra* library = []() -> const Canberra* {
        static Canberra c;
        void* handle = dlopen("libcanberra.so.0", RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return nullptr;
        if (os::Resolve(handle, "ca_context_create", c.create) &&
            os::Resolve(handle, "ca_context_change_props", c.change_props) &&
            os::Resolve(handle, "ca_context_play", c.play) && os::Resolve(handle, "ca_context_playing", c.playing))
            return &c;
        return nullptr;
    }();
    return library;
}

ca_context* Context(const Canberra& ca)
{
    static ca_context* context = [&ca] {
        ca_context* c = nullptr;
        if (ca.create(&c) != CA_SUCCESS)
            return static_cast<ca_context*>(nullptr);
        ca.change_props(c, CA_PROP_APPLICATION_NAME, "anais", nullptr);
        return c;
    }();
    return context;
}

bool StillPlaying(const Canberra& ca, ca_context* c)
{
    int playing = 0;
    return ca.playing(c, ClickId, &playing) == CA_SUCCESS && playing != 0;
}

// The display's own bell, on a connection kept for the purpose.
bool Beep()
{
    static Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    XBell(display, 0);
    XFlush(display);
    return true;
}

} // namespace

// Always asynchronous here: the service plays in the background.
bool PlaySoundA(const char* sound, void*, std::uint32_t flags)
{
    if (sound == nullptr)
        return false;
    const Canberra* ca = Library();
    if (ca == nullptr)
        return Beep();
    ca_context* c = Context(*ca);
    if (c == nullptr)
        return false;
    if ((flags & SND_NOSTOP) != 0 && StillPlaying(*ca, c))
        return false;
    const char* property = (flags & SND_FILENAME) != 0 ? CA_PROP_MEDIA_FILENAME : CA_PROP_EVENT_ID;
    if (ca->play(c, ClickId, property, sound, CA_PROP_CANBERRA_CACHE_CONTROL, "never", nullptr) == CA_SUCCESS)
        return true;
    // The file could not be played: the desktop's default sound instead.
    return ca->play(c, ClickId, CA_PROP_EVENT_ID, "bell", nullptr) == CA_SUCCESS;
}

} // namespace os
