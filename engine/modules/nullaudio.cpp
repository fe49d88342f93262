#include "engine/modules/nullaudio.h"

#include <cerrno>
#include <cstring>

#include "engine/modules/nullaudio_clock.h"
#include "engine/modules/pacer.h"
#include "engine/ua/audev.h"

extern "C" {
#include <re.h>
}

/* Source and player share one state layout: the clock paces both the
 * same way, and they only differ in what they do with the frame. */
struct nullaudio_st {
	const void *rec; /* referenced source or player record */
	uint8_t *buf;	 /* one frame */
	size_t sz;	 /* its bytes */
	ausrc_read_h *rh;
	auplay_write_h *wh;
	void *arg;
	struct nullclock_member clock;
};

struct ausrc_st {
	struct nullaudio_st n;
};

struct auplay_st {
	struct nullaudio_st n;
};

namespace {

struct ausrc *ausrc_reg;
struct auplay *auplay_reg;

void state_tick(void *arg)
{
	auto *st = static_cast<struct nullaudio_st *>(arg);

	if (st->rh) {
		memset(st->buf, 0, st->sz);
		st->rh(st->buf, st->sz, st->arg);
	}
	else if (st->wh) {
		st->wh(st->buf, st->sz, st->arg);
	}
}

void state_stop(struct nullaudio_st *st)
{
	nullclock_leave(&st->clock);
	st->buf = static_cast<uint8_t *>(mem_deref(st->buf));
	st->rec = mem_deref(const_cast<void *>(st->rec));
}

void ausrc_destructor(void *arg)
{
	auto *st = static_cast<struct ausrc_st *>(arg);
	state_stop(&st->n);
}

void auplay_destructor(void *arg)
{
	auto *st = static_cast<struct auplay_st *>(arg);
	state_stop(&st->n);
}

/* The handlers' argument is the audio stream of the call: its source and
 * player share one clock. */
int state_start(struct nullaudio_st *st, const void *rec,
		const struct audev_prm *prm)
{
	st->rec = mem_ref(const_cast<void *>(rec));
	st->sz = (size_t)prm->frame_size * 2;
	st->buf = static_cast<uint8_t *>(mem_zalloc(st->sz, nullptr));
	if (!st->buf)
		return ENOMEM;

	return nullclock_join(&st->clock, st->arg, pacer_frame_ns(prm),
			      state_tick, st);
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
	VORN_MODULE_ABI_VERSION,
	"nullaudio",
	"sound",
	module_init,
	module_close,
};
