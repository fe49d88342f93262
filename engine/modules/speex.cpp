/*
 * Connects libspeex to the engine's codec records. One set of handlers serves the six records; the
 * update handlers take rate and channel count from the record and create a state once, later calls
 * leaving it as it is. Encode packs a packet's frames into one bit buffer and closes it with a
 * terminator, and decode reads frames until that terminator or the padding. Stereo travels as a
 * mono frame plus side information, folded before coding and spread again after decoding or
 * concealment. The peer's format parameters change only the encoder, and only at its creation.
 */
#include "engine/modules/speex.h"

#include <cerrno>
#include <cstring>

#include "engine/print.h"
#include "engine/ua/aucodec.h"

extern "C" {
#include <re.h>
#include <speex/speex.h>
#include <speex/speex_callbacks.h>
#include <speex/speex_stereo.h>
}

namespace {

/* Largest frame: 20 ms of ultra-wideband stereo. */
const size_t SPEEX_MAX_FRAME = 2 * 640;

}

struct auenc_state {
	void *enc;
	// Gathers one packet's bits; encode empties it after writing, so nothing carries over to the
	// next packet.
	SpeexBits bits;
	uint32_t frame_size; /* samples per channel and frame */
	uint8_t channels;
	int16_t frame[SPEEX_MAX_FRAME]; /* the library folds stereo in place */
};

// The decoder's stereo handler gets a pointer to the stereo member, so a state must stay where it
// was allocated.
struct audec_state {
	void *dec;
	SpeexBits bits;
	SpeexStereoState stereo;
	SpeexCallback callback;
	uint32_t frame_size;
	uint8_t channels;
};

namespace {

/* Encoder and decoder parameters of this system. */
const spx_int32_t SPEEX_QUALITY = 3;
const spx_int32_t SPEEX_COMPLEXITY = 2;
const spx_int32_t SPEEX_ENHANCEMENT = 0;
const spx_int32_t SPEEX_VBR = 0;
const spx_int32_t SPEEX_VAD = 0;

/* Less than this many bits left is padding, not another frame. */
const int SPEEX_MIN_FRAME_BITS = 43;
/* Highest mode value a peer may ask for (RFC 5574); the narrowband
 * encoder indexes a table with it and does not check it. */
const uint32_t SPEEX_MAX_MODE = 10;
/* Smallest output buffer encode accepts. */
const size_t SPEEX_MIN_PACKET = 128;

// The records point at this buffer, so it is filled before they are registered.
char speex_fmtp[128];

const SpeexMode *mode_of(uint32_t srate)
{
	switch (srate) {

	case 16000:
		return speex_lib_get_mode(SPEEX_MODEID_WB);
	case 32000:
		return speex_lib_get_mode(SPEEX_MODEID_UWB);
	default:
		return speex_lib_get_mode(SPEEX_MODEID_NB);
	}
}

void encode_destructor(void *arg)
{
	auto *st = static_cast<struct auenc_state *>(arg);

	// Also runs for a state whose encoder could not be created; bits is then still zeroed and owns
	// no buffer to free.
	speex_bits_destroy(&st->bits);
	if (st->enc)
		speex_encoder_destroy(st->enc);
}

void decode_destructor(void *arg)
{
	auto *st = static_cast<struct audec_state *>(arg);

	speex_bits_destroy(&st->bits);
	if (st->dec)
		speex_decoder_destroy(st->dec);
}

bool is_number(const struct pl *pl)
{
	// Nine digits at most keep the value within 32 bits, so pl_u32 cannot wrap round to a small,
	// valid-looking mode.
	if (!pl->l || pl->l > 9)
		return false;
	for (size_t i = 0; i < pl->l; i++) {
		if (pl->p[i] < '0' || pl->p[i] > '9')
			return false;
	}
	return true;
}

void apply_mode(struct auenc_state *st, const struct pl *val)
{
	struct pl mode = *val;
	spx_int32_t m;
	int ret;

	// The value may come quoted, as in our own offer. The length test keeps a single quote
	// character from counting as both ends.
	if (val->l >= 2 && val->p[0] == '"' && val->p[val->l - 1] == '"') {
		mode.p = val->p + 1;
		mode.l = val->l - 2;
	}

	/* A list of modes ("1,any") names the peer's preferred one first. */
	for (size_t i = 0; i < mode.l; i++) {
		if (mode.p[i] == ',') {
			mode.l = i;
			break;
		}
	}

	// Leaves the mode that the quality setting chose. Only the first entry counts here: "any,1"
	// ends up as "any", while "1,any" sets mode 1.
	if (0 == pl_strcasecmp(&mode, "any"))
		return;

	if (!is_number(&mode) || pl_u32(&mode) > SPEEX_MAX_MODE) {
		eng_warning("invalid mode value %r\n", val);
		return;
	}

	m = (spx_int32_t)pl_u32(&mode);
	eng_info("SPEEX_SET_MODE: mode=%d\n", m);
	ret = speex_encoder_ctl(st->enc, SPEEX_SET_MODE, &m);
	if (ret)
		eng_warning("SPEEX_SET_MODE: ret=%d\n", ret);
}

void apply_vbr(struct auenc_state *st, const struct pl *val)
{
	spx_int32_t vbr = 0, vad = 0;
	int ret;

	if (0 == pl_strcasecmp(val, "on")) {
		vbr = 1;
	}
	else if (0 == pl_strcasecmp(val, "off")) {
	}
	else if (0 == pl_strcasecmp(val, "vad")) {
		vad = 1;
	}
	else {
		eng_warning("invalid vbr value %r\n", val);
	}

	// Both settings are always written, so "vad" also clears VBR. An unknown value arrives here
	// with both at 0 and acts like "off" after its warning.
	eng_info("Setting VBR=%d VAD=%d\n", vbr, vad);
	ret = speex_encoder_ctl(st->enc, SPEEX_SET_VBR, &vbr);
	if (ret)
		eng_warning("SPEEX_SET_VBR: ret=%d\n", ret);
	ret = speex_encoder_ctl(st->enc, SPEEX_SET_VAD, &vad);
	if (ret)
		eng_warning("SPEEX_SET_VAD: ret=%d\n", ret);
}

/* cng=off asks the sender to stop sending in silence, which Speex does
 * with discontinuous transmission. */
void apply_cng(struct auenc_state *st, const struct pl *val)
{
	spx_int32_t dtx = 0;
	int ret;

	// Any other value switches discontinuous transmission off.
	if (0 == pl_strcasecmp(val, "off"))
		dtx = 1;

	ret = speex_encoder_ctl(st->enc, SPEEX_SET_DTX, &dtx);
	if (ret)
		eng_warning("SPEEX_SET_DTX: ret=%d\n", ret);
}

void param_handler(const struct pl *name, const struct pl *val, void *arg)
{
	auto *st = static_cast<struct auenc_state *>(arg);

	if (0 == pl_strcasecmp(name, "mode"))
		apply_mode(st, val);
	else if (0 == pl_strcasecmp(name, "vbr"))
		apply_vbr(st, val);
	else if (0 == pl_strcasecmp(name, "cng"))
		apply_cng(st, val);
	else
		eng_info("unknown Speex param: %r=%r\n", name, val);
}

// The library takes a pointer to the value, hence the by-value parameter whose address is passed.
// A refused setting is only logged and the encoder is used without it.
void encoder_ctl(void *enc, int request, spx_int32_t value, const char *name)
{
	int ret = speex_encoder_ctl(enc, request, &value);

	if (ret)
		eng_warning("%s: %d\n", name, ret);
}

int encode_update(struct auenc_state **aesp, const struct aucodec *ac,
		  struct auenc_param *prm, const char *fmtp)
{
	struct auenc_state *st;
	spx_int32_t frame_size;
	int ret;
	int err = 0;

	if (!aesp || !ac || !prm)
		return EINVAL;
	// Tested before the existing state, so an update to another packet time is refused even for a
	// running encoder, which stays unchanged.
	if (prm->ptime != 20)
		return EPROTO;
	if (*aesp)
		return 0;

	st = static_cast<struct auenc_state *>(
		mem_zalloc(sizeof(*st), encode_destructor));
	if (!st)
		return ENOMEM;

	// 20 ms of samples per channel: 32000 Hz gives 640, 8000 Hz gives 160.
	st->frame_size = ac->srate * 160 / 8000;
	st->channels = ac->ch;

	st->enc = speex_encoder_init(mode_of(ac->srate));
	if (!st->enc) {
		err = ENOMEM;
		goto out;
	}

	speex_bits_init(&st->bits);

	encoder_ctl(st->enc, SPEEX_SET_QUALITY, SPEEX_QUALITY,
		    "SPEEX_SET_QUALITY");
	encoder_ctl(st->enc, SPEEX_SET_COMPLEXITY, SPEEX_COMPLEXITY,
		    "SPEEX_SET_COMPLEXITY");
	encoder_ctl(st->enc, SPEEX_SET_VBR, SPEEX_VBR, "SPEEX_SET_VBR");
	encoder_ctl(st->enc, SPEEX_SET_VAD, SPEEX_VAD, "SPEEX_SET_VAD");

	// Starts with the computed size, so that a failed query leaves a usable value.
	frame_size = (spx_int32_t)st->frame_size;
	ret = speex_encoder_ctl(st->enc, SPEEX_GET_FRAME_SIZE, &frame_size);
	if (ret)
		eng_warning("SPEEX_GET_FRAME_SIZE: %d\n", ret);
	st->frame_size = (uint32_t)frame_size;

	// st->frame must hold a whole frame; 2 * 640 just fits. Zero channels would make encode take a
	// remainder by zero.
	if (!st->channels || st->channels > 2 ||
	    st->channels * st->frame_size > SPEEX_MAX_FRAME) {
		err = EPROTO;
		goto out;
	}

	// Applied after the defaults, so that the peer's wishes override them.
	if (str_isset(fmtp)) {
		struct pl params;

		pl_set_str(&params, fmtp);
		fmt_param_apply(&params, param_handler, st);
	}

out:
	// The destructor frees whatever was set up, and the caller's pointer is written only on
	// success.
	if (err)
		mem_deref(st);
	else
		*aesp = st;
	return err;
}

int encode(struct auenc_state *st, uint8_t *buf, size_t *len,
	   const int16_t *sampv, size_t sampc)
{
	const size_t frame = st ? (size_t)st->channels * st->frame_size : 0;
	int n;

	if (!st || !buf || !len)
		return EINVAL;
	if (*len < SPEEX_MIN_PACKET)
		return ENOMEM;
	/* The library reads whole frames only. */
	if (sampv && sampc % frame)
		return EPROTO;

	if (sampv && sampc) {
		for (size_t i = 0; i < sampc; i += frame) {
			int ret;

			memcpy(st->frame, &sampv[i], frame * sizeof(int16_t));
			// The stereo information goes into the bits ahead of the mono frame it describes, so
			// the decoder has it when that frame is spread.
			if (st->channels == 2)
				speex_encode_stereo_int(st->frame,
							(int)st->frame_size,
							&st->bits);
			ret = speex_encode_int(st->enc, st->frame, &st->bits);
			if (ret != 1)
				eng_warning("speex_encode_int: ret=%d\n", ret);
		}
	}
	else {
		/* Silence: a frame of the "null" mode. */
		speex_bits_pack(&st->bits, 0, 5);
	}

	/* Terminator code, so the decoder stops at the padding. */
	speex_bits_pack(&st->bits, 15, 5);

	// The library takes an int, so a larger capacity is capped before the cast. A silence packet
	// has 5 + 5 bits and takes 2 bytes.
	n = speex_bits_write(&st->bits, reinterpret_cast<char *>(buf),
			     (int)(*len > 0x7fffffff ? 0x7fffffff : *len));
	*len = n > 0 ? (size_t)n : 0;
	speex_bits_reset(&st->bits);
	return 0;
}

int decode_update(struct audec_state **adsp, const struct aucodec *ac,
		  const char *)
{
	struct audec_state *st;
	spx_int32_t enh = SPEEX_ENHANCEMENT;
	int ret;
	int err = 0;

	if (!adsp || !ac)
		return EINVAL;
	if (*adsp)
		return 0;

	st = static_cast<struct audec_state *>(
		mem_zalloc(sizeof(*st), decode_destructor));
	if (!st)
		return ENOMEM;

	st->frame_size = ac->srate * 160 / 8000;
	st->channels = ac->ch;

	st->dec = speex_decoder_init(mode_of(ac->srate));
	if (!st->dec) {
		err = ENOMEM;
		goto out;
	}

	speex_bits_init(&st->bits);

	if (st->channels == 2) {
		const SpeexStereoState init = SPEEX_STEREO_STATE_INIT;

		eng_info("decoder: Stereo enabled\n");
		st->stereo = init;
		// Lets the decoder pass in-band stereo information to the library's handler, which stores
		// it in st->stereo for speex_decode_stereo_int.
		st->callback.callback_id = SPEEX_INBAND_STEREO;
		st->callback.func = speex_std_stereo_request_handler;
		st->callback.data = &st->stereo;
		speex_decoder_ctl(st->dec, SPEEX_SET_HANDLER, &st->callback);
	}

	ret = speex_decoder_ctl(st->dec, SPEEX_SET_ENH, &enh);
	if (ret)
		eng_warning("SPEEX_SET_ENH: %d\n", ret);

out:
	if (err)
		mem_deref(st);
	else
		*adsp = st;
	return err;
}

int decode(struct audec_state *st, int16_t *sampv, size_t *sampc,
	   const uint8_t *buf, size_t len)
{
	size_t frame, nsamp = 0;

	if (!st || !sampv || !sampc || !buf)
		return EINVAL;

	frame = (size_t)st->channels * st->frame_size;

	// Replaces whatever was left of the previous packet.
	speex_bits_read_from(&st->bits, reinterpret_cast<const char *>(buf),
			     (int)len);

	while (speex_bits_remaining(&st->bits) >= SPEEX_MIN_FRAME_BITS) {
		int ret;

		// nsamp grows only after this check, so the subtraction cannot wrap. Example: wideband
		// stereo needs 640 samples per frame, so room for 1280 takes two frames and a third fails
		// with ENOMEM.
		if (*sampc - nsamp < frame)
			return ENOMEM;

		ret = speex_decode_int(st->dec, &st->bits, &sampv[nsamp]);
		// -1 is the normal end at the terminator and is not logged. After any negative result the
		// frames decoded so far are still returned as success.
		if (ret < 0) {
			if (ret == -2)
				eng_warning("decode: corrupt stream\n");
			else if (ret != -1)
				eng_warning("decode: speex_decode_int:"
					    " ret=%d\n",
					    ret);
			break;
		}

		// The decoder wrote frame_size mono samples; they are widened in place to twice as many,
		// which is why the room was checked for both channels.
		if (st->channels == 2)
			speex_decode_stereo_int(&sampv[nsamp],
						(int)st->frame_size,
						&st->stereo);
		nsamp += frame;
	}

	*sampc = nsamp;
	return 0;
}

/* A frame made up by the library in place of a lost one; stereo streams
 * get it spread to both channels like a received frame. */
int conceal(struct audec_state *st, int16_t *sampv, size_t *sampc)
{
	size_t frame;

	if (!st || !sampv || !sampc)
		return EINVAL;

	frame = (size_t)st->channels * st->frame_size;
	if (*sampc < frame)
		return ENOMEM;

	// Null bits tell the decoder that the frame was lost, and it extrapolates from its own
	// history.
	speex_decode_int(st->dec, nullptr, sampv);
	if (st->channels == 2)
		speex_decode_stereo_int(sampv, (int)st->frame_size,
					&st->stereo);

	*sampc = frame;
	return 0;
}

#define SPEEX_RECORD(srate, ch)                                               \
	{                                                                     \
		{}, nullptr, "speex", srate, ch, speex_fmtp, encode_update,   \
			encode, decode_update, decode, conceal, nullptr,      \
			nullptr                                               \
	}

// The registry works with these records themselves and keeps its data in their first field, so
// they are neither const nor temporary.
struct aucodec speexv[] = {
	SPEEX_RECORD(32000, 2), SPEEX_RECORD(16000, 2), SPEEX_RECORD(8000, 2),
	SPEEX_RECORD(32000, 1), SPEEX_RECORD(16000, 1), SPEEX_RECORD(8000, 1),
};

int speex_module_init(void)
{
	const char *vbr = SPEEX_VAD ? "vad" : SPEEX_VBR ? "on" : "off";

	// With the constants above this gives mode="7";vbr=off;cng=on.
	re_snprintf(speex_fmtp, sizeof(speex_fmtp), "mode=\"7\";vbr=%s;cng=on",
		    vbr);

	for (struct aucodec &ac : speexv)
		aucodec_register(&ac);
	return 0;
}

int speex_module_close(void)
{
	for (struct aucodec &ac : speexv)
		aucodec_unregister(&ac);
	return 0;
}

}

const struct vorn_mod_export exports_speex = {
	VORN_MODULE_ABI_VERSION, "speex", "codec", speex_module_init,
	speex_module_close,
};
