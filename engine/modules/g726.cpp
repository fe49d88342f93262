/*
 * Offers spandsp's G.726 codec under two names that differ only in how code words are packed into
 * bytes. Both records share the same handlers; the update handler compares the record's address to
 * pick the packing and fixes it in the state it creates. Encode and decode then work from that
 * state alone and need not know which record they serve.
 */
#include "engine/modules/g726.h"

#include <cerrno>

#include "engine/print.h"
#include "engine/ua/aucodec.h"

extern "C" {
#include <re.h>
#include <spandsp.h>
}

/* One spandsp G.726 state per direction; the library allocates it, the
 * destructor frees it. */
struct auenc_state {
	g726_state_t *st;
};

struct audec_state {
	g726_state_t *st;
};

namespace {

const int G726_BITRATE = 32000;

// Declared ahead because packing_of compares against this record, while the record's initializer
// needs the update handlers, which call packing_of.
extern struct aucodec g726_aal2;

/* spandsp's RIGHT packing fills each byte from its low bits (RFC 3551);
 * LEFT fills it from the high bits (AAL2). */
int packing_of(const struct aucodec *ac)
{
	// The choice rests on the record's address, so callers have to pass the registered record
	// itself: a copy of the AAL2 record, or null, would get RIGHT.
	return ac == &g726_aal2 ? G726_PACKING_LEFT : G726_PACKING_RIGHT;
}

void encode_destructor(void *arg)
{
	auto *st = static_cast<struct auenc_state *>(arg);

	if (st->st)
		g726_free(st->st);
}

void decode_destructor(void *arg)
{
	auto *st = static_cast<struct audec_state *>(arg);

	if (st->st)
		g726_free(st->st);
}

int encode_update(struct auenc_state **aesp, const struct aucodec *ac,
		  struct auenc_param *, const char *)
{
	struct auenc_state *st;
	int err = 0;

	if (!aesp)
		return EINVAL;
	if (*aesp)
		return 0;

	st = static_cast<struct auenc_state *>(
		mem_zalloc(sizeof(*st), encode_destructor));
	if (!st)
		return ENOMEM;

	st->st = g726_init(nullptr, G726_BITRATE, G726_ENCODING_LINEAR,
			   packing_of(ac));
	if (!st->st) {
		eng_warning("g726_init() encoder failed\n");
		err = EPROTO;
	}

	// The inner st is still null after a failed init, so the destructor skips g726_free and only
	// the holder is released.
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

	if (!adsp)
		return EINVAL;
	if (*adsp)
		return 0;

	st = static_cast<struct audec_state *>(
		mem_zalloc(sizeof(*st), decode_destructor));
	if (!st)
		return ENOMEM;

	st->st = g726_init(nullptr, G726_BITRATE, G726_ENCODING_LINEAR,
			   packing_of(ac));
	if (!st->st) {
		eng_warning("g726_init() decoder failed\n");
		err = EPROTO;
	}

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
	// At 32000 bit/s and 8000 Hz each sample takes 4 bits, so 160 samples fill 80 bytes.
	if (*len < sampc / 2)
		return ENOMEM;

	n = g726_encode(aes->st, buf, sampv, (int)sampc);
	if (n < 0)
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
	// 80 bytes in give 160 samples out; checked first because g726_decode is not told how much
	// room sampv has.
	if (*sampc < len * 2)
		return ENOMEM;

	n = g726_decode(ads->st, sampv, buf, (int)len);
	if (n < 0)
		return EPROTO;

	*sampc = (size_t)n;
	return 0;
}

struct aucodec g726_32 = {
	{},	 nullptr,	"G726-32", 8000,	  1,
	nullptr, encode_update, encode,	   decode_update, decode,
	nullptr, nullptr,	nullptr,
};

struct aucodec g726_aal2 = {
	{},	 nullptr,	"AAL2-G726-32", 8000,	       1,
	nullptr, encode_update, encode,		decode_update, decode,
	nullptr, nullptr,	nullptr,
};

int g726_module_init(void)
{
	aucodec_register(&g726_32);
	aucodec_register(&g726_aal2);
	return 0;
}

int g726_module_close(void)
{
	aucodec_unregister(&g726_aal2);
	aucodec_unregister(&g726_32);
	return 0;
}

}

const struct vorn_mod_export exports_g726_32 = {
	VORN_MODULE_ABI_VERSION, "g726_32",	    "codec",
	g726_module_init,	 g726_module_close,
};
