/*
 * Plays a WAV file as an audio source from a paced thread. src_alloc loads the file into the core,
 * starts player_thread and then the end-of-file check; the thread waits on the pacer and sends
 * every frame that is due to the read handler. Releasing the state clears run and joins the thread
 * before the core is closed, because the thread uses the core until it exits.
 */
#include "engine/modules/aufile.h"

#include <atomic>
#include <cerrno>
#include <new>
#include <pthread.h>

#include "engine/modules/aufile_core.h"
#include "engine/modules/pacer.h"
#include "engine/print.h"

namespace {

constexpr unsigned max_catch_up = 4;

struct aufile_src {
	struct aufile_core core;
	std::atomic<bool> run;
	bool started;
	pthread_t thread;
};

struct ausrc *ausrc_reg;

void *player_thread(void *arg)
{
	auto *st = static_cast<struct aufile_src *>(arg);
	struct aufile_core *c = &st->core;
	int16_t *file_buf = nullptr;
	int16_t *stream_buf = nullptr;
	struct pacer pacer;

	if (c->rsmp) {
		// Two bytes per sample plus one spare sample: 160 samples get 322 bytes, and the size
		// stays above zero even for a count of 0.
		file_buf = static_cast<int16_t *>(
			mem_zalloc(c->file_sampc * 2 + 2, nullptr));
	}
	stream_buf =
		static_cast<int16_t *>(mem_zalloc(c->sampc * 2 + 2, nullptr));
	if ((c->rsmp && !file_buf) || !stream_buf)
		goto out;

	pacer_start(&pacer, c->frame_ns, max_catch_up);

	while (st->run) {
		unsigned due = 0;

		if (pacer_wait(&pacer, &due)) {
			eng_printf("Error setting waitable timer!\n");
			break;
		}

		// Testing run before each frame lets a release cut a catch-up burst short instead of
		// waiting for all of it.
		for (; due && st->run; due--)
			aufile_core_frame(c, file_buf, stream_buf);
	}

out:
	mem_deref(file_buf);
	mem_deref(stream_buf);
	eng_printf("aufile: player thread exited\n");
	return nullptr;
}

void src_destructor(void *arg)
{
	auto *st = static_cast<struct aufile_src *>(arg);

	// started is set only after pthread_create succeeded, so a failed allocation does not join a
	// thread that never existed.
	if (st->started) {
		st->run = false;
		pthread_join(st->thread, nullptr);
	}
	aufile_core_close(&st->core);
	st->~aufile_src();
}

int src_alloc(struct ausrc_st **stp, const struct ausrc *as, void *,
	      struct audev_prm *prm, const char *device, ausrc_read_h *rh,
	      ausrc_error_h *errh, void *arg)
{
	int err;

	if (!stp || !as || !rh || !audev_prm_usable(prm))
		return EINVAL;

	auto *st = static_cast<struct aufile_src *>(
		mem_zalloc(sizeof(struct aufile_src), src_destructor));
	if (!st)
		return ENOMEM;
	new (st) aufile_src();

	err = aufile_core_load(&st->core, as, prm, device ? device : "", rh,
			       errh, arg);
	// The release at out runs src_destructor, which also does the close that a failed load still
	// needs.
	if (err)
		goto out;

	/* Without its thread the source would deliver nothing while saying
	 * it runs: the caller hears of it instead. */
	st->run = true;
	err = pthread_create(&st->thread, nullptr, player_thread, st);
	if (err) {
		st->run = false;
		eng_printf("aufile: cannot start the player thread (%m)\n",
			   err);
		goto out;
	}
	st->started = true;
	pacer_thread_priority(st->thread);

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
	return ausrc_register(&ausrc_reg, "aufile", src_alloc);
}

int module_close(void)
{
	// mem_deref returns null, so the pointer is cleared together with the release.
	ausrc_reg = static_cast<struct ausrc *>(mem_deref(ausrc_reg));
	return 0;
}

}

const struct vorn_mod_export exports_aufile = {
	VORN_MODULE_ABI_VERSION, "aufile", "ausrc", module_init, module_close,
};
