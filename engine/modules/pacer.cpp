/*
 * Paces a thread by absolute deadlines on a replaceable clock. pacer_start makes the present
 * moment the first deadline; pacer_wait then sleeps to it and hands the wake-up time to
 * pacer_take, which counts the frames owed and moves the deadline on. A struct pacer is changed
 * without a lock, so it belongs to one thread, while the clock pointer is shared as an atomic.
 */
#include "engine/modules/pacer.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <sched.h>

#include "engine/ua/audev.h"

namespace {

constexpr uint64_t ns_per_s = 1000000000ull;
/* A frame of no length (a player asked for empty frames) or of a few
 * samples is still paced, not spun. */
constexpr uint64_t min_period_ns = 1000000ull;

uint64_t mono_now(void *)
{
	struct timespec ts;

	clock_gettime(CLOCK_MONOTONIC, &ts);
	return (uint64_t)ts.tv_sec * ns_per_s + (uint64_t)ts.tv_nsec;
}

int mono_sleep_until(uint64_t deadline_ns, void *)
{
	const struct timespec ts = {(time_t)(deadline_ns / ns_per_s),
				    (long)(deadline_ns % ns_per_s)};
	int err;

	/* A signal only interrupts the sleep: the deadline stays. */
	do {
		err = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts,
				      nullptr);
	} while (err == EINTR);

	return err;
}

const struct pacer_clock mono_clock = {mono_now, mono_sleep_until, nullptr};

std::atomic<const struct pacer_clock *> clock_in_use{&mono_clock};

}

void pacer_thread_priority(pthread_t thread)
{
	struct sched_param sp = {};

	sp.sched_priority = sched_get_priority_min(SCHED_RR);
	(void)pthread_setschedparam(thread, SCHED_RR, &sp);
}

void pacer_clock_set(const struct pacer_clock *clk)
{
	clock_in_use.store(clk ? clk : &mono_clock);
}

uint64_t pacer_now_ns(void)
{
	const struct pacer_clock *c = clock_in_use.load();

	return c->now_ns(c->arg);
}

uint64_t pacer_frame_ns(const struct audev_prm *prm)
{
	if (!prm || !prm->srate || !prm->ch)
		return 0;

	// 1920 samples at 48000 Hz over two channels give 1920 x 10^9 / 96000 = 20000000 ns. Dividing
	// last keeps the fraction of a second.
	return (uint64_t)prm->frame_size * ns_per_s /
	       ((uint64_t)prm->srate * prm->ch);
}

void pacer_start(struct pacer *p, uint64_t period_ns, unsigned max_due)
{
	if (!p)
		return;

	// The lower bound also keeps pacer_take from dividing by zero.
	p->period_ns = period_ns < min_period_ns ? min_period_ns : period_ns;
	p->max_due = max_due ? max_due : 1;
	p->next_ns = pacer_now_ns();
}

unsigned pacer_take(struct pacer *p, uint64_t now_ns)
{
	if (!p || now_ns < p->next_ns)
		return 0;

	// With a 20 ms period and a wake-up 45 ms late, due is 1 + 2 = 3; if max_due allows it, the
	// deadline moves on by 60 ms, to 15 ms from now.
	const uint64_t due = 1 + (now_ns - p->next_ns) / p->period_ns;

	if (due > p->max_due) {
		p->next_ns = now_ns + p->period_ns;
		return p->max_due;
	}

	p->next_ns += due * p->period_ns;
	return (unsigned)due;
}

int pacer_wait(struct pacer *p, unsigned *due)
{
	const struct pacer_clock *c = clock_in_use.load();
	int err;

	if (!p || !due)
		return EINVAL;

	err = c->sleep_until(p->next_ns, c->arg);
	if (err) {
		*due = 0;
		return err;
	}

	*due = pacer_take(p, c->now_ns(c->arg));
	return 0;
}
