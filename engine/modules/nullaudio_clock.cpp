#include "engine/modules/nullaudio_clock.h"

#include <atomic>
#include <cerrno>
#include <mutex>
#include <new>
#include <pthread.h>

#include "engine/modules/pacer.h"

/*
 * A clock lives while it has members. The registry lock guards the list of
 * clocks and which members a clock has; a clock's own lock guards its
 * member list against its thread, which holds it for a whole tick. A leave
 * takes the registry lock, then the clock's: the member is off the list
 * only once no tick runs for it, and the thread never takes the registry
 * lock. The handlers take only the locks of their own buffers, and no one
 * releases a device while holding one of those.
 */
struct nullclock {
	struct le le; /* in the registry */
	const void *key;
	uint64_t period_ns;
	std::mutex lock; /* around members and every tick */
	struct list members;
	std::atomic<bool> run;
	pthread_t thread;
};

namespace {

/* Frames owed after a late wake-up that are still delivered at once. */
constexpr unsigned max_catch_up = 4;

std::mutex registry_lock;
struct list registry;

void *clock_main(void *arg)
{
	auto *clk = static_cast<struct nullclock *>(arg);
	struct pacer pacer;

	pacer_start(&pacer, clk->period_ns, max_catch_up);

	while (clk->run) {
		unsigned due = 0;

		if (pacer_wait(&pacer, &due))
			break;

		std::lock_guard<std::mutex> g(clk->lock);
		for (; due && clk->run; due--) {
			struct le *le;

			LIST_FOREACH(&clk->members, le)
			{
				auto *m =
					static_cast<struct nullclock_member *>(
						le->data);
				m->tickh(m->arg);
			}
		}
	}

	return nullptr;
}

void clock_destructor(void *arg)
{
	auto *clk = static_cast<struct nullclock *>(arg);

	clk->~nullclock();
}

struct nullclock *clock_find(const void *key, uint64_t period_ns)
{
	struct le *le;

	if (!key)
		return nullptr;

	LIST_FOREACH(&registry, le)
	{
		auto *clk = static_cast<struct nullclock *>(le->data);

		if (clk->key == key && clk->period_ns == period_ns)
			return clk;
	}

	return nullptr;
}

/* Called with the registry lock held; m is the clock's first member, on
 * its list before the thread ticks. */
int clock_start(struct nullclock **clkp, const void *key, uint64_t period_ns,
		struct nullclock_member *m)
{
	auto *clk = static_cast<struct nullclock *>(
		mem_zalloc(sizeof(struct nullclock), clock_destructor));
	if (!clk)
		return ENOMEM;
	new (clk) nullclock();

	clk->key = key;
	clk->period_ns = period_ns;
	list_append(&clk->members, &m->le, m);

	clk->run = true;
	if (pthread_create(&clk->thread, nullptr, clock_main, clk)) {
		list_unlink(&m->le);
		mem_deref(clk);
		return ENOMEM;
	}
	pacer_thread_priority(clk->thread);
	/* Named, so that a look at the process tells its threads apart. */
	(void)pthread_setname_np(clk->thread, "nullaudio");

	list_append(&registry, &clk->le, clk);
	*clkp = clk;
	return 0;
}

}

int nullclock_join(struct nullclock_member *m, const void *key,
		   uint64_t period_ns, nullclock_tick_h *tickh, void *arg)
{
	struct nullclock *clk;
	int err = 0;

	if (!m || !tickh)
		return EINVAL;

	m->tickh = tickh;
	m->arg = arg;

	std::lock_guard<std::mutex> rg(registry_lock);

	clk = clock_find(key, period_ns);
	if (clk) {
		std::lock_guard<std::mutex> g(clk->lock);
		list_append(&clk->members, &m->le, m);
	}
	else {
		err = clock_start(&clk, key, period_ns, m);
	}

	if (!err)
		m->clk = clk;
	return err;
}

void nullclock_leave(struct nullclock_member *m)
{
	struct nullclock *clk = m ? m->clk : nullptr;
	bool last;

	if (!clk)
		return;

	{
		std::lock_guard<std::mutex> rg(registry_lock);
		{
			std::lock_guard<std::mutex> g(clk->lock);
			list_unlink(&m->le);
			last = list_isempty(&clk->members);
		}
		if (last)
			list_unlink(&clk->le);
	}
	m->clk = nullptr;

	if (last) {
		clk->run = false;
		pthread_join(clk->thread, nullptr);
		mem_deref(clk);
	}
}
