#pragma once

/*
 * Frame pacing for the device threads that make their own time (nullaudio,
 * the file sources): the thread sleeps until the next frame is due, to an
 * absolute deadline on the monotonic clock (clock_nanosleep with
 * TIMER_ABSTIME), and so wakes once per frame. Deadlines are start + k x
 * period: a late wake-up delays only its own frame, never the ones after
 * it. A thread that wakes late is owed every frame it missed, up to a
 * limit; beyond the limit the backlog is given up and the pace starts
 * afresh from the wake-up.
 */

#include <cstdint>

#include <pthread.h>

struct audev_prm;

struct pacer {
	uint64_t next_ns; /* deadline of the next frame */
	uint64_t period_ns;
	unsigned max_due; /* most frames owed after one wake-up */
};

/* The length of one frame of prm (frame size over all channels at the
 * sample rate), in ns; 0 when prm gives none. */
uint64_t pacer_frame_ns(const struct audev_prm *prm);

/* Gives a pacing thread the lowest real-time priority, so that the frames
 * keep their time on a busy machine; a process without the right to it
 * keeps the default scheduling. */
void pacer_thread_priority(pthread_t thread);

/* The first frame is due at once. Periods below 1 ms count as 1 ms,
 * max_due of 0 as 1. */
void pacer_start(struct pacer *p, uint64_t period_ns, unsigned max_due);

/* Sleeps until the next deadline; *due: the frames owed now (0 after a
 * wake-up that came early, which only a test clock gives). 0, or the
 * clock's error. */
int pacer_wait(struct pacer *p, unsigned *due);

/* The bookkeeping of one wake-up at now_ns: the frames owed, the next
 * deadline moved on past them. */
unsigned pacer_take(struct pacer *p, uint64_t now_ns);

/*
 * The clock of every pacer: the monotonic clock unless a test puts its own
 * in place (NULL restores the monotonic clock). sleep_until returns once
 * now_ns() has reached the deadline, or early, and 0 or an errno value.
 * Set it only while no pacing thread runs.
 */
struct pacer_clock {
	uint64_t (*now_ns)(void *arg);
	int (*sleep_until)(uint64_t deadline_ns, void *arg);
	void *arg;
};
void pacer_clock_set(const struct pacer_clock *clk);
uint64_t pacer_now_ns(void);
