/*
 * Sums a decimal text in 64 bits and rejects anything that is not purely digits; the clamping
 * reader builds on the strict one and maps its error codes to fallback values.
 */
#include "engine/ua/pl_num.h"

#include <cerrno>

extern "C" {
#include <re.h>
}

int pl_num_u32(const struct pl *pl, uint32_t max, uint32_t *v)
{
	uint64_t n = 0;
	int err = 0;

	if (!pl || !pl->p || !pl->l || !v)
		return EINVAL;

	for (size_t i = 0; i < pl->l; ++i) {
		const char c = pl->p[i];
		if (c < '0' || c > '9')
			return EINVAL;
		/* Past max the rest only has to be digits. */
		if (!err) {
			// n is at most max here, so this step stays below 2^36 and cannot overflow.
			n = n * 10 + (uint64_t)(c - '0');
			if (n > max)
				err = ERANGE;
		}
	}
	if (err)
		goto out;

	*v = (uint32_t)n;

out:
	return err;
}

uint32_t pl_num_clamp(const struct pl *pl, uint32_t lo, uint32_t hi,
		      uint32_t dflt)
{
	uint32_t v = 0;
	const int err = pl_num_u32(pl, hi, &v);

	if (err == ERANGE)
		return hi;
	if (err)
		return dflt;

	return v < lo ? lo : v;
}
