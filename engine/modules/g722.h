#pragma once

/*
 * G.722 (payload type 9) at 64000 bit/s on spandsp. The record carries the
 * RTP clock rate 8000 that RFC 3551 fixes for G.722, while the codec
 * samples at 16000 Hz: the audio stream counts a "G722" codec as 16 kHz.
 * One byte carries two samples.
 */

#include "engine/modules/vorn_module.h"

/* init registers G722/8000/1; close unregisters it. */
extern const struct vorn_mod_export exports_g722;
