#pragma once

/*
 * webrtc_aec: the acoustic echo canceller of webrtc-audio-processing as an
 * audio filter. The receiving side hands each decoded frame to the
 * canceller as the far end; the sending side cancels the echo in each
 * captured frame, told that the sound card holds msInSndCardBuf ms of
 * audio (conf_config()->webrtc_aec).
 *
 * The canceller works in 10 ms chunks: a stream is taken only when its
 * frame is 80 or 160 samples and a whole number of chunks (8000 Hz with
 * 10 or 20 ms, 16000 Hz with 10 ms); other streams run without it. Frames
 * of another length pass unchanged.
 *
 * Encode runs on the audio source's thread and decode on the engine
 * thread; the shared canceller is used under a lock of its own.
 */

#include "engine/modules/vorn_module.h"

/* init registers the filter "webrtc_aec", close unregisters it. */
extern const struct vorn_mod_export exports_webrtc_aec;
