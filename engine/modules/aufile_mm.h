#pragma once

/*
 * aufile_mm: the WAV file source paced by a periodic timer (a timerfd on
 * the monotonic clock with the packet time as period, served by a thread
 * of its own): one frame per tick. Loading, resampling and the
 * end-of-file report are aufile's. Releasing the state stops the timer
 * and joins its thread, so no frame is delivered after the release.
 */

#include "engine/modules/vorn_module.h"

/* init registers the source "aufile_mm"; close releases it. */
extern const struct vorn_mod_export exports_aufile_mm;
