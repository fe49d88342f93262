#include "engine/modules/winwave2.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <pthread.h>

#include "engine/modules/sound_log.h"
#include "engine/modules/winwave_dev.h"
#include "engine/print.h"

namespace {

/* How long a release waits for the thread before it leaves it behind. */
constexpr unsigned thread_wait_ms = 2000;

/*
 * Everything the thread touches. The release and the thread each own it;
 * the last one to let go frees it, so a thread stuck in a device call
 * beyond the release's wait never finds its state gone.
 *
 * The handler's argument (the audio stream or the player behind it) is not
 * ours: it goes away as soon as the release returns. So the thread calls
 * the handler only under hlock, and the release clears the handler under
 * that lock, which waits for a call in progress to return. Once the
 * release has passed that point the thread never reaches the argument
 * again, whether it then ends in time or is left behind in a device call.
 * The wait for a running handler has no limit: the handlers take only the
 * locks of their own buffers and stream, and no one releases a device
 * while holding one of those.
 */
struct ww2_core {
	enum wave_dir dir;
	const void *rec; /* referenced source or player */
	struct winwave_buf bufs[winwave_nbufs];
	int pos;
	struct wave_dev *dev;
	std::atomic<bool> ready;
	std::atomic<bool> closed;
	std::atomic<int> inuse; /* buffers held by the device */
	std::atomic<ausrc_read_h *> rh;
	std::atomic<auplay_write_h *> wh;
	void *arg;
	std::atomic<bool> run;
	std::atomic<bool> ended;
	std::atomic<int> owners;
	pthread_t thread;
	std::mutex hlock; /* around every handler call */
	/* The thread waits here until the device gives a buffer back (or
	 * opens, or the release ends it); inuse goes down and run off under
	 * qlock, so no such news is missed between a check and the wait. */
	std::mutex qlock;
	std::condition_variable qcv;
};

struct ww2_state {
	struct ww2_core *core;
};

struct ausrc *ausrc_reg;
struct auplay *auplay_reg;
bool devices_logged; /* since the module loaded */

void core_destructor(void *arg)
{
	auto *c = static_cast<struct ww2_core *>(arg);

	c->rh = nullptr;
	c->wh = nullptr;
	if (c->dev) {
		if (c->dir == WAVE_IN)
			wave_stop(c->dev);
		wave_reset(c->dev);
	}
	winwave_bufs_free(c->bufs, c->dev);
	if (c->dev) {
		wave_close(c->dev);
		if (c->dir == WAVE_OUT &&
		    !winwave_wait([c] { return c->closed.load(); }, 10, 1000))
			eng_printf(
				"winwave2: playback device did not close\n");
	}
	mem_deref(const_cast<void *>(c->rec));
	c->~ww2_core();
}

void core_release(struct ww2_core *c)
{
	if (c->owners.fetch_sub(1) == 1)
		mem_deref(c);
}

void dev_cb(struct wave_dev *, enum wave_msg msg, struct wave_hdr *, void *arg)
{
	auto *c = static_cast<struct ww2_core *>(arg);

	switch (msg) {
	case WAVE_OPEN: {
		std::lock_guard<std::mutex> g(c->qlock);
		c->ready = true;
		break;
	}
	case WAVE_CLOSE:
		c->ready = false;
		c->closed = true;
		break;
	case WAVE_DATA: {
		std::lock_guard<std::mutex> g(c->qlock);
		c->inuse--;
		break;
	}
	}
	c->qcv.notify_one();
}

/* Wakes the thread once per buffer the device gives back; true while the
 * thread is to go on. */
bool wait_for_buffer(struct ww2_core *c)
{
	std::unique_lock<std::mutex> g(c->qlock);

	c->qcv.wait(g, [c] {
		return !c->run || (c->ready && c->inuse < winwave_nbufs);
	});
	return c->run;
}

void thread_stop(struct ww2_core *c)
{
	{
		std::lock_guard<std::mutex> g(c->qlock);
		c->run = false;
	}
	c->qcv.notify_all();
}

/* One buffer back to the device: the entry at the write position, whose
 * data the device gave back. */
void pass_one(struct ww2_core *c)
{
	struct winwave_buf *b = &c->bufs[c->pos];
	int err;

	if (b->hdr.flags & WAVE_HDR_INQUEUE)
		return;
	if (b->hdr.flags & WAVE_HDR_PREPARED)
		wave_unprepare(c->dev, &b->hdr);

	if (c->dir == WAVE_IN) {
		/* What the device captured into this buffer on its previous
		 * pass; nothing on the first. */
		const size_t recorded = b->hdr.recorded;

		{
			std::lock_guard<std::mutex> g(c->hlock);
			ausrc_read_h *rh = c->rh;

			if (rh)
				rh(b->mb->buf, recorded, c->arg);
		}
		winwave_hdr_reset(b);
	}
	else {
		winwave_hdr_reset(b);

		std::lock_guard<std::mutex> g(c->hlock);
		auplay_write_h *wh = c->wh;

		if (wh)
			wh(b->hdr.data, b->hdr.length, c->arg);
		else
			memset(b->hdr.data, 0, b->hdr.length);
	}

	err = wave_prepare(c->dev, &b->hdr);
	c->pos = (c->pos + 1) % winwave_nbufs;
	if (!err)
		err = wave_queue(c->dev, &b->hdr);
	if (err) {
		if (c->dir == WAVE_IN)
			eng_printf("winwave: add_wave_in: waveInAddBuffer "
				   "failed: %d\n",
				   err);
		else
			eng_printf("winwave: dsp_write: waveOutWrite: "
				   "failed: %d\n",
				   err);
		return;
	}
	c->inuse++;
}

void *thread_main(void *arg)
{
	auto *c = static_cast<struct ww2_core *>(arg);

	while (wait_for_buffer(c))
		pass_one(c);

	c->ended = true;
	core_release(c);
	return nullptr;
}

void state_destructor(void *arg)
{
	auto *st = static_cast<struct ww2_state *>(arg);
	struct ww2_core *c = st->core;

	if (!c)
		return;

	if (c->dir == WAVE_IN)
		c->ready = false;
	if (c->run) {
		thread_stop(c);
		{
			/* After this the thread does not touch the handler's
			 * argument again: the stream behind it is going away.
			 */
			std::lock_guard<std::mutex> g(c->hlock);
			c->rh = nullptr;
			c->wh = nullptr;
		}
		if (winwave_wait([c] { return c->ended.load(); }, 10,
				 thread_wait_ms)) {
			pthread_join(c->thread, nullptr);
		}
		else {
			/* Left behind; it frees the state when it ends. */
			eng_printf("winwave2: device thread did not end "
				   "within "
				   "%u ms, leaving it\n",
				   thread_wait_ms);
			pthread_detach(c->thread);
			/* The record's count belongs to the engine thread. */
			c->rec = mem_deref(const_cast<void *>(c->rec));
		}
	}
	core_release(c);
}

int core_open(struct ww2_core *c, int id, const struct audev_prm *prm)
{
	const struct wave_format fmt = winwave_format(prm);
	int err;

	err = winwave_bufs_alloc(c->bufs, (size_t)prm->frame_size * 2);
	if (err)
		return err;

	err = wave_open(&c->dev, c->dir, id, &fmt, dev_cb, c);
	if (err) {
		c->dev = nullptr;
		eng_printf(c->dir == WAVE_IN ? "waveInOpen: failed %d\n"
					     : "waveOutOpen: failed %d\n",
			   err);
		return EINVAL;
	}
	if (c->dir == WAVE_IN) {
		err = wave_start(c->dev);
		if (err)
			return err;
	}

	c->run = true;
	c->owners++;
	if (pthread_create(&c->thread, nullptr, thread_main, c)) {
		c->owners--;
		c->run = false;
		return ENOMEM;
	}
	return 0;
}

int state_alloc(struct ww2_state **stp, enum wave_dir dir, const void *rec,
		struct audev_prm *prm, const char *device, ausrc_read_h *rh,
		auplay_write_h *wh, void *arg)
{
	int err;

	prm->fmt = AUFMT_S16LE;

	auto *st = static_cast<struct ww2_state *>(
		mem_zalloc(sizeof(struct ww2_state), state_destructor));
	if (!st)
		return ENOMEM;

	auto *c = static_cast<struct ww2_core *>(
		mem_zalloc(sizeof(struct ww2_core), core_destructor));
	if (!c) {
		mem_deref(st);
		return ENOMEM;
	}
	new (c) ww2_core();
	c->owners = 1;
	st->core = c;

	c->dir = dir;
	c->rec = mem_ref(const_cast<void *>(rec));
	c->rh = rh;
	c->wh = wh;
	c->arg = arg;

	err = core_open(c, winwave_device_find(dir, device), prm);
	if (err)
		mem_deref(st);
	else
		*stp = st;
	return err;
}

/* The device walk runs when a device is first opened, not when the
 * module loads: it would delay the engine's start. */
void log_devices_once(void)
{
	if (devices_logged)
		return;
	devices_logged = true;
	sound_log_install();
	eng_printf("winwave2: output devices: %d, input devices: %d\n",
		   (int)wave_count(WAVE_OUT), (int)wave_count(WAVE_IN));
}

int src_alloc(struct ausrc_st **stp, const struct ausrc *as, void *,
	      struct audev_prm *prm, const char *device, ausrc_read_h *rh,
	      ausrc_error_h *, void *arg)
{
	struct ww2_state *st = nullptr;
	int err;

	if (!stp || !as || !audev_prm_usable(prm))
		return EINVAL;
	log_devices_once();

	err = state_alloc(&st, WAVE_IN, as, prm, device, rh, nullptr, arg);
	if (!err)
		*stp = reinterpret_cast<struct ausrc_st *>(st);
	return err;
}

int play_alloc(struct auplay_st **stp, const struct auplay *ap,
	       struct audev_prm *prm, const char *device, auplay_write_h *wh,
	       void *arg)
{
	struct ww2_state *st = nullptr;
	int err;

	if (!stp || !ap || !audev_prm_usable(prm))
		return EINVAL;
	log_devices_once();

	err = state_alloc(&st, WAVE_OUT, ap, prm, device, nullptr, wh, arg);
	if (!err)
		*stp = reinterpret_cast<struct auplay_st *>(st);
	return err;
}

int module_init(void)
{
	int err;

	devices_logged = false;
	err = ausrc_register(&ausrc_reg, "winwave2", src_alloc);
	err |= auplay_register(&auplay_reg, "winwave2", play_alloc);
	return err;
}

int module_close(void)
{
	ausrc_reg = static_cast<struct ausrc *>(mem_deref(ausrc_reg));
	auplay_reg = static_cast<struct auplay *>(mem_deref(auplay_reg));
	return 0;
}

}

const struct vorn_mod_export exports_winwave2 = {
	VORN_MODULE_ABI_VERSION,
	"winwave2",
	"sound",
	module_init,
	module_close,
};
