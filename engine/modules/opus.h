#pragma once

/*
 * Opus on libopus: one record "opus" with a dynamic payload type, 48000 Hz
 * (or the configured rate), stereo unless stereo or sprop-stereo is
 * switched off. The encoder follows the peer's format parameters
 * (maxplaybackrate, maxaveragebitrate, stereo, cbr, useinbandfec, usedtx)
 * and never sends above its own configured bit rate.
 *
 * With mirroring on, an SDP answer repeats the peer's format parameters
 * as they came (the last ones an encoder update saw); offers carry this
 * side's own.
 */

#include "engine/modules/vorn_module.h"

/* init sets the record up from conf_config()->opus and registers it: it
 * logs and fails with EINVAL on a sample rate other than 8000, 12000,
 * 16000, 24000 and 48000 or an unknown application, and then registers
 * nothing. Every init starts again from the record's defaults. close
 * unregisters it. */
extern const struct vorn_mod_export exports_opus;
