/*
 * Plays a WAV file as an audio source whose frames come from a ticking thread. src_alloc loads the
 * core, allocates the frame buffers, starts the thread and last the end-of-file check. The buffers
 * belong to the state and not to the thread, so a shortage of memory is reported to the caller
 * before any tick. Teardown runs the other way: the thread is joined first, and only then are the
 * core and the buffers it uses released.
 */
#include "engine/modules/aufile_mm.h"

#include <atomic>
#include <cerrno>
#include <new>
#include <pthread.h>

#include "engine/modules/aufile_core.h"
#include "engine/modules/pacer.h"
#include "engine/print.h"

namespace {

constexpr unsigned max_catch_up = 4;

struct aufile_mm_src {
	struct aufile_core core;
	int16_t *file_buf; /* only with a resampler */
	int16_t *stream_buf;
	std::atomic<bool> run;
	bool started;
	pthread_t thread;
};

struct ausrc *ausrc_reg;

/* The periodic timer's thread: one frame per tick, each tick at its
 * deadline on the monotonic clock. A tick that came late brings the missed
 * ones along (a few at most), as a periodic timer does. */
void *timer_thread(void *arg)
{
	auto *st = static_cast<struct aufile_mm_src *>(arg);
	struct pacer pacer;

	pacer_start(&pacer, st->core.frame_ns, max_catch_up);

	while (st->run) {
		unsigned due = 0;

		if (pacer_wait(&pacer, &due))
			break;
		// due is above 1 after a late wake; run is tested before each frame so that stopping need
		// not wait for the rest.
		for (; due && st->run; due--)
			aufile_core_frame(&st->core, st->file_buf,
					  st->stream_buf);
	}
	return nullptr;
}

void timer_stop(struct aufile_mm_src *st)
{
	// Makes the call harmless when the thread was never started, as after a failed load, or has
	// already been joined.
	if (st->started) {
		st->run = false;
		pthread_join(st->thread, nullptr);
		st->started = false;
	}
}

int timer_start(struct aufile_mm_src *st)
{
	// Set before the thread exists, since the thread tests run first and would otherwise leave at
	// once.
	st->run = true;
	if (pthread_create(&st->thread, nullptr, timer_thread, st)) {
		st->run = false;
		// The caller gets ENODEV whatever pthread_create returned, and started stays false, so
		// there is nothing to join.
		return ENODEV;
	}

	st->started = true;
	/* As a multimedia timer's callbacks, the ticks come first. */
	pacer_thread_priority(st->thread);
	return 0;
}

void src_destructor(void *arg)
{
	auto *st = static_cast<struct aufile_mm_src *>(arg);

	timer_stop(st);
	aufile_core_close(&st->core);
	mem_deref(st->file_buf);
	mem_deref(st->stream_buf);
	st->~aufile_mm_src();
}

int src_alloc(struct ausrc_st **stp, const struct ausrc *as, void *,
	      struct audev_prm *prm, const char *device, ausrc_read_h *rh,
	      ausrc_error_h *errh, void *arg)
{
	int err;

	if (!stp || !as || !rh || !audev_prm_usable(prm))
		return EINVAL;

	auto *st = static_cast<struct aufile_mm_src *>(
		mem_zalloc(sizeof(struct aufile_mm_src), src_destructor));
	if (!st)
		return ENOMEM;
	new (st) aufile_mm_src();

	err = aufile_core_load(&st->core, as, prm, device ? device : "", rh,
			       errh, arg);
	if (err)
		goto out;

	// Without a resampler, file samples are read straight into stream_buf and file_buf stays null.
	if (st->core.rsmp) {
		st->file_buf = static_cast<int16_t *>(
			mem_zalloc(st->core.file_sampc * 2 + 2, nullptr));
		if (!st->file_buf) {
			err = ENOMEM;
			goto out;
		}
	}
	st->stream_buf = static_cast<int16_t *>(
		mem_zalloc(st->core.sampc * 2 + 2, nullptr));
	if (!st->stream_buf) {
		err = ENOMEM;
		goto out;
	}

	// The thread may tick immediately, so the core and both buffers have to be complete by now.
	err = timer_start(st);
	if (err) {
		eng_printf("aufile: failed to create multimedia timer\n");
		goto out;
	}

	aufile_core_eof_start(&st->core);

out:
	if (err)
		mem_deref(st);
	else
		*stp = reinterpret_cast<struct ausrc_st *>(st);
	return err;
}

int module_init(void)
{
	return ausrc_register(&ausrc_reg, "aufile_mm", src_alloc);
}

int module_close(void)
{
	ausrc_reg = static_cast<struct ausrc *>(mem_deref(ausrc_reg));
	return 0;
}

}

const struct vorn_mod_export exports_aufile_mm = {
	VORN_MODULE_ABI_VERSION,
	"aufile_mm",
	"ausrc",
	module_init,
	module_close,
};
