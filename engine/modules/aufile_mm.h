#pragma once

/*
 * aufile_mm: the WAV file source paced like a periodic timer: a thread of
 * its own ticks once per packet time, at its deadline on the monotonic
 * clock (engine/modules/pacer.h), one frame per tick. Loading, resampling
 * and the end-of-file report are aufile's. Releasing the state stops the
 * thread and joins it, so no frame is delivered after the release.
 */

#include "engine/modules/vorn_module.h"

/* init registers the source "aufile_mm"; close releases it. */
extern const struct vorn_mod_export exports_aufile_mm;
