#pragma once
/*
 * The sound libraries' own messages (ALSA's error printer, JACK's error and
 * information printers, which PortAudio's JACK host wakes) go to the
 * process log instead of standard error. Installed once per process, by the
 * first module that uses a sound library; JACK's printers only when that
 * library is loaded.
 */

void sound_log_install(void);
