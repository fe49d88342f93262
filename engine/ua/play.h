#pragma once

/*
 * Tone and file player: plays 16-bit samples (a WAV file from the sound
 * directory, or samples given by the caller) on an audio player module and
 * device of the caller's choice, outside any call's audio: ringback,
 * closing tones, the ring tone and one-shot sounds.
 *
 * A playback lives in a slot owned by its caller (a struct play pointer).
 * A slot holds at most one playback; the playback clears the slot itself
 * when it has finished. The caller stops it early by releasing it:
 *     *slot = (struct play *)mem_deref(*slot);
 * A slot must outlive its playback: release it (or call play_close) before
 * the memory that holds the slot goes away.
 *
 * Repeat: -1 plays without end, 0 and 1 play once, n plays n times; about
 * two seconds of silence lie between two plays.
 *
 * Engine thread only. The player module's thread only runs the write
 * handler, which takes the playback's lock.
 */

#include <cstddef>
#include <cstdint>

struct play;
struct config;

/* The sound directory, prepended unchanged to every file name (the engine
 * passes the profile directory with its separator). At most 511
 * characters: a longer one is refused with ENAMETOOLONG and every
 * play_file fails until a usable one is set. */
int play_set_path(const char *path);
const char *play_get_path(void);

/* Keeps a copy of the configuration's audio group. */
void play_init(const struct config *cfg);

/* Plays the WAV file (sound directory + name, at most 767 characters, else
 * ENOMEM) on module play_mod, device play_dev. EALREADY when the slot holds
 * a playback (that playback goes on untouched). A file that cannot be read
 * prints "Could not load <path>: <error>" and its error is returned; the
 * slot stays empty. */
int play_file(struct play **playp, const char *play_mod, const char *play_dev,
	      const char *filename, int repeat);

/* Plays sampc 16-bit samples (interleaved channels) at srate; the samples
 * are copied. EALREADY as for play_file. */
int play_tone(struct play **playp, const char *play_mod, const char *play_dev,
	      const int16_t *sampv, size_t sampc, uint32_t srate, uint8_t ch,
	      int repeat);

/* Ends every playback (their slots are cleared). */
void play_close(void);
