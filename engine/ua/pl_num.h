#pragma once

/*
 * Numbers in texts from peers (header values, SDP attributes, bodies).
 * libre's pl_u32 wraps a long number around (4294967316 reads as 20) and
 * takes no notice of what follows the digits; these read the whole text
 * as one unsigned decimal number, without sign or blank, and never wrap.
 */

#include <cstdint>

struct pl;

/* 0 and *v set when pl holds only digits and their value is at most max;
 * EINVAL when it is empty or holds anything but digits; ERANGE when the
 * value is above max (*v untouched on error). */
int pl_num_u32(const struct pl *pl, uint32_t max, uint32_t *v);

/* The number of pl clamped to [lo, hi]: a value above hi (however long)
 * gives hi, one below lo gives lo; dflt when pl is not a number. */
uint32_t pl_num_clamp(const struct pl *pl, uint32_t lo, uint32_t hi,
		      uint32_t dflt);
