/*
 * Cancels echo with one webrtc AudioProcessing object per stream, shared by the stream's two
 * sides. The side set up first creates and configures it in shared_alloc and leaves it in *ctx,
 * where the other side finds it and adds a reference. decode then feeds played frames to it as the
 * far end, and encode runs captured frames through it and writes the result back. Both cut a frame
 * into 10 ms chunks and pass them through the same scratch frame, so each holds the lock for its
 * whole frame.
 */
#include "engine/modules/aec_webrtc.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include <webrtc/modules/audio_processing/include/audio_processing.h>
#include <webrtc/modules/interface/module_common_types.h>

#include "engine/modules/filter_pair.h"
#include "engine/print.h"
#include "engine/ua/aufilt.h"
#include "engine/ua/conf.h"

extern "C" {
#include <re.h>
}

namespace {

/* One per stream, shared by its two sides. */
struct webrtc_shared {
	/* The far end is buffered on one thread and processed on another. */
	std::mutex lock;
	size_t sampc = 0; /* channels x frame size */
	size_t chunk = 0; /* samples per 10 ms */
	uint32_t srate = 0;
	int ms_in_snd_card_buf = 0;
	int skew = 0;
	// Owned here and freed by the explicit destructor call in shared_destructor; libre alone would
	// release only the raw memory.
	std::unique_ptr<webrtc::AudioProcessing> apm;
	// Scratch space for both directions: its content means something only while the lock is held.
	webrtc::AudioFrame frame;
	int16_t *nearend = nullptr;
	int16_t *out = nullptr;
};

void report_error(const char *what, int code)
{
	eng_warning("WebRTC AEC ERROR (%s) %d\n", what, code);
}

void shared_destructor(void *arg)
{
	auto *aec = static_cast<struct webrtc_shared *>(arg);

	// The buffers are released while the fields can still be read, before the object's lifetime
	// ends.
	mem_deref(aec->nearend);
	mem_deref(aec->out);
	aec->~webrtc_shared();
}

int16_t *alloc_samples(size_t n)
{
	return static_cast<int16_t *>(
		mem_zalloc(n * sizeof(int16_t), nullptr));
}

int shared_alloc(struct webrtc_shared **aecp, void **ctx,
		 const struct aufilt_prm *prm)
{
	struct webrtc_shared *aec;
	const struct config *cfg = conf_config();
	int err = 0;

	if (!aecp || !ctx || !prm)
		return EINVAL;

	const size_t n = prm->frame_size;
	const size_t chunk = prm->srate / 100;
	// At 8000 Hz a chunk is 80 samples, so a frame of 160 makes two; at 16000 Hz it is 160, so a
	// frame of 80 fails n % chunk. A rate below 100 Hz gives chunk 0, and testing !chunk first
	// keeps the modulo from dividing by zero. The test comes before *ctx is looked at, so the side
	// that joins an existing canceller must pass it too.
	if ((n != 80 && n != 160) || prm->ch != 1 || !chunk || n % chunk) {
		eng_warning(
			"WebRTC AEC disabled - unsupported frame length\n");
		return EFAULT;
	}

	if (*ctx) {
		*aecp = static_cast<struct webrtc_shared *>(mem_ref(*ctx));
		return 0;
	}

	void *mem =
		mem_zalloc(sizeof(struct webrtc_shared), shared_destructor);
	if (!mem)
		return ENOMEM;
	aec = new (mem) webrtc_shared();

	aec->sampc = n;
	aec->chunk = chunk;
	aec->srate = prm->srate;
	aec->ms_in_snd_card_buf = cfg->webrtc_aec.ms_in_snd_card_buf;
	aec->skew = cfg->webrtc_aec.skew;

	aec->apm.reset(webrtc::AudioProcessing::Create());
	if (!aec->apm) {
		err = ENOMEM;
		goto out;
	}

	{
		using webrtc::AudioProcessing;
		const int rate = (int)prm->srate;
		int r = aec->apm->Initialize(rate, rate, rate,
					     AudioProcessing::kMono,
					     AudioProcessing::kMono,
					     AudioProcessing::kMono);
		// Enable runs only if Initialize succeeded, and a failure of either is logged under the
		// one label below.
		if (r == AudioProcessing::kNoError)
			r = aec->apm->echo_cancellation()->Enable(true);
		if (r != AudioProcessing::kNoError) {
			report_error("WebRtcAec_Init", r);
			err = EFAULT;
			goto out;
		}
	}

	aec->nearend = alloc_samples(n);
	aec->out = alloc_samples(n);
	if (!aec->nearend || !aec->out) {
		err = ENOMEM;
		goto out;
	}

	eng_info("WebRTC AEC loaded: enc=%uHz, msInSndCardBuf=%d, skew=%d\n",
		 prm->srate, aec->ms_in_snd_card_buf, aec->skew);

out:
	// After a failure the destructor meets a half-built object: apm, nearend or out may still be
	// null, and each of them is released correctly in that state.
	if (err) {
		mem_deref(aec);
	}
	else {
		*ctx = aec;
		*aecp = aec;
	}
	return err;
}

int encupd(struct aufilt_enc_st **stp, void **ctx, const struct aufilt *af,
	   struct aufilt_prm *prm)
{
	return filter_pair_update(stp, ctx, af, prm, shared_alloc);
}

int decupd(struct aufilt_dec_st **stp, void **ctx, const struct aufilt *af,
	   struct aufilt_prm *prm)
{
	return filter_pair_update(stp, ctx, af, prm, shared_alloc);
}

/* Loads one 10 ms chunk into the library's frame. */
void load_chunk(struct webrtc_shared *aec, const int16_t *samples)
{
	// The caller must hold the lock. The copy fits the library's fixed array because shared_alloc
	// admits chunks of at most 160 samples.
	aec->frame.sample_rate_hz_ = (int)aec->srate;
	aec->frame.num_channels_ = 1;
	aec->frame.samples_per_channel_ = aec->chunk;
	memcpy(aec->frame.data_, samples, aec->chunk * sizeof(int16_t));
}

int encode(struct aufilt_enc_st *st, int16_t *sampv, size_t *sampc)
{
	if (!st || !sampc || !sampv)
		return 0;

	struct webrtc_shared *aec =
		filter_pair_shared<struct webrtc_shared>(st);

	if (*sampc != aec->sampc)
		return 0;

	std::lock_guard<std::mutex> guard(aec->lock);

	memcpy(aec->nearend, sampv, aec->sampc * sizeof(int16_t));
	// sampc is a whole multiple of chunk, so the last chunk ends exactly at the end of the frame:
	// with 160 and 80, pos takes the values 0 and 80.
	for (size_t pos = 0; pos < aec->sampc; pos += aec->chunk) {
		load_chunk(aec, aec->nearend + pos);
		/* The delay must be given anew before every chunk. */
		(void)aec->apm->set_stream_delay_ms(aec->ms_in_snd_card_buf);
		const int r = aec->apm->ProcessStream(&aec->frame);
		if (r != webrtc::AudioProcessing::kNoError) {
			report_error("Process echo", r);
			return r;
		}
		memcpy(aec->out + pos, aec->frame.data_,
		       aec->chunk * sizeof(int16_t));
	}

	// sampv is written only once every chunk has succeeded. If the second of two fails, the early
	// return leaves the caller's whole captured frame as it was, not half of it cancelled.
	memcpy(sampv, aec->out, aec->sampc * sizeof(int16_t));
	return 0;
}

int decode(struct aufilt_dec_st *st, int16_t *sampv, size_t *sampc)
{
	if (!st || !sampc || !sampv)
		return 0;

	struct webrtc_shared *aec =
		filter_pair_shared<struct webrtc_shared>(st);

	if (*sampc != aec->sampc)
		return 0;

	std::lock_guard<std::mutex> guard(aec->lock);

	for (size_t pos = 0; pos < aec->sampc; pos += aec->chunk) {
		// The samples are copied into the scratch frame and sampv is not written, so playback gets
		// the frame unchanged. On an error, chunks before the failing one have already been given
		// to the canceller.
		load_chunk(aec, sampv + pos);
		const int r = aec->apm->AnalyzeReverseStream(&aec->frame);
		if (r != webrtc::AudioProcessing::kNoError) {
			report_error("WebRtcAec_BufferFarend", r);
			return r;
		}
	}
	return 0;
}

struct aufilt webrtc_aec_filter = {
	LE_INIT, "webrtc_aec", encupd, encode, decupd, decode,
};

int webrtc_aec_init(void)
{
	aufilt_register(&webrtc_aec_filter);
	return 0;
}

int webrtc_aec_close(void)
{
	aufilt_unregister(&webrtc_aec_filter);
	return 0;
}

}

const struct vorn_mod_export exports_webrtc_aec = {
	VORN_MODULE_ABI_VERSION, "webrtc_aec",	   "filter",
	webrtc_aec_init,	 webrtc_aec_close,
};
