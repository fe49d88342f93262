#pragma once

/*
 * winwave2: capture and playback on the wave devices with a thread of the
 * module's own per device. The device's notifications only count the
 * buffers it gives back and wake the thread, which sleeps until then (one
 * wake per buffer, none while the device holds all four), hands each
 * returned buffer to the read handler, or lets the write
 * handler fill it, and queues it again. A capture buffer reaches the read
 * handler on the pass after the one that filled it, so the first four
 * deliveries carry 0 bytes. Releasing a state ends the thread (waiting a
 * bounded time and logging when it gives up) and stops the device.
 */

#include "engine/modules/vorn_module.h"

/* init logs the device counts and registers source and player "winwave2";
 * close releases both. */
extern const struct vorn_mod_export exports_winwave2;
