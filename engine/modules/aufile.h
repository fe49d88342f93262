#pragma once

/*
 * aufile: a WAV file played as if it were a microphone. The file is loaded
 * whole at allocation (the device name is its path); a thread of its own
 * wakes once per packet time, at its deadline on the monotonic clock
 * (engine/modules/pacer.h), and hands out one frame, or up to four when it
 * woke late, resampled with speexdsp when the file's rate differs. When the
 * file is used up the error handler hears once, on the engine thread,
 * (0, "end of file"); silence follows until the source is released.
 * An allocation whose thread cannot start fails with the error. Releasing
 * the state stops and joins the thread.
 */

#include "engine/modules/vorn_module.h"

/* init registers the source "aufile"; close releases it. */
extern const struct vorn_mod_export exports_aufile;
