#pragma once

#include <functional>
#include <string>

// Sounds that scripts make outside the telephone's audio path, on the
// default playback device.

// A tone of `freq` Hz for `ms` milliseconds; returns after the tone's
// length, also when no playback device could be opened. `stop` (may be
// empty) is asked every few milliseconds while the tone lasts: true ends
// the tone there.
void ScriptSound_Beep(unsigned freq, unsigned ms, const std::function<bool()>& stop = {});

// Windows PlaySound flags scripts pass.
enum : unsigned
{
    SCRIPT_SND_ASYNC = 0x1,
    SCRIPT_SND_MEMORY = 0x4,
    SCRIPT_SND_LOOP = 0x8,
    SCRIPT_SND_PURGE = 0x40,
    SCRIPT_SND_ALIAS = 0x10000,
    SCRIPT_SND_FILENAME = 0x20000,
    SCRIPT_SND_RESOURCE = 0x40004,
};

// Plays a 16-bit PCM WAV file; every call first stops the sound a former
// asynchronous call left playing. Null `file` or SCRIPT_SND_PURGE: only
// stops, 1. SCRIPT_SND_ASYNC returns once the sound started (SCRIPT_SND_LOOP
// repeats it until the next call), else the call returns at its end.
// Aliases, resources and memory images are not available: 0. A file that
// cannot be read or played: 0.
int ScriptSound_PlaySound(const char* file, unsigned flags);

// The ALSA device both play on ("default" unless changed; tests).
void ScriptSound_SetDevice(const std::string& device);
