/*
 * Runs capture and playback on the wave devices without a thread of its own. An alloc function
 * builds the state and opens the device, which queues the first buffers; after that src_cb and
 * play_cb keep the ring moving, each returned buffer leading to the next one queued at pos. The
 * atomics carry the handshake between those notifications and a release: a destructor first clears
 * ready so nothing more is queued, waits for the device, then frees the buffers before closing it.
 * Capture and playback share the registration pointers and the logging flag.
 */
#include "engine/modules/winwave.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>

#include "engine/modules/sound_log.h"
#include "engine/modules/winwave_dev.h"
#include "engine/print.h"

namespace {

/* How long a release waits for the device before it goes on. */
constexpr unsigned release_wait_ms = 2000;

// Capture state, handed out as an ausrc_st by a plain cast. mem_deref on it runs src_destructor,
// which stops the device and gives up the reference held in as.
struct winwave_src {
	const struct ausrc *as;
	struct winwave_buf bufs[winwave_nbufs];
	int pos;
	struct wave_dev *dev;
	std::atomic<bool> ready;
	// True while src_cb works on a filled buffer; the release waits for it to drop.
	std::atomic<bool> busy;
	std::atomic<ausrc_read_h *> rh;
	void *arg;
};

struct winwave_play {
	const struct auplay *ap;
	struct winwave_buf bufs[winwave_nbufs];
	int pos;
	struct wave_dev *dev;
	std::atomic<bool> ready;
	// Set by WAVE_CLOSE; the release waits for it because that notification still writes into this
	// state.
	std::atomic<bool> closed;
	std::atomic<int> inuse; /* buffers held by the device */
	std::atomic<auplay_write_h *> wh;
	void *arg;
	std::mutex write_lock; /* the open's writes and the device's */
};

struct ausrc *ausrc_reg;
struct auplay *auplay_reg;
bool devices_logged; /* since the module loaded */

/* Queues the entry at the write position; the position moves on only when
 * the device took it. */
int add_wave_in(struct winwave_src *st, struct wave_dev *dev)
{
	struct winwave_buf *b = &st->bufs[st->pos];
	int err;

	// The device still owns this entry, and resetting its header would wipe the flags the device
	// relies on.
	if (b->hdr.flags & WAVE_HDR_INQUEUE) {
		err = EBUSY;
	}
	else {
		winwave_hdr_reset(b);
		err = wave_prepare(dev, &b->hdr);
		if (!err)
			err = wave_queue(dev, &b->hdr);
	}
	if (err) {
		eng_printf("add_wave_in: waveInAddBuffer fail: %08x\n", err);
		return ENOMEM;
	}
	st->pos = (st->pos + 1) % winwave_nbufs;
	return 0;
}

void src_cb(struct wave_dev *dev, enum wave_msg msg, struct wave_hdr *hdr,
	    void *arg)
{
	auto *st = static_cast<struct winwave_src *>(arg);
	ausrc_read_h *rh = st->rh;

	// Once the release has cleared rh, every message is dropped, so buffers handed back by
	// wave_reset are not queued again.
	if (!rh)
		return;

	switch (msg) {
	case WAVE_OPEN:
		st->ready = true;
		break;
	case WAVE_CLOSE:
		st->ready = false;
		break;
	case WAVE_DATA:
		// Raised before ready is tested, while the release clears ready before it tests busy.
		// Whichever comes first, either this call sees ready off or the release sees busy on.
		st->busy = true;
		if (st->ready) {
			wave_unprepare(dev, hdr);
			rh(hdr->data, hdr->recorded, st->arg);
			// Queues the entry at pos, not hdr, and so counts on buffers coming back in the order
			// they were queued: after the four initial ones pos has wrapped to 0, the entry that
			// returns first.
			add_wave_in(st, dev);
		}
		st->busy = false;
		break;
	}
}

void src_destructor(void *arg)
{
	auto *st = static_cast<struct winwave_src *>(arg);

	st->ready = false;
	if (!winwave_wait([st] { return !st->busy; }, 10, release_wait_ms))
		eng_printf("winwave: capture still busy after %u ms, "
			   "closing\n",
			   release_wait_ms);
	st->rh = nullptr;
	if (st->dev) {
		wave_stop(st->dev);
		wave_reset(st->dev);
	}
	// Must come before wave_close, as unpreparing the headers needs the open device.
	winwave_bufs_free(st->bufs, st->dev);
	if (st->dev)
		wave_close(st->dev);
	mem_deref(const_cast<struct ausrc *>(st->as));
	st->~winwave_src();
}

int src_open(struct winwave_src *st, int id, const struct audev_prm *prm)
{
	const struct wave_format fmt = winwave_format(prm);
	int err;

	st->pos = 0;
	st->dev = nullptr;
	// Cleared before wave_open, since the WAVE_OPEN notification sets it and must not be
	// overwritten.
	st->ready = false;
	st->busy = false;

	// Two bytes per 16-bit sample: a frame size of 160 gives buffers of 320 bytes.
	err = winwave_bufs_alloc(st->bufs, (size_t)prm->frame_size * 2);
	if (err)
		return err;

	err = wave_open(&st->dev, WAVE_IN, id, &fmt, src_cb, st);
	if (err) {
		st->dev = nullptr;
		eng_printf("waveInOpen: failed %d\n", err);
		return EINVAL;
	}

	for (int i = 0; i < winwave_nbufs; i++)
		err |= add_wave_in(st, st->dev);
	// Capture starts only when all four buffers were queued.
	if (!err)
		err = wave_start(st->dev);
	return err;
}

/* The device walk runs when a device is first opened, not when the
 * module loads: it would delay the engine's start. */
void log_devices_once(void)
{
	// Shared by both directions, so whichever opens first logs; module_init clears it for the next
	// load.
	if (devices_logged)
		return;
	devices_logged = true;
	sound_log_install();
	eng_printf("winwave: output devices: %d, input devices: %d\n",
		   (int)wave_count(WAVE_OUT), (int)wave_count(WAVE_IN));
}

int src_alloc(struct ausrc_st **stp, const struct ausrc *as, void *,
	      struct audev_prm *prm, const char *device, ausrc_read_h *rh,
	      ausrc_error_h *, void *arg)
{
	int err;

	if (!stp || !as || !audev_prm_usable(prm))
		return EINVAL;
	log_devices_once();

	// Written into the caller's parameters, which tells the caller the sample format in use.
	prm->fmt = AUFMT_S16LE;

	auto *st = static_cast<struct winwave_src *>(
		mem_zalloc(sizeof(struct winwave_src), src_destructor));
	if (!st)
		return ENOMEM;
	// mem_zalloc only gives raw memory, so the atomics are constructed here, before any path that
	// can run src_destructor.
	new (st) winwave_src();

	// The state's own reference keeps the source record alive even if module_close runs first.
	st->as = static_cast<const struct ausrc *>(
		mem_ref(const_cast<struct ausrc *>(as)));
	st->rh = rh;
	st->arg = arg;

	// On failure mem_deref runs src_destructor, which copes with a null dev and missing buffers;
	// *stp is written on success alone.
	err = src_open(st, winwave_device_find(WAVE_IN, device), prm);
	if (err)
		mem_deref(st);
	else
		*stp = reinterpret_cast<struct ausrc_st *>(st);
	return err;
}

/* Fills and queues the entry at the write position; nothing while the
 * device is not ready or still holds that buffer. */
int dsp_write(struct winwave_play *st, struct wave_dev *dev)
{
	// play_open's first writes can overlap with play_cb refilling a returned buffer; without the
	// lock both could take the same pos.
	std::lock_guard<std::mutex> g(st->write_lock);
	struct winwave_buf *b = &st->bufs[st->pos];
	auplay_write_h *wh = st->wh;
	int err;

	if (!st->ready || (b->hdr.flags & WAVE_HDR_PREPARED))
		return EINVAL;

	winwave_hdr_reset(b);
	/* Without a handler the buffer plays silence, not what it held. */
	if (wh)
		wh(b->hdr.data, b->hdr.length, st->arg);
	else
		memset(b->hdr.data, 0, b->hdr.length);
	err = wave_prepare(dev, &b->hdr);
	// Moves on even when preparing or queueing fails, unlike add_wave_in, so the next call tries
	// the following entry.
	st->pos = (st->pos + 1) % winwave_nbufs;
	if (!err)
		err = wave_queue(dev, &b->hdr);
	if (err) {
		eng_printf("dsp_write: waveOutWrite: failed: %08x\n", err);
		/* The slot must be usable again on the next pass. */
		wave_unprepare(dev, &b->hdr);
		return err;
	}
	st->inuse++;
	return 0;
}

void play_cb(struct wave_dev *dev, enum wave_msg msg, struct wave_hdr *hdr,
	     void *arg)
{
	auto *st = static_cast<struct winwave_play *>(arg);

	switch (msg) {
	case WAVE_OPEN:
		st->ready = true;
		break;
	case WAVE_CLOSE:
		st->ready = false;
		st->closed = true;
		break;
	case WAVE_DATA:
		// Unpreparing comes first, because dsp_write refuses an entry whose prepared flag is still
		// set.
		wave_unprepare(dev, hdr);
		st->inuse--;
		dsp_write(st, dev);
		break;
	}
}

void play_destructor(void *arg)
{
	auto *st = static_cast<struct winwave_play *>(arg);

	st->wh = nullptr;
	// dsp_write now refuses, so returned buffers stay out of the device and inuse can run down to
	// 0, which the wait below needs.
	st->ready = false;
	if (st->dev) {
		if (!winwave_wait([st] { return st->inuse <= 0; }, 50,
				  release_wait_ms))
			eng_printf("winwave: %d playback buffers not returned "
				   "after %u ms, resetting\n",
				   st->inuse.load(), release_wait_ms);
		wave_reset(st->dev);
	}
	winwave_bufs_free(st->bufs, st->dev);
	if (st->dev) {
		wave_close(st->dev);
		if (!winwave_wait([st] { return st->closed.load(); }, 10,
				  1000))
			eng_printf("winwave: playback device did not close\n");
	}
	mem_deref(const_cast<struct auplay *>(st->ap));
	st->~winwave_play();
}

/* Short frames get longer device buffers, so the device is not fed in
 * slices of a few milliseconds. */
size_t play_buffer_samples(const struct audev_prm *prm)
{
	// frame_size must not be 0. At 8000 Hz, a frame of 160 gives 50 per second and stays 160; 80
	// gives 100 and doubles to 160; 40 gives 200 and becomes 160 as well.
	const uint32_t per_sec = prm->srate / prm->frame_size;

	if (per_sec >= 200)
		return (size_t)prm->frame_size * 4;
	if (per_sec >= 100)
		return (size_t)prm->frame_size * 2;
	return prm->frame_size;
}

int play_open(struct winwave_play *st, int id, const struct audev_prm *prm)
{
	const struct wave_format fmt = winwave_format(prm);
	int err;

	st->pos = 0;
	st->dev = nullptr;
	st->ready = false;
	st->closed = false;

	err = winwave_bufs_alloc(st->bufs, play_buffer_samples(prm) * 2);
	if (err)
		return err;

	err = wave_open(&st->dev, WAVE_OUT, id, &fmt, play_cb, st);
	if (err) {
		// A null dev tells play_destructor there is nothing to reset or close.
		st->dev = nullptr;
		eng_printf("waveOutOpen: failed %d\n", err);
		return EINVAL;
	}

	// Primes the ring; from here on play_cb refills each buffer the device returns. dsp_write
	// queues nothing until WAVE_OPEN has set ready.
	for (int i = 0; i < winwave_nbufs; i++)
		dsp_write(st, st->dev);
	return 0;
}

int play_alloc(struct auplay_st **stp, const struct auplay *ap,
	       struct audev_prm *prm, const char *device, auplay_write_h *wh,
	       void *arg)
{
	int err;

	if (!stp || !ap || !audev_prm_usable(prm))
		return EINVAL;
	log_devices_once();

	prm->fmt = AUFMT_S16LE;

	auto *st = static_cast<struct winwave_play *>(
		mem_zalloc(sizeof(struct winwave_play), play_destructor));
	if (!st)
		return ENOMEM;
	new (st) winwave_play();

	st->ap = static_cast<const struct auplay *>(
		mem_ref(const_cast<struct auplay *>(ap)));
	st->wh = wh;
	st->arg = arg;

	err = play_open(st, winwave_device_find(WAVE_OUT, device), prm);
	if (err)
		mem_deref(st);
	else
		*stp = reinterpret_cast<struct auplay_st *>(st);
	return err;
}

int module_init(void)
{
	int err;

	devices_logged = false;
	err = ausrc_register(&ausrc_reg, "winwave", src_alloc);
	// Tried even if the source failed to register; the result is 0 only when both succeeded.
	err |= auplay_register(&auplay_reg, "winwave", play_alloc);
	return err;
}

int module_close(void)
{
	// mem_deref returns null, which also clears the pointer.
	ausrc_reg = static_cast<struct ausrc *>(mem_deref(ausrc_reg));
	auplay_reg = static_cast<struct auplay *>(mem_deref(auplay_reg));
	return 0;
}

}

/* Exposed for tests of the buffer sizes. */
size_t winwave_play_buffer_samples(const struct audev_prm *prm)
{
	return play_buffer_samples(prm);
}

const struct vorn_mod_export exports_winwave = {
	VORN_MODULE_ABI_VERSION, "winwave", "sound", module_init, module_close,
};
