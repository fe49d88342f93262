/*
 * Turns single 160-sample frames into GSM full-rate packets and back through libgsm. Each
 * direction has its own state holding one library handle, made by the update handler on first use
 * and kept until the state is released. The codec predicts from earlier frames, so encode and
 * decode must be called in stream order on the same state.
 */
#include "engine/modules/gsm.h"

#include <cerrno>

#include "engine/print.h"
#include "engine/ua/aucodec.h"

extern "C" {
#include <gsm.h>
#include <re.h>
}

/* A holder of one libgsm handle per direction. */
struct auenc_state {
	gsm enc;
};

struct audec_state {
	gsm dec;
};

namespace {

const size_t GSM_FRAME_SAMPLES = 160;
const size_t GSM_FRAME_BYTES = sizeof(gsm_frame);

void encode_destructor(void *arg)
{
	auto *st = static_cast<struct auenc_state *>(arg);

	if (st->enc)
		gsm_destroy(st->enc);
}

void decode_destructor(void *arg)
{
	auto *st = static_cast<struct audec_state *>(arg);

	if (st->dec)
		gsm_destroy(st->dec);
}

int encode_update(struct auenc_state **aesp, const struct aucodec *,
		  struct auenc_param *, const char *)
{
	struct auenc_state *st;
	int err = 0;

	if (!aesp)
		return EINVAL;
	if (*aesp)
		return 0;

	// Zeroed memory keeps enc null until gsm_create succeeds, which the destructor relies on.
	st = static_cast<struct auenc_state *>(
		mem_zalloc(sizeof(*st), encode_destructor));
	if (!st)
		return ENOMEM;

	st->enc = gsm_create();
	if (!st->enc)
		err = EPROTO;

	if (err)
		mem_deref(st);
	else
		*aesp = st;
	return err;
}

int decode_update(struct audec_state **adsp, const struct aucodec *,
		  const char *)
{
	struct audec_state *st;
	int err = 0;

	if (!adsp)
		return EINVAL;
	if (*adsp)
		return 0;

	st = static_cast<struct audec_state *>(
		mem_zalloc(sizeof(*st), decode_destructor));
	if (!st)
		return ENOMEM;

	st->dec = gsm_create();
	if (!st->dec)
		err = EPROTO;

	if (err)
		mem_deref(st);
	else
		*adsp = st;
	return err;
}

int encode(struct auenc_state *aes, uint8_t *buf, size_t *len,
	   const int16_t *sampv, size_t sampc)
{
	if (!aes || !buf || !len || !sampv)
		return EINVAL;
	// gsm_encode takes no length and reads 160 samples regardless; a shorter frame would be read
	// past its end and the rest of a longer one lost.
	if (sampc != GSM_FRAME_SAMPLES)
		return EPROTO;
	if (*len < GSM_FRAME_BYTES)
		return ENOMEM;

	/* libgsm only reads the samples; its prototype just lacks const. */
	gsm_encode(aes->enc, const_cast<gsm_signal *>(sampv), buf);
	*len = GSM_FRAME_BYTES;
	return 0;
}

int decode(struct audec_state *ads, int16_t *sampv, size_t *sampc,
	   const uint8_t *buf, size_t len)
{
	int ret;

	if (!ads || !sampv || !sampc || !buf)
		return EINVAL;
	if (*sampc < GSM_FRAME_SAMPLES)
		return ENOMEM;
	// The length is checked here because gsm_decode takes none and reads 33 bytes; bytes beyond
	// the first frame are ignored.
	if (len < GSM_FRAME_BYTES)
		return EBADMSG;

	ret = gsm_decode(ads->dec, const_cast<gsm_byte *>(buf), sampv);
	// libgsm reports a frame without the GSM magic nibble this way; *sampc is then left as it came
	// in.
	if (ret) {
		eng_warning("decode: gsm_decode() failed (ret=%d)\n", ret);
		return EPROTO;
	}

	*sampc = GSM_FRAME_SAMPLES;
	return 0;
}

struct aucodec gsm_codec = {
	{},	 "3",		"GSM",	 8000,		1,
	nullptr, encode_update, encode,	 decode_update, decode,
	nullptr, nullptr,	nullptr,
};

int gsm_module_init(void)
{
	aucodec_register(&gsm_codec);
	return 0;
}

int gsm_module_close(void)
{
	aucodec_unregister(&gsm_codec);
	return 0;
}

}

const struct vorn_mod_export exports_gsm = {
	VORN_MODULE_ABI_VERSION, "gsm", "codec", gsm_module_init,
	gsm_module_close,
};
