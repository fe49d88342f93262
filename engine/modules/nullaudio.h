#pragma once

/*
 * nullaudio: a silent audio source (delivers zeroed frames) and a player
 * that discards what it gets, both paced on a thread of their own that
 * wakes once per packet time, at its deadline on the monotonic clock
 * (engine/modules/pacer.h); a thread that woke late delivers the frames it
 * owes at once, up to four. Releasing a state stops and joins its thread,
 * which takes up to one packet time.
 */

#include "engine/modules/vorn_module.h"

/* init registers source and player "nullaudio"; close releases both. */
extern const struct vorn_mod_export exports_nullaudio;
