/*
 * Removes loudspeaker echo from captured audio with one speexdsp state per stream, reached by both
 * the sending and the receiving side. Whichever side is set up first builds the shared object in
 * shared_alloc and publishes it through *ctx; the other then takes a further reference to it.
 * After that decode queues each played frame and encode subtracts its echo from a captured one,
 * both under the object's lock. The canceller is destroyed when the last reference goes.
 */
#include "engine/modules/aec_speex.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>

#include <speex/speex_echo.h>

#include "engine/modules/filter_pair.h"
#include "engine/print.h"
#include "engine/ua/aufilt.h"

extern "C" {
#include <re.h>
}

namespace {

constexpr uint32_t FILTER_FRAMES = 10;

/* One per stream, shared by its two sides. */
struct aec_shared {
	/* The capture step reads what the playback step queues, and the
	 * two run on different threads. */
	std::mutex lock;
	size_t sampc = 0; /* channels x frame size */
	int16_t *out = nullptr;
	SpeexEchoState *state = nullptr;
};

void shared_destructor(void *arg)
{
	auto *aec = static_cast<struct aec_shared *>(arg);

	// A setup that failed part-way leaves state null, which speexdsp's destroy function does not
	// accept; mem_deref does take null.
	if (aec->state)
		speex_echo_state_destroy(aec->state);
	mem_deref(aec->out);
	aec->~aec_shared();
}

int shared_alloc(struct aec_shared **aecp, void **ctx,
		 const struct aufilt_prm *prm)
{
	struct aec_shared *aec;
	int err = 0;

	if (!aecp || !ctx || !prm)
		return EINVAL;

	// The new reference goes with *aecp. The pointer in *ctx carries none of its own, so it is
	// good only while a side still holds the object.
	if (*ctx) {
		*aecp = static_cast<struct aec_shared *>(mem_ref(*ctx));
		return 0;
	}

	// frame_size counts the samples of all channels and must divide evenly: 320 in stereo are 160
	// per channel, while 321 are refused.
	if (!prm->ch || !prm->frame_size || prm->frame_size % prm->ch)
		return EINVAL;

	void *mem = mem_zalloc(sizeof(struct aec_shared), shared_destructor);
	if (!mem)
		return ENOMEM;
	// mem_zalloc supplies only zeroed bytes; placement new brings the mutex to life, and
	// shared_destructor ends it by an explicit destructor call.
	aec = new (mem) aec_shared();

	aec->sampc = prm->frame_size;
	aec->out = static_cast<int16_t *>(
		mem_zalloc(aec->sampc * sizeof(int16_t), nullptr));
	if (!aec->out) {
		err = ENOMEM;
		goto out;
	}

	{
		const int frame = (int)(prm->frame_size / prm->ch);
		// Both lengths are per channel: 8000 Hz mono at 20 ms gives frame 160 and tail 1600.
		const int tail = (int)(FILTER_FRAMES * frame);

		aec->state =
			prm->ch == 1
				? speex_echo_state_init(frame, tail)
				: speex_echo_state_init_mc(frame, tail,
							   prm->ch, prm->ch);
	}
	if (!aec->state) {
		err = ENOMEM;
		goto out;
	}

	{
		// The init calls take sizes only, so the rate is set separately; a refusal fails the whole
		// setup.
		spx_int32_t rate = (spx_int32_t)prm->srate;
		const int r =
			speex_echo_ctl(aec->state,
				       SPEEX_ECHO_SET_SAMPLING_RATE, &rate);
		if (r < 0) {
			eng_warning("speex_echo_ctl: err=%d\n", r);
			err = r;
		}
	}

	eng_info("Speex AEC loaded: enc=%uHz\n", prm->srate);

out:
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

/* speexdsp reads and writes exactly one frame: a block of another size
 * passes as it is. */
int encode(struct aufilt_enc_st *st, int16_t *sampv, size_t *sampc)
{
	if (!st || !sampc || !sampv)
		return 0;

	struct aec_shared *aec = filter_pair_shared<struct aec_shared>(st);

	if (*sampc != aec->sampc)
		return 0;

	std::lock_guard<std::mutex> guard(aec->lock);
	speex_echo_capture(aec->state, sampv, aec->out);
	// The cancelled frame is built in a separate buffer, then replaces the captured samples in
	// place.
	memcpy(sampv, aec->out, aec->sampc * sizeof(int16_t));
	return 0;
}

int decode(struct aufilt_dec_st *st, int16_t *sampv, size_t *sampc)
{
	if (!st || !sampc || !sampv)
		return 0;

	struct aec_shared *aec = filter_pair_shared<struct aec_shared>(st);

	if (*sampc != aec->sampc)
		return 0;

	std::lock_guard<std::mutex> guard(aec->lock);
	// This only reads sampv, so the frame goes on to be played unchanged.
	speex_echo_playback(aec->state, sampv);
	return 0;
}

struct aufilt speex_aec_filter = {
	LE_INIT, "speex_aec", encupd, encode, decupd, decode,
};

int speex_aec_init(void)
{
	aufilt_register(&speex_aec_filter);
	return 0;
}

int speex_aec_close(void)
{
	aufilt_unregister(&speex_aec_filter);
	return 0;
}

}

int speex_aec_filter_length(const struct aufilt_enc_st *st)
{
	spx_int32_t len = 0;

	if (!st)
		return 0;

	struct aec_shared *aec = filter_pair_shared<struct aec_shared>(st);

	// The audio threads may be inside the canceller, so even this query takes the lock.
	std::lock_guard<std::mutex> guard(aec->lock);
	speex_echo_ctl(aec->state, SPEEX_ECHO_GET_IMPULSE_RESPONSE_SIZE, &len);
	return (int)len;
}

const struct vorn_mod_export exports_speex_aec = {
	VORN_MODULE_ABI_VERSION, "speex_aec",	  "filter",
	speex_aec_init,		 speex_aec_close,
};
