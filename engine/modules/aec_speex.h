#pragma once

/*
 * speex_aec: speexdsp's acoustic echo canceller as an audio filter. The
 * receiving side queues each decoded frame (what the loudspeaker plays) as
 * the echo reference; the sending side takes the echo out of each captured
 * frame. Both sides of a stream share one canceller, with a filter length
 * of ten frames (200 ms at 20 ms packets).
 *
 * Encode runs on the audio source's thread and decode on the engine
 * thread; the shared canceller is used under a lock of its own.
 */

#include "engine/modules/vorn_module.h"

struct aufilt_enc_st;

/* init registers the filter "speex_aec", close unregisters it. */
extern const struct vorn_mod_export exports_speex_aec;

/* Length in samples of the echo path the canceller models (st: a
 * stream's sending-side state); 0 without a state. For diagnostics. */
int speex_aec_filter_length(const struct aufilt_enc_st *st);
