#pragma once

/*
 * speex_pp: speexdsp's preprocessor on the sending side of mono streams:
 * noise suppression, automatic gain control, speech detection and
 * dereverberation as conf_config()->preproc_tx switches them. Its speech
 * detection result is not used: no frame is dropped or muted.
 *
 * Encode runs on the audio source's thread.
 */

#include "engine/modules/vorn_module.h"

struct aufilt_enc_st;

/* init registers the filter "speex_pp" when the configuration's
 * preprocessor switch is on; close unregisters it. */
extern const struct vorn_mod_export exports_speex_pp;

/* speex_preprocess_ctl on a stream's preprocessor (st: its sending-side
 * state), to read its settings. -1 without a state. */
int speex_pp_ctl(struct aufilt_enc_st *st, int request, void *ptr);
