#pragma once

// Sounds that scripts make outside the telephone's audio path.
// A tone of `freq` Hz for `ms` milliseconds; returns when it has ended,
// also when no playback device could be opened.
void ScriptSound_Beep(unsigned freq, unsigned ms);
