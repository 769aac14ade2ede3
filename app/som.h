// The click sound and its switch.
#pragma once

extern bool SoundEnabled;

void SetSoundEnabled(bool value);
// Plays the disc's click, unless the sound is switched off.
void PlayClickSound();
