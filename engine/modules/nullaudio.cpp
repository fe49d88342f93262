#include "engine/modules/nullaudio.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <pthread.h>

#include "engine/modules/pacer.h"
#include "engine/ua/audev.h"

extern "C" {
#include <re.h>
}

/* Source and player share one state layout: the thread does the same
 * pacing for both and only differs in what it does with the frame. */
struct nullaudio_st {
	const void *rec;            /* referenced source or player record */
	uint64_t frame_ns;          /* one packet time */
	size_t frame_size;          /* samples, all channels */
	std::atomic<bool> run;
	bool started;
	pthread_t thread;
	ausrc_read_h *rh;
	auplay_write_h *wh;
	void *arg;
};

struct ausrc_st {
	struct nullaudio_st n;
};

struct auplay_st {
	struct nullaudio_st n;
};

namespace {

/* Frames owed after a late wake-up that are still delivered at once. */
constexpr unsigned max_catch_up = 4;

struct ausrc *ausrc_reg;
struct auplay *auplay_reg;

void *thread_main(void *arg)
{
	auto *st = static_cast<struct nullaudio_st *>(arg);
	const size_t sz = st->frame_size * 2;
	auto *buf = static_cast<uint8_t *>(mem_zalloc(sz, nullptr));
	struct pacer pacer;

	if (!buf)
		return nullptr;

	pacer_start(&pacer, st->frame_ns, max_catch_up);

	while (st->run) {
		unsigned due = 0;

		if (pacer_wait(&pacer, &due))
			break;

		for (; due && st->run; due--) {
			if (st->rh) {
				memset(buf, 0, sz);
				st->rh(buf, sz, st->arg);
			}
			else if (st->wh) {
				st->wh(buf, sz, st->arg);
			}
		}
	}

	mem_deref(buf);
	return nullptr;
}

void state_stop(struct nullaudio_st *st)
{
	if (st->started) {
		st->run = false;
		pthread_join(st->thread, nullptr);
		st->started = false;
	}
	st->rec = mem_deref(const_cast<void *>(st->rec));
}

void ausrc_destructor(void *arg)
{
	auto *st = static_cast<struct ausrc_st *>(arg);
	state_stop(&st->n);
	st->n.~nullaudio_st();
}

void auplay_destructor(void *arg)
{
	auto *st = static_cast<struct auplay_st *>(arg);
	state_stop(&st->n);
	st->n.~nullaudio_st();
}

int state_start(struct nullaudio_st *st, const void *rec,
		const struct audev_prm *prm)
{
	st->rec = mem_ref(const_cast<void *>(rec));
	st->frame_size = prm->frame_size;
	st->frame_ns = pacer_frame_ns(prm);

	st->run = true;
	if (pthread_create(&st->thread, nullptr, thread_main, st)) {
		st->run = false;
		return ENOMEM;
	}
	st->started = true;
	pacer_thread_priority(st->thread);
	return 0;
}

/* The packet time is worked out by dividing by rate and channels. */
bool prm_divisible(const struct audev_prm *prm)
{
	return prm && prm->srate && prm->ch;
}

/* A source also needs frames to deliver; a player of empty frames only
 * asks its write handler for nothing. */
bool prm_usable(const struct audev_prm *prm)
{
	return prm_divisible(prm) && prm->frame_size;
}

int src_alloc(struct ausrc_st **stp, const struct ausrc *as, void *,
	      struct audev_prm *prm, const char *, ausrc_read_h *rh,
	      ausrc_error_h *, void *arg)
{
	int err;

	if (!stp || !as || !prm_usable(prm))
		return EINVAL;

	prm->fmt = AUFMT_S16LE;

	auto *st = static_cast<struct ausrc_st *>(
		mem_zalloc(sizeof(struct ausrc_st), ausrc_destructor));
	if (!st)
		return ENOMEM;
	new (&st->n) nullaudio_st();

	st->n.rh = rh;
	st->n.arg = arg;
	err = state_start(&st->n, as, prm);
	if (err)
		mem_deref(st);
	else
		*stp = st;
	return err;
}

int play_alloc(struct auplay_st **stp, const struct auplay *ap,
	       struct audev_prm *prm, const char *, auplay_write_h *wh,
	       void *arg)
{
	int err;

	if (!stp || !ap || !prm_divisible(prm))
		return EINVAL;

	prm->fmt = AUFMT_S16LE;

	auto *st = static_cast<struct auplay_st *>(
		mem_zalloc(sizeof(struct auplay_st), auplay_destructor));
	if (!st)
		return ENOMEM;
	new (&st->n) nullaudio_st();

	st->n.wh = wh;
	st->n.arg = arg;
	err = state_start(&st->n, ap, prm);
	if (err)
		mem_deref(st);
	else
		*stp = st;
	return err;
}

int module_init(void)
{
	int err;

	err = ausrc_register(&ausrc_reg, "nullaudio", src_alloc);
	err |= auplay_register(&auplay_reg, "nullaudio", play_alloc);
	return err;
}

int module_close(void)
{
	auplay_reg = static_cast<struct auplay *>(mem_deref(auplay_reg));
	ausrc_reg = static_cast<struct ausrc *>(mem_deref(ausrc_reg));
	return 0;
}

}

const struct vorn_mod_export exports_nullaudio = {
	VORN_MODULE_ABI_VERSION, "nullaudio", "sound", module_init,
	module_close,
};
