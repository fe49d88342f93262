/*
 * Holds the device lookup, buffer ring and sleep the wave modules build on. Buffers are allocated
 * once, reset before each pass and freed while the device is still open.
 */
#include "engine/modules/winwave_dev.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

int winwave_device_find(enum wave_dir dir, const char *name)
{
	if (!name || !name[0])
		return WAVE_MAPPER;

	const unsigned n = wave_count(dir);
	for (unsigned i = 0; i < n; i++) {
		std::string dev;

		if (wave_name(dir, i, &dev))
			continue;
		if (dev == name)
			return (int)i;
	}
	return WAVE_MAPPER;
}

struct wave_format winwave_format(const struct audev_prm *prm)
{
	struct wave_format fmt;

	fmt.channels = prm->ch;
	fmt.rate = prm->srate;
	return fmt;
}

// On failure the earlier buffers stay for winwave_bufs_free, and later entries are untouched, so
// the caller must pass a zeroed array.
int winwave_bufs_alloc(struct winwave_buf *bufs, size_t sz)
{
	for (int i = 0; i < winwave_nbufs; i++) {
		memset(&bufs[i].hdr, 0, sizeof(bufs[i].hdr));
		bufs[i].mb = mbuf_alloc(sz);
		if (!bufs[i].mb)
			return ENOMEM;
		/* A buffer's full size is what the device fills or plays. */
		bufs[i].mb->end = sz;
		memset(bufs[i].mb->buf, 0, sz);
	}
	return 0;
}

void winwave_bufs_free(struct winwave_buf *bufs, struct wave_dev *dev)
{
	for (int i = 0; i < winwave_nbufs; i++) {
		if (dev && (bufs[i].hdr.flags & WAVE_HDR_PREPARED))
			wave_unprepare(dev, &bufs[i].hdr);
		bufs[i].mb = static_cast<struct mbuf *>(mem_deref(bufs[i].mb));
	}
}

// Clears the flags too, so never call it on a header the device still holds.
void winwave_hdr_reset(struct winwave_buf *b)
{
	b->hdr.data = b->mb->buf;
	b->hdr.length = b->mb->end;
	b->hdr.recorded = 0;
	b->hdr.flags = 0;
	b->hdr.user = b->mb;
}

uint64_t winwave_sleep_ms(unsigned ms)
{
	// 2500 ms becomes 2 s and 500000000 ns.
	struct timespec ts = {(time_t)(ms / 1000),
			      (long)(ms % 1000) * 1000000L};

	clock_nanosleep(CLOCK_MONOTONIC, 0, &ts, nullptr);
	return ms;
}
