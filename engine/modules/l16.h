#pragma once

/*
 * L16: uncompressed 16-bit samples in network byte order, at 48000, 44100,
 * 32000, 16000 and 8000 Hz, stereo and mono (ten records). 44100 Hz stereo
 * and mono have the static payload types 10 and 11, the others are
 * dynamic. Stateless.
 */

#include "engine/modules/vorn_module.h"

/* init registers the five rates with 2 channels, then with 1; close
 * unregisters all ten. */
extern const struct vorn_mod_export exports_l16;
