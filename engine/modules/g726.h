#pragma once

/*
 * G.726 at 32000 bit/s on spandsp, 8000 Hz mono, two samples per byte.
 *
 * "G726-32" packs code words in the order of RFC 3551: the first code word
 * of each byte in its low four bits, which is what every other G726-32
 * endpoint sends. "AAL2-G726-32" (RFC 3551's name for the ITU I.366.2
 * order) puts the first code word in the upper four bits, for peers that
 * ask for that order by name. Both have dynamic payload types.
 */

#include "engine/modules/vorn_module.h"

/* init registers G726-32, then AAL2-G726-32; close unregisters both. */
extern const struct vorn_mod_export exports_g726_32;
