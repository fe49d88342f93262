#include "engine/modules/aufile.h"

#include <atomic>
#include <cerrno>
#include <new>
#include <pthread.h>
#include <sched.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include "engine/modules/aufile_core.h"
#include "engine/print.h"

namespace {

constexpr long wake_ns = 2 * 1000 * 1000;
constexpr int max_catch_up = 4;

struct aufile_src {
	struct aufile_core core;
	std::atomic<bool> run;
	bool started;
	pthread_t thread;
};

struct ausrc *ausrc_reg;

/* The frames' timing matters more than anything else on this thread; a
 * process without the right to real-time scheduling keeps the default. */
void raise_priority(pthread_t t)
{
	struct sched_param sp = {};

	sp.sched_priority = sched_get_priority_min(SCHED_RR);
	(void)pthread_setschedparam(t, SCHED_RR, &sp);
}

void *player_thread(void *arg)
{
	auto *st = static_cast<struct aufile_src *>(arg);
	struct aufile_core *c = &st->core;
	uint64_t t = aufile_clock_ms();
	int16_t *file_buf = nullptr;
	int16_t *stream_buf = nullptr;
	int fd = -1;

	if (c->rsmp) {
		file_buf = static_cast<int16_t *>(
			mem_zalloc(c->file_sampc * 2 + 2, nullptr));
	}
	stream_buf = static_cast<int16_t *>(mem_zalloc(c->sampc * 2 + 2,
						       nullptr));
	if ((c->rsmp && !file_buf) || !stream_buf)
		goto out;

	fd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
	if (fd < 0) {
		eng_printf("Error creating waitable timer!\n");
		goto out;
	}

	while (st->run) {
		struct itimerspec its = {{0, 0}, {0, wake_ns}};
		uint64_t ticks;

		if (timerfd_settime(fd, 0, &its, nullptr) < 0) {
			eng_printf("Error setting waitable timer!\n");
			break;
		}
		if (read(fd, &ticks, sizeof(ticks)) < 0 && errno != EINTR) {
			eng_printf("Error setting waitable timer!\n");
			break;
		}

		for (int i = 0; i < max_catch_up; i++) {
			if (aufile_clock_ms() < t)
				break;
			aufile_core_frame(c, file_buf, stream_buf);
			t += c->ptime;
		}
	}

 out:
	if (fd >= 0)
		close(fd);
	mem_deref(file_buf);
	mem_deref(stream_buf);
	eng_printf("aufile: player thread exited\n");
	return nullptr;
}

void src_destructor(void *arg)
{
	auto *st = static_cast<struct aufile_src *>(arg);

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
	if (err)
		goto out;

	aufile_core_eof_start(&st->core);

	/* Without its thread the source stays silent, which the call
	 * survives; the allocation itself succeeded. */
	st->run = true;
	if (pthread_create(&st->thread, nullptr, player_thread, st)) {
		st->run = false;
	}
	else {
		st->started = true;
		raise_priority(st->thread);
	}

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
	ausrc_reg = static_cast<struct ausrc *>(mem_deref(ausrc_reg));
	return 0;
}

}

const struct vorn_mod_export exports_aufile = {
	VORN_MODULE_ABI_VERSION, "aufile", "ausrc", module_init, module_close,
};
