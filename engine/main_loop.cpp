#include "engine/main_loop.h"

#include "engine/print.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <thread>

extern "C" {
#include <re.h>
// Exported by libre 1.1.0 but missing from its headers: the timer list that
// re_main polls, which tmr_next_timeout() needs.
struct list *tmrl_get(void);
}

namespace {

// Both counters live for the whole process, so wakes and cancels can be
// given from any thread before, during and after a loop.
struct LoopFds {
	int wake = -1;	 // semaphore: each wake is one pass
	int cancel = -1; // any value: end the loop
};

LoopFds loop_fds()
{
	static std::once_flag once;
	static LoopFds fds;
	std::call_once(once, [] {
		fds.wake =
			eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK | EFD_SEMAPHORE);
		fds.cancel = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
	});
	return fds;
}

std::atomic<bool> polling{false};
std::atomic<std::thread::id> loop_thread{};

// Touched on the loop thread only.
struct tmr pass_tmr;
eng_main_h *pass_hook = nullptr;
bool cancelled = false;
bool pass_due_now =
	false; // a pass is set to end at once: a wake must not merge into it

void pass_end(void *arg);

// Our timer is due together with the next other timer (after it, since libre
// runs timers of equal time in the order they were started). Everything the
// hook looks at from other threads comes with a wake, so between timers and
// wakes the loop sleeps: an idle registered phone wakes only for its
// refreshes.
void pass_arm()
{
	uint64_t next = tmr_next_timeout(tmrl_get());
	if (next == 0)
		return;
	tmr_start(&pass_tmr, next, pass_end, nullptr);
}

void pass_now()
{
	pass_due_now = true;
	tmr_start(&pass_tmr, 0, pass_end, nullptr);
}

void pass_end(void *arg)
{
	(void)arg;
	pass_due_now = false;
	if (pass_hook)
		pass_hook();
	if (cancelled)
		return;
	tmr_cancel(&pass_tmr); // the hook may have woken us: pass_arm decides
			       // afresh
	pass_arm();
}

void loop_stop()
{
	cancelled = true;
	tmr_cancel(&pass_tmr);
	re_cancel();
}

void wake_readable(int flags, void *arg)
{
	(void)flags;
	(void)arg;
	// The wake stays readable (libre polls level-triggered) and is taken
	// in the next pass, so it gets a pass of its own.
	if (pass_due_now || cancelled)
		return;
	uint64_t v;
	if (read(loop_fds().wake, &v, sizeof(v)) != sizeof(v))
		return;
	// A zero delay runs the hook in this pass, after the due timers.
	pass_now();
}

void cancel_readable(int flags, void *arg)
{
	(void)flags;
	(void)arg;
	uint64_t v;
	if (read(loop_fds().cancel, &v, sizeof(v)) == sizeof(v))
		loop_stop();
}

void counter_add(int fd)
{
	uint64_t one = 1;
	if (fd >= 0)
		(void)!write(fd, &one, sizeof(one));
}

} // namespace

int eng_main(eng_main_h *hook)
{
	bool expected = false;
	if (!polling.compare_exchange_strong(expected, true)) {
		eng_warning("main loop already polling\n");
		return EALREADY;
	}

	int err = 0;
	LoopFds fds = loop_fds();
	uint64_t stale;
	bool wake_listening = false;
	bool cancel_listening = false;

	if (fds.wake < 0 || fds.cancel < 0) {
		err = EMFILE;
		goto out;
	}
	// A cancel given while no loop ran is not for this loop.
	while (read(fds.cancel, &stale, sizeof(stale)) == sizeof(stale)) {
	}

	pass_hook = hook;
	cancelled = false;
	pass_due_now = false;
	loop_thread.store(std::this_thread::get_id());
	tmr_init(&pass_tmr);

	err = fd_listen(fds.wake, FD_READ, wake_readable, nullptr);
	if (err)
		goto out;
	wake_listening = true;
	err = fd_listen(fds.cancel, FD_READ, cancel_readable, nullptr);
	if (err)
		goto out;
	cancel_listening = true;

	// The first pass runs at once: commands queued meanwhile need no wake.
	pass_now();
	err = re_main(nullptr);

out:
	if (cancel_listening)
		fd_close(fds.cancel);
	if (wake_listening)
		fd_close(fds.wake);
	tmr_cancel(&pass_tmr);
	pass_hook = nullptr;
	loop_thread.store(std::thread::id{});
	polling.store(false);
	return err;
}

void eng_main_wake(void)
{
	counter_add(loop_fds().wake);
}

void eng_cancel(void)
{
	if (!polling.load())
		return;
	if (loop_thread.load() == std::this_thread::get_id()) {
		loop_stop();
		return;
	}
	counter_add(loop_fds().cancel);
}
