#pragma once

/*
 * What the two wave-device modules (winwave, winwave2) share: choosing the
 * device by its name, the wave format of the stream, and the four buffer
 * entries of a device.
 */

#include <cstddef>

#include "engine/ua/audev.h"
#include "platform/WaveDevices.h"

extern "C" {
#include <re.h>
}

constexpr int winwave_nbufs = 4;

/* A buffer header and the buffer object its bytes live in. */
struct winwave_buf {
	struct wave_hdr hdr;
	struct mbuf *mb;
};

/* The first device of the direction whose name equals name exactly (case
 * counts), else WAVE_MAPPER (an empty or NULL name too). Devices whose
 * name cannot be read are skipped. */
int winwave_device_find(enum wave_dir dir, const char *name);

struct wave_format winwave_format(const struct audev_prm *prm);

/* Clears the four headers and gives each a buffer of sz bytes; ENOMEM as
 * soon as one cannot be allocated. */
int winwave_bufs_alloc(struct winwave_buf *bufs, size_t sz);
/* Unprepares the headers (dev may be NULL) and releases the buffers. */
void winwave_bufs_free(struct winwave_buf *bufs, struct wave_dev *dev);
/* Points the header at its buffer for a new pass (length: the whole
 * buffer; recorded and flags cleared). */
void winwave_hdr_reset(struct winwave_buf *b);

/* Sleeps in steps of step_ms until done() or max_ms have passed; whether
 * done() came true. For releases, which must not hang on a stalled
 * device. */
template <typename F>
bool winwave_wait(F done, unsigned step_ms, unsigned max_ms);

uint64_t winwave_sleep_ms(unsigned ms);

template <typename F>
bool winwave_wait(F done, unsigned step_ms, unsigned max_ms)
{
	for (unsigned waited = 0; !done(); waited += step_ms) {
		if (waited >= max_ms)
			return false;
		winwave_sleep_ms(step_ms);
	}
	return true;
}
