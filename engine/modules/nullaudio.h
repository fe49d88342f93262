#pragma once

/*
 * nullaudio: a silent audio source (delivers zeroed frames) and a player
 * that discards what it gets, both paced by the monotonic clock on a
 * thread of their own: one frame per packet time, checked every 4 ms, so
 * a thread that fell behind catches up one frame per wake-up. Releasing a
 * state stops and joins its thread.
 */

#include "engine/modules/vorn_module.h"

/* init registers source and player "nullaudio"; close releases both. */
extern const struct vorn_mod_export exports_nullaudio;
