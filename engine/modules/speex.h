#pragma once

/*
 * Speex on libspeex: narrowband (8000 Hz), wideband (16000 Hz) and
 * ultra-wideband (32000 Hz), each stereo (mono coding with in-band stereo
 * information) and mono; dynamic payload types. Encoding: quality 3,
 * complexity 2, no VBR, no VAD; decoding without the perceptual
 * enhancer. One packet carries every 20 ms frame of one packet time; the
 * encoder only accepts a packet time of 20 ms.
 */

#include "engine/modules/vorn_module.h"

/* init writes the offered format parameters and registers the six
 * records (32000, 16000 and 8000 Hz with 2 channels, then with 1); close
 * unregisters them. */
extern const struct vorn_mod_export exports_speex;
