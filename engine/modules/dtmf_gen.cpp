#include "engine/modules/dtmf_gen.h"

#include <cerrno>
#include <cmath>

namespace {

struct dtmf_freq {
	char key;
	unsigned low;
	unsigned high;
};

/* ITU-T Q.23, ended by an entry with both frequencies 0. */
const struct dtmf_freq freq_table[] = {
	{'#', 941, 1477}, {'*', 941, 1209}, {'0', 941, 1336}, {'1', 697, 1209},
	{'2', 697, 1336}, {'3', 697, 1477}, {'4', 770, 1209}, {'5', 770, 1336},
	{'6', 770, 1477}, {'7', 852, 1209}, {'8', 852, 1336}, {'9', 852, 1477},
	{'A', 697, 1633}, {'B', 770, 1633}, {'C', 852, 1633}, {'D', 941, 1633},
	{0, 0, 0},
};

/* Each tone at a quarter of full scale: a key stays within +-16384. */
constexpr float amplitude = 8192.0f;

const struct dtmf_freq *freq_find(char key)
{
	const struct dtmf_freq *f = freq_table;

	while (f->low || f->high) {
		if (f->key == key)
			break;
		++f;
	}
	return f;
}

uint16_t clamp_ms(uint16_t ms)
{
	if (ms == 0)
		return DTMF_GEN_DEFAULT_MS;
	if (ms > DTMF_GEN_MAX_MS)
		return DTMF_GEN_MAX_MS;
	return ms;
}

void entry_set(struct dtmf_gen_entry *e, unsigned f1, unsigned f2,
	       unsigned srate, uint16_t ms)
{
	/* Worked out in double precision and rounded once: rounding after
	 * each float operation would put the tones a little off. */
	const float step1 = (float)(f1 * 6.2831855 / srate);
	const float step2 = (float)(f2 * 6.2831855 / srate);

	e->cos1 = (float)std::cos((double)step1);
	e->sin1 = (float)std::sin((double)step1);
	e->cos2 = (float)std::cos((double)step2);
	e->sin2 = (float)std::sin((double)step2);
	/* Only the low 16 bits are kept, as the entry holds them. */
	e->duration = (uint16_t)((uint64_t)ms * srate / 1000u);
}

uint16_t next_index(uint16_t i, unsigned n)
{
	return (uint16_t)((i + n) % DTMF_GEN_ENTRIES);
}

}

int dtmf_gen_put(struct dtmf_gen *gen, char key, unsigned srate,
		 uint16_t tone_ms, uint16_t pause_ms)
{
	if (!gen || !srate)
		return EINVAL;

	const uint16_t w = gen->write.load(std::memory_order_relaxed);
	const uint16_t r = gen->read.load(std::memory_order_acquire);

	/* A key needs two free entries. */
	if (next_index(w, 1) == r || next_index(w, 2) == r)
		return ENOMEM;

	const struct dtmf_freq *f = freq_find(key);

	entry_set(&gen->entries[w], f->low, f->high, srate, clamp_ms(tone_ms));
	entry_set(&gen->entries[next_index(w, 1)], 0, 0, srate,
		  clamp_ms(pause_ms));

	/* Publishes both entries to the reader. */
	gen->write.store(next_index(w, 2), std::memory_order_release);

	return 0;
}

bool dtmf_gen_is_empty(const struct dtmf_gen *gen)
{
	if (!gen)
		return true;

	return gen->read.load(std::memory_order_relaxed) ==
	       gen->write.load(std::memory_order_acquire);
}

int dtmf_gen_next_sample(struct dtmf_gen *gen, int16_t *sample)
{
	if (!gen || !sample)
		return EINVAL;

	for (;;) {
		const uint16_t r = gen->read.load(std::memory_order_relaxed);

		if (r == gen->write.load(std::memory_order_acquire))
			return EINVAL;

		const struct dtmf_gen_entry *e = &gen->entries[r];

		if (gen->sample == 0) {
			/* Every entry starts at phase 0. */
			gen->osc1_re = gen->osc2_re = 1.0f;
			gen->osc1_im = gen->osc2_im = 0.0f;
		}
		else if (gen->sample >= e->duration) {
			gen->sample = 0;
			gen->read.store(next_index(r, 1),
					std::memory_order_release);
			continue;
		}

		*sample = (int16_t)((gen->osc1_im + gen->osc2_im) * amplitude);

		const float re1 =
			gen->osc1_re * e->cos1 - gen->osc1_im * e->sin1;
		const float im1 =
			gen->osc1_re * e->sin1 + gen->osc1_im * e->cos1;
		const float re2 =
			gen->osc2_re * e->cos2 - gen->osc2_im * e->sin2;
		const float im2 =
			gen->osc2_re * e->sin2 + gen->osc2_im * e->cos2;

		gen->osc1_re = re1;
		gen->osc1_im = im1;
		gen->osc2_re = re2;
		gen->osc2_im = im2;
		++gen->sample;

		return 0;
	}
}
