/*
 * Wraps spandsp's G.722 encoder and decoder as one codec record that module init registers. An
 * update handler creates the state for its direction once, and the encode or decode handler then
 * runs its frames through that same state, so the adaptive history carries over between packets.
 * The states are reference-counted re objects, and dropping the last reference frees the library's
 * part with them.
 */
#include "engine/modules/g722.h"

#include <cerrno>

#include "engine/ua/aucodec.h"

extern "C" {
#include <re.h>
#include <spandsp.h>
}

/* spandsp's states are opaque: each codec state holds the library's own
 * allocation and frees it in its destructor. */
struct auenc_state {
	g722_encode_state_t *enc;
};

struct audec_state {
	g722_decode_state_t *dec;
};

namespace {

/* 16 kHz linear samples in and out, one code word per byte. */
const int G722_BITRATE = 64000;
const int G722_OPTIONS = 0;

void encode_destructor(void *arg)
{
	auto *st = static_cast<struct auenc_state *>(arg);

	// Also runs for a state whose init failed, where the zeroed allocation leaves enc null.
	if (st->enc)
		g722_encode_free(st->enc);
}

void decode_destructor(void *arg)
{
	auto *st = static_cast<struct audec_state *>(arg);

	if (st->dec)
		g722_decode_free(st->dec);
}

int encode_update(struct auenc_state **aesp, const struct aucodec *ac,
		  struct auenc_param *, const char *)
{
	struct auenc_state *st;
	int err = 0;

	if (!aesp || !ac)
		return EINVAL;
	// An existing state is kept, since replacing it would lose the adaptation built up over
	// earlier frames.
	if (*aesp)
		return 0;

	st = static_cast<struct auenc_state *>(
		mem_zalloc(sizeof(*st), encode_destructor));
	if (!st)
		return ENOMEM;

	st->enc = g722_encode_init(nullptr, G722_BITRATE, G722_OPTIONS);
	if (!st->enc)
		err = EPROTO;

	if (err)
		mem_deref(st);
	else
		*aesp = st;
	return err;
}

int decode_update(struct audec_state **adsp, const struct aucodec *ac,
		  const char *)
{
	struct audec_state *st;
	int err = 0;

	if (!adsp || !ac)
		return EINVAL;
	if (*adsp)
		return 0;

	st = static_cast<struct audec_state *>(
		mem_zalloc(sizeof(*st), decode_destructor));
	if (!st)
		return ENOMEM;

	st->dec = g722_decode_init(nullptr, G722_BITRATE, G722_OPTIONS);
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
	int n;

	if (!aes || !buf || !len || !sampv)
		return EINVAL;
	// Two samples make one byte: a 20 ms frame of 320 samples at 16 kHz needs 160 bytes.
	if (*len < sampc / 2)
		return ENOMEM;
	/* The wideband filter takes samples in pairs and would read one
	 * past the end of an odd frame. */
	if (sampc % 2)
		return EPROTO;

	n = g722_encode(aes->enc, buf, sampv, (int)sampc);
	// Zero bytes also counts as failure here, so an empty frame gives EPROTO.
	if (n <= 0)
		return EPROTO;

	*len = (size_t)n;
	return 0;
}

int decode(struct audec_state *ads, int16_t *sampv, size_t *sampc,
	   const uint8_t *buf, size_t len)
{
	int n;

	if (!ads || !sampv || !sampc || !buf)
		return EINVAL;
	// Each byte expands to two samples, so 160 bytes need room for 320.
	if (*sampc < len * 2)
		return ENOMEM;

	n = g722_decode(ads->dec, sampv, buf, (int)len);
	if (n < 0)
		return EPROTO;

	*sampc = (size_t)n;
	return 0;
}

struct aucodec g722 = {
	{},	 "9",		"G722",	 8000,		1,
	nullptr, encode_update, encode,	 decode_update, decode,
	nullptr, nullptr,	nullptr,
};

int g722_module_init(void)
{
	aucodec_register(&g722);
	return 0;
}

int g722_module_close(void)
{
	aucodec_unregister(&g722);
	return 0;
}

}

const struct vorn_mod_export exports_g722 = {
	VORN_MODULE_ABI_VERSION, "g722", "codec", g722_module_init,
	g722_module_close,
};
