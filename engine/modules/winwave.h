#pragma once

/*
 * winwave: capture and playback on the wave devices, driven from the
 * devices' own notifications: a filled capture buffer goes to the read
 * handler and back to the device from inside the notification, a played
 * buffer is refilled by the write handler and queued again the same way.
 * Four buffers per device; the device is chosen by its exact name, else
 * the default one. Releasing a state stops the device; its waits for the
 * device are bounded and logged when they give up.
 */

#include <cstddef>

#include "engine/modules/vorn_module.h"

struct audev_prm;

/* init logs the device counts and registers source and player "winwave";
 * close releases both. */
extern const struct vorn_mod_export exports_winwave;

/* Samples in each playback buffer: the frame size, twice it when the
 * frame is 10 ms or less of mono audio (rate >= 100 x frame size), four
 * times it at 5 ms or less (rate >= 200 x frame size). */
size_t winwave_play_buffer_samples(const struct audev_prm *prm);
