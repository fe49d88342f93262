#pragma once

/*
 * PortAudio's initialise and terminate under a lock of the caller's
 * choosing. The library keeps one process-wide initialisation count and
 * both the engine thread (its sound module) and the GUI thread (device
 * lists) raise and lower it; the hooks make each call run whole under
 * the sound-library lock, so the host interfaces are never set up and
 * torn down at once. Every other PortAudio function is called directly.
 *
 * Any thread. Until hooks are set the calls run without a lock.
 */

/* A lock or unlock hook: no arguments, no result. */
typedef void(pa_lock_hook_h)(void);

/* Stores both hooks (either may be NULL), replacing earlier ones. */
void pa_lock_hooks_set(pa_lock_hook_h* lock, pa_lock_hook_h* unlock);

/* Pa_Initialize between the hooks; PortAudio's error code. */
int pa_lock_initialize(void);
/* Pa_Terminate between the hooks; PortAudio's error code (-10000,
 * paNotInitialized, without a matching initialise; the hooks still run). */
int pa_lock_terminate(void);
