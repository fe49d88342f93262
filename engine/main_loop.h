#pragma once

/*
 * The engine thread's event loop: libre's re_main with a per-pass hook.
 *
 * A pass ends with the hook, after that pass's socket handlers and due
 * timers. A pass comes with every due timer and every wake, and at no
 * other time: between them the loop sleeps. eng_main_wake() gives one extra
 * pass at once for each call, which is how a queued command or a flag set
 * by another thread is seen without waiting; wakes made while no loop runs
 * are kept for the next loop.
 *
 * libre is never given a signal handler: it would install process-wide
 * handlers behind the program's back.
 */

/* Runs once per pass on the loop's thread. */
typedef void(eng_main_h)(void);

/* Runs the loop on the calling thread until eng_cancel(); the hook may be
 * null. Returns 0 or the loop's error; EALREADY (with the warning
 * "main loop already polling\n") while a loop is running. May be entered
 * again after it has returned. Needs libre_init(). */
int eng_main(eng_main_h *hook);

/* One more pass as soon as possible. Any thread, any time. */
void eng_main_wake(void);

/* Ends the running loop at the start of its next pass; nothing while no
 * loop runs (the next eng_main starts afresh). Any thread. */
void eng_cancel(void);
