#pragma once

/*
 * nullaudio: a silent audio source (delivers zeroed frames) and a player
 * that discards what it gets, paced by a clock thread that wakes once per
 * packet time, at its deadline on the monotonic clock
 * (engine/modules/nullaudio_clock.h); a clock that woke late delivers the
 * frames it owes at once, up to four. The source and the player of one
 * call (the same handler argument and packet time) share one clock thread.
 * Releasing a state stops its frames at once; the last state of a clock
 * stops and joins its thread, which takes up to one packet time.
 */

#include "engine/modules/vorn_module.h"

/* init registers source and player "nullaudio"; close releases both. */
extern const struct vorn_mod_export exports_nullaudio;
