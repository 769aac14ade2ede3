#include "app/som.h"

#include "platform/os/Os.h"

#include <string>

bool SoundEnabled = false;

void SetSoundEnabled(bool value)
{
    SoundEnabled = value;
}

void PlayClickSound()
{
    if (!SoundEnabled)
        return;
    // Relative to the current directory, as the disc is started from its own folder.
    const std::string sound = std::string(".") + os::PathDelim + "sons" + os::PathDelim + "Fx0003.wav";
    os::PlaySoundA(sound.c_str(), nullptr, os::SND_FILENAME | os::SND_NOSTOP | os::SND_ASYNC);
}
