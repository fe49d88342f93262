#pragma once

/*
 * portaudio: capture and playback through PortAudio's ALSA host. One
 * source and one player, both "portaudio". The library is set up when a
 * stream is first opened (its device walk would delay the engine's start):
 * then the device list is logged, and a direction without a default device
 * fails its allocations with ENOENT, as an unregistered one does. The
 * module holds one count of the library's initialisation (through the
 * locked wrappers of platform/PortaudioLock.h) from that first use to
 * its close. Streams run callbacks of 16-bit samples on the library's
 * thread, which hand them to the read or write handler.
 */

#include <cstddef>
#include <cstdint>

#include "engine/modules/vorn_module.h"

struct audev_prm;

extern const struct vorn_mod_export exports_portaudio;

/* Frames per buffer of a stream opened for the parameters: their frame
 * size, the samples of all channels in one packet time. */
unsigned long portaudio_frames_per_buffer(const struct audev_prm *prm);
/* Bytes one stream callback hands to the handler. */
size_t portaudio_callback_bytes(unsigned long frames, uint8_t channels);

/* The device a source (input) or player opens for a configured name: the
 * first of the ALSA host's devices with channels in that direction whose
 * name equals it exactly, else the host's default device (-1 when there
 * is none). Needs the library initialised. */
int portaudio_device_select(const char *name, bool input);
