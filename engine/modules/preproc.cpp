/*
 * Runs the outgoing audio of mono streams through speexdsp's preprocessor, changing the samples in
 * place. When the configuration enables it, speex_pp_init registers the filter; encupd then builds
 * one preprocessor per stream for a fixed frame size and sample rate, and encode feeds it block by
 * block.
 */
#include "engine/modules/preproc.h"

#include <cerrno>

#include <speex/speex_preprocess.h>

#include "engine/print.h"
#include "engine/ua/aufilt.h"
#include "engine/ua/conf.h"

extern "C" {
#include <re.h>
}

namespace {

struct preproc_enc {
	struct aufilt_enc_st af; /* first: the stream sees this head */
	SpeexPreprocessState *state;
	size_t sampc; /* frame size */
};

bool registered = false;

void enc_destructor(void *arg)
{
	auto *st = static_cast<struct preproc_enc *>(arg);

	if (st->state)
		speex_preprocess_state_destroy(st->state);
	list_unlink(&st->af.le);
}

void ctl_flag(SpeexPreprocessState *state, int request, bool on)
{
	// The control call reads a 32-bit integer through the pointer, so the address of a bool would
	// not do.
	spx_int32_t v = on ? 1 : 0;

	(void)speex_preprocess_ctl(state, request, &v);
}

int encupd(struct aufilt_enc_st **stp, void **ctx, const struct aufilt *af,
	   struct aufilt_prm *prm)
{
	const struct config_preproc_tx *cfg = &conf_config()->preproc_tx;
	(void)ctx;

	if (!stp || !af || !prm || prm->ch != 1 || !prm->frame_size)
		return EINVAL;
	// An existing preprocessor is kept with what it has adapted to, so changed settings take
	// effect with the next new state.
	if (*stp)
		return 0;

	auto *st = static_cast<struct preproc_enc *>(
		mem_zalloc(sizeof(struct preproc_enc), enc_destructor));
	if (!st)
		return ENOMEM;

	// encode compares each block with this; 20 ms at 16000 Hz, for example, is 320 samples.
	st->sampc = prm->frame_size;
	st->state = speex_preprocess_state_init((int)prm->frame_size,
						(int)prm->srate);
	if (!st->state) {
		mem_deref(st);
		return ENOMEM;
	}

	ctl_flag(st->state, SPEEX_PREPROCESS_SET_DENOISE,
		 cfg->denoise_enabled);
	ctl_flag(st->state, SPEEX_PREPROCESS_SET_AGC, cfg->agc_enabled);
	if (cfg->agc_enabled) {
		spx_int32_t target = (spx_int32_t)cfg->agc_level;

		(void)speex_preprocess_ctl(st->state,
					   SPEEX_PREPROCESS_SET_AGC_TARGET,
					   &target);
	}
	ctl_flag(st->state, SPEEX_PREPROCESS_SET_VAD, cfg->vad_enabled);
	ctl_flag(st->state, SPEEX_PREPROCESS_SET_DEREVERB,
		 cfg->dereverb_enabled);

	eng_info("Speex preprocessor loaded: enc=%uHz\n", prm->srate);

	// *stp is set only after everything has succeeded, so on failure the caller's pointer stays
	// null.
	st->af.af = af;
	*stp = &st->af;
	return 0;
}

/* speexdsp reads and writes exactly one frame: a block of another size
 * passes as it is. */
int encode(struct aufilt_enc_st *st, int16_t *sampv, size_t *sampc)
{
	if (!st || !sampc || !sampv)
		return 0;

	// The cast back to the whole state holds only while af is the first member of preproc_enc.
	auto *pp = reinterpret_cast<struct preproc_enc *>(st);

	if (*sampc == pp->sampc)
		(void)speex_preprocess_run(pp->state, sampv);
	return 0;
}

// The two null entries are the receiving side's handlers: received audio is not processed.
struct aufilt preproc_filter = {
	LE_INIT, "speex_pp", encupd, encode, nullptr, nullptr,
};

int speex_pp_init(void)
{
	if (conf_config()->preproc_tx.enabled) {
		aufilt_register(&preproc_filter);
		registered = true;
	}
	return 0;
}

int speex_pp_close(void)
{
	// Goes by what init did, not by the configuration, which may have changed since.
	if (registered)
		aufilt_unregister(&preproc_filter);
	registered = false;
	return 0;
}

}

int speex_pp_ctl(struct aufilt_enc_st *st, int request, void *ptr)
{
	if (!st)
		return -1;

	// ptr must point to the type that the request calls for, as it is handed on unchecked.
	return speex_preprocess_ctl(reinterpret_cast<struct preproc_enc *>(st)
					    ->state,
				    request, ptr);
}

const struct vorn_mod_export exports_speex_pp = {
	VORN_MODULE_ABI_VERSION, "speex_pp",	 "filter",
	speex_pp_init,		 speex_pp_close,
};
