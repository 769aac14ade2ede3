#include "app/som.h"

#include "app/configs.h"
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
    // From the program's own folder, not the current directory: a menu started from
    // another folder would otherwise play the desktop's default sound.
    const std::string sound = AppFolder + "sons" + os::PathDelim + "Fx0003.wav";
    os::PlaySoundA(sound.c_str(), nullptr, os::SND_FILENAME | os::SND_NOSTOP | os::SND_ASYNC);
}
