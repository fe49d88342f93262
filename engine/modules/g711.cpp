/*
 * Converts G.711 audio one sample to one byte and back through librem's per-sample converters, for
 * mu-law and A-law. Module init registers the two codec records, and the handlers are reached
 * through the function pointers in them. No state passes between calls, so each handler works from
 * its arguments alone. The length argument carries the output buffer's capacity in and the amount
 * written out.
 */
#include "engine/modules/g711.h"

#include <cerrno>
#include <cstdint>

#include "engine/ua/aucodec.h"

extern "C" {
#include <re.h>
#include <rem.h>
}

namespace {

/* librem's converters negate the sample in 16 bits: -32768 stays negative,
 * so u-law turns full-scale negative into silence and A-law reads before
 * its table. One step up gives the right code for both. */
inline int16_t g711_safe(int16_t s)
{
	return s == INT16_MIN ? (int16_t)(INT16_MIN + 1) : s;
}

int pcmu_encode(struct auenc_state *, uint8_t *buf, size_t *len,
		const int16_t *sampv, size_t sampc)
{
	if (!buf || !len || !sampv)
		return EINVAL;
	// The capacity comes in through *len: 160 samples need 160 bytes, and a smaller buffer is
	// refused before anything is written, leaving *len as it was.
	if (*len < sampc)
		return ENOMEM;

	for (size_t i = 0; i < sampc; i++)
		buf[i] = g711_pcm2ulaw(g711_safe(sampv[i]));
	*len = sampc;
	return 0;
}

int pcmu_decode(struct audec_state *, int16_t *sampv, size_t *sampc,
		const uint8_t *buf, size_t len)
{
	if (!sampv || !sampc || !buf)
		return EINVAL;
	// Here *sampc counts samples, not bytes, so a 160-byte packet needs room for 160 int16_t
	// values.
	if (*sampc < len)
		return ENOMEM;

	for (size_t i = 0; i < len; i++)
		sampv[i] = g711_ulaw2pcm(buf[i]);
	*sampc = len;
	return 0;
}

int pcma_encode(struct auenc_state *, uint8_t *buf, size_t *len,
		const int16_t *sampv, size_t sampc)
{
	if (!buf || !len || !sampv)
		return EINVAL;
	if (*len < sampc)
		return ENOMEM;

	for (size_t i = 0; i < sampc; i++)
		buf[i] = g711_pcm2alaw(g711_safe(sampv[i]));
	*len = sampc;
	return 0;
}

int pcma_decode(struct audec_state *, int16_t *sampv, size_t *sampc,
		const uint8_t *buf, size_t len)
{
	if (!sampv || !sampc || !buf)
		return EINVAL;
	if (*sampc < len)
		return ENOMEM;

	for (size_t i = 0; i < len; i++)
		sampv[i] = g711_alaw2pcm(buf[i]);
	*sampc = len;
	return 0;
}

struct aucodec pcmu = {
	{},	     "0",     "PCMU",	   8000,    1,	     nullptr, nullptr,
	pcmu_encode, nullptr, pcmu_decode, nullptr, nullptr, nullptr,
};

struct aucodec pcma = {
	{},	     "8",     "PCMA",	   8000,    1,	     nullptr, nullptr,
	pcma_encode, nullptr, pcma_decode, nullptr, nullptr, nullptr,
};

int module_init(void)
{
	aucodec_register(&pcmu);
	aucodec_register(&pcma);
	return 0;
}

int module_close(void)
{
	aucodec_unregister(&pcma);
	aucodec_unregister(&pcmu);
	return 0;
}

}

const struct vorn_mod_export exports_g711 = {
	VORN_MODULE_ABI_VERSION,
	"g711",
	"audio codec",
	module_init,
	module_close,
};
