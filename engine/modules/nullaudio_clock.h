#pragma once

/*
 * The paced clock of the silent devices (nullaudio): one thread that
 * sleeps to each frame's absolute deadline (engine/modules/pacer.h) and on
 * every tick hands one frame to each of its members. The devices of one
 * call (the same handler argument, the same packet time) join one clock,
 * so a call's source and player cost one wake-up per frame together, not
 * one each; any other device gets a clock of its own.
 *
 * The first member starts the clock, with its first frame at once; a later
 * member gets its first frame at the clock's next tick. A member that
 * leaves gets no tick once nullclock_leave has returned, even when the
 * thread was ticking it at that moment (the leave waits for that tick);
 * the last member to leave stops and joins the thread, which takes up to
 * one packet time.
 */

#include <cstdint>

extern "C" {
#include <re.h>
}

struct nullclock;

/* One frame is due: called on the clock's thread. */
typedef void(nullclock_tick_h)(void *arg);

/* Embedded in the device's state; only the clock touches its fields. */
struct nullclock_member {
	struct le le;
	struct nullclock *clk;
	nullclock_tick_h *tickh;
	void *arg;
};

/* key: what the devices of one call share (their handlers' argument);
 * NULL shares with no one. 0, EINVAL or ENOMEM. */
int nullclock_join(struct nullclock_member *m, const void *key,
		   uint64_t period_ns, nullclock_tick_h *tickh, void *arg);

/* Does nothing for a member that never joined. */
void nullclock_leave(struct nullclock_member *m);
