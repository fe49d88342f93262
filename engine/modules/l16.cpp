/*
 * Carries samples uncompressed, changing only their byte order between host and network. One
 * encode and decode pair serves every record, because rate and channel count do not affect the
 * conversion: each call treats its samples as one flat array, so stereo passes through in the
 * order it came.
 */
#include "engine/modules/l16.h"

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>

#include "engine/ua/aucodec.h"

extern "C" {
#include <re.h>
}

namespace {

int encode(struct auenc_state *, uint8_t *buf, size_t *len,
	   const int16_t *sampv, size_t sampc)
{
	if (!buf || !len || !sampv)
		return EINVAL;
	if (*len < sampc * 2)
		return ENOMEM;

	for (size_t i = 0; i < sampc; i++) {
		const auto v = (uint16_t)sampv[i];

		// Shifting puts the high byte first on hosts of either byte order: 0x1234 is sent as 0x12,
		// 0x34.
		buf[2 * i] = (uint8_t)(v >> 8);
		buf[2 * i + 1] = (uint8_t)(v & 0xff);
	}
	*len = sampc * 2;
	return 0;
}

int decode(struct audec_state *, int16_t *sampv, size_t *sampc,
	   const uint8_t *buf, size_t len)
{
	size_t n;

	if (!sampv || !sampc || !buf || !len)
		return EINVAL;

	// An odd trailing byte is dropped: 5 bytes give 2 samples.
	n = len / 2;
	if (*sampc < n)
		return ENOMEM;

	for (size_t i = 0; i < n; i++) {
		uint16_t v;

		// Copied with memcpy because buf may not be aligned for a 16-bit read.
		memcpy(&v, &buf[2 * i], sizeof(v));
		sampv[i] = (int16_t)ntohs(v);
	}
	*sampc = n;
	return 0;
}

#define L16_RECORD(pt, srate, ch)                                             \
	{                                                                     \
		{}, pt, "L16", srate, ch, nullptr, nullptr, encode, nullptr,  \
			decode, nullptr, nullptr, nullptr                     \
	}

struct aucodec l16v[] = {
	L16_RECORD(nullptr, 48000, 2), L16_RECORD("10", 44100, 2),
	L16_RECORD(nullptr, 32000, 2), L16_RECORD(nullptr, 16000, 2),
	L16_RECORD(nullptr, 8000, 2),  L16_RECORD(nullptr, 48000, 1),
	L16_RECORD("11", 44100, 1),    L16_RECORD(nullptr, 32000, 1),
	L16_RECORD(nullptr, 16000, 1), L16_RECORD(nullptr, 8000, 1),
};

int l16_module_init(void)
{
	for (struct aucodec &ac : l16v)
		aucodec_register(&ac);
	return 0;
}

int l16_module_close(void)
{
	for (struct aucodec &ac : l16v)
		aucodec_unregister(&ac);
	return 0;
}

}

const struct vorn_mod_export exports_l16 = {
	VORN_MODULE_ABI_VERSION, "l16", "codec", l16_module_init,
	l16_module_close,
};
