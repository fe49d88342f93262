#pragma once

/*
 * softvol: software volume of every call, on the sending side (microphone)
 * and the receiving side (loudspeaker), with a peak meter and an automatic
 * gain control on the receiving side.
 *
 * The volumes come from conf_config()->softvol (128 is unity: a sample is
 * multiplied by the value and divided by 128, truncating toward zero, then
 * limited to 16 bits) and the AGC settings from conf_config()->agc_rx; both
 * are read at every block, so a changed volume applies to running audio.
 *
 * Encode runs on the audio source's thread, decode on the engine thread.
 */

#include <cstddef>
#include <cstdint>

#include "engine/modules/vorn_module.h"

/* init registers the filter "softvol", close unregisters it. */
extern const struct vorn_mod_export exports_softvol;

enum {
	SOFTVOL_AGC_RING = 300, /* blocks whose peaks the AGC looks at */
	SOFTVOL_AGC_START = 75, /* blocks seen before the AGC acts */
};

/* Peak absolute value (0..32768) of the last complete meter window of
 * received audio, one window being a tenth of a second. 0 after the
 * encoder side of a new stream is set up; keeps the last value after a
 * call. Any thread. */
int softvol_get_rx_level(void);

/* The scaling of one sample by a volume (128 = unity), as both sides do it. */
int16_t softvol_scale(int16_t s, uint32_t vol);
