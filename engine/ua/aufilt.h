#pragma once

/*
 * Audio filter registry. Filters run in registration order on the sending
 * side and in reverse order on the receiving side (the audio stream keeps
 * the per-call filter states). Engine thread only.
 */

#include <cstddef>
#include <cstdint>

extern "C" {
#include <re.h>
}

struct aufilt;

/* Parameters a filter state is set up for. */
struct aufilt_prm {
	uint32_t srate;
	uint8_t ch;
	uint32_t frame_size; /* samples per packet, all channels */
};

/* Common head of every filter state: the filter it belongs to and the
 * element that links it into a stream's filter list. A filter's own state
 * struct starts with this. */
struct aufilt_enc_st {
	const struct aufilt *af;
	struct le le;
};
struct aufilt_dec_st {
	const struct aufilt *af;
	struct le le;
};

/* ctx: one slot shared by the encoder and decoder update of the same call,
 * so both sides of one filter can share state (an echo canceller). */
typedef int(aufilt_encupd_h)(struct aufilt_enc_st **stp, void **ctx,
			     const struct aufilt *af, struct aufilt_prm *prm);
typedef int(aufilt_encode_h)(struct aufilt_enc_st *st, int16_t *sampv,
			     size_t *sampc);
typedef int(aufilt_decupd_h)(struct aufilt_dec_st **stp, void **ctx,
			     const struct aufilt *af, struct aufilt_prm *prm);
typedef int(aufilt_decode_h)(struct aufilt_dec_st *st, int16_t *sampv,
			     size_t *sampc);

/* Filled by the filter module; any handler may be NULL. */
struct aufilt {
	struct le le;
	const char *name;
	aufilt_encupd_h *encupdh;
	aufilt_encode_h *ench;
	aufilt_decupd_h *decupdh;
	aufilt_decode_h *dech;
};

void aufilt_register(struct aufilt *af);
void aufilt_unregister(struct aufilt *af);
/* Each element's data is a struct aufilt, in registration order. */
struct list *aufilt_list(void);
