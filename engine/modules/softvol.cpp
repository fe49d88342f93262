/*
 * Scales a stream's 16-bit samples in place in both directions; received audio is also metered and
 * can be levelled by the AGC. The two update handlers each create a state for their side and share
 * one level_meter through the filter context, allocated by whichever side comes first. Decode runs
 * the meter, then the AGC, then the volume, so the published level is that of the audio before any
 * gain. That level leaves through one atomic, while the AGC's history stays in the receiving
 * state.
 */
#include "engine/modules/softvol.h"

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "engine/ua/aufilt.h"
#include "engine/ua/conf.h"

extern "C" {
#include <re.h>
}

namespace {

/* A gain that takes the block's peak beyond this would clip the loudest
 * speech; the AGC stops there. */
constexpr float AGC_PEAK_LIMIT = 16535.0f;

/* Written by the receiving path, read from any thread. */
std::atomic<int> rx_level{0};

/* Shared by a stream's two sides through the filter context. */
struct level_meter {
	uint32_t period; /* samples per window */
	uint32_t counter;
	uint32_t peak;
};

struct softvol_enc {
	struct aufilt_enc_st af; /* first: the stream sees this head */
	struct level_meter *meter;
};

// Peaks fill the ring from slot 0, so the first count entries are valid; once count reaches the
// ring's size, index points at the oldest one, which is overwritten next.
struct agc_state {
	float gain;
	uint16_t peaks[SOFTVOL_AGC_RING];
	int count;
	int index;
};

struct softvol_dec {
	struct aufilt_dec_st af;
	struct level_meter *meter;
	struct agc_state agc;
};

int meter_attach(struct level_meter **mp, void **ctx,
		 const struct aufilt_prm *prm)
{
	if (!mp || !ctx || !prm)
		return EINVAL;

	// The second side takes its own reference. The one from the allocation belongs to the side
	// that came first, so the meter lives until both states are released.
	if (*ctx) {
		*mp = static_cast<struct level_meter *>(mem_ref(*ctx));
		return 0;
	}

	auto *m = static_cast<struct level_meter *>(
		mem_zalloc(sizeof(struct level_meter), nullptr));
	if (!m)
		return ENOMEM;

	m->period = prm->srate / 10;
	*ctx = m;
	*mp = m;
	return 0;
}

void enc_destructor(void *arg)
{
	auto *st = static_cast<struct softvol_enc *>(arg);

	// Also runs when meter_attach failed: the meter is then null, which mem_deref accepts.
	list_unlink(&st->af.le);
	mem_deref(st->meter);
}

void dec_destructor(void *arg)
{
	auto *st = static_cast<struct softvol_dec *>(arg);

	list_unlink(&st->af.le);
	mem_deref(st->meter);
}

int encupd(struct aufilt_enc_st **stp, void **ctx, const struct aufilt *af,
	   struct aufilt_prm *prm)
{
	struct softvol_enc *st;
	int err;

	if (!stp || !ctx || !af || !prm)
		return EINVAL;
	if (*stp)
		return 0;

	st = static_cast<struct softvol_enc *>(
		mem_zalloc(sizeof(*st), enc_destructor));
	if (!st) {
		err = ENOMEM;
		goto out;
	}

	err = meter_attach(&st->meter, ctx, prm);
	if (err) {
		st = static_cast<struct softvol_enc *>(mem_deref(st));
		goto out;
	}

	st->af.af = af;
	*stp = &st->af;

out:
	/* A new stream starts with a silent meter. */
	rx_level.store(0, std::memory_order_relaxed);
	return err;
}

int decupd(struct aufilt_dec_st **stp, void **ctx, const struct aufilt *af,
	   struct aufilt_prm *prm)
{
	struct softvol_dec *st;
	int err;

	if (!stp || !ctx || !af || !prm)
		return EINVAL;
	if (*stp)
		return 0;

	st = static_cast<struct softvol_dec *>(
		mem_zalloc(sizeof(*st), dec_destructor));
	if (!st)
		return ENOMEM;

	// The memory is zeroed, and the smoothing in agc_run must start from unity, not from 0.
	st->agc.gain = 1.0f;

	err = meter_attach(&st->meter, ctx, prm);
	if (err) {
		mem_deref(st);
		return err;
	}

	st->af.af = af;
	*stp = &st->af;
	return 0;
}

void scale_block(int16_t *sampv, size_t sampc, uint32_t vol)
{
	for (size_t i = 0; i < sampc; i++)
		sampv[i] = softvol_scale(sampv[i], vol);
}

uint32_t abs_sample(int16_t s)
{
	// Widened before negating: -32768 gives 32768, which does not fit int16_t.
	return s < 0 ? (uint32_t)(-(int32_t)s) : (uint32_t)s;
}

void meter_run(struct level_meter *m, const int16_t *sampv, size_t sampc)
{
	for (size_t i = 0; i < sampc; i++) {
		const uint32_t a = abs_sample(sampv[i]);

		if (a > m->peak)
			m->peak = a;

		// Windows run on across blocks, as counter and peak stay in the meter.
		if (++m->counter > m->period) {
			rx_level.store((int)m->peak,
				       std::memory_order_relaxed);
			m->peak = 0;
			m->counter = 0;
		}
	}
}

void agc_run(struct agc_state *agc, const struct config_agc_rx *cfg,
	     int16_t *sampv, size_t sampc)
{
	uint16_t e = 0;

	for (size_t i = 0; i < sampc; i++)
		e = std::max<uint16_t>(e, (uint16_t)abs_sample(sampv[i]));

	agc->peaks[agc->index] = e;
	agc->index = (agc->index + 1) % SOFTVOL_AGC_RING;
	if (agc->count < SOFTVOL_AGC_RING)
		++agc->count;

	if (agc->count < SOFTVOL_AGC_START)
		return;

	const uint16_t p =
		*std::max_element(agc->peaks, agc->peaks + agc->count);

	/* Digital silence over the whole window says nothing about the level
	 * the far end speaks at: keep the gain rather than divide by zero. */
	if (p > 0) {
		// Example: target 8000 and window peak 4000 want a gain of 2; from gain 1 with rate 0.1
		// this block gets 1.1.
		const float wanted = (float)cfg->target / (float)p;
		const float rate = wanted >= agc->gain ? cfg->attack_rate
						       : cfg->release_rate;

		agc->gain = agc->gain * (1.0f - rate) + wanted * rate;
	}

	// Uses this block's own peak: at e = 8000 a gain of 3 drops to about 2.07. A silent block has
	// e = 0 and never reaches the division.
	if (agc->gain * (float)e > AGC_PEAK_LIMIT)
		agc->gain = AGC_PEAK_LIMIT / (float)e;
	if (agc->gain > cfg->max_gain)
		agc->gain = cfg->max_gain;
	// Comes last, so unity wins over both upper limits; the negated test also turns a NaN into 1.
	if (!(agc->gain >= 1.0f))
		agc->gain = 1.0f;

	for (size_t i = 0; i < sampc; i++)
		sampv[i] = (int16_t)(agc->gain * (float)sampv[i]);
}

int encode(struct aufilt_enc_st *st, int16_t *sampv, size_t *sampc)
{
	if (!st || !sampc || (*sampc && !sampv))
		return 0;

	scale_block(sampv, *sampc, conf_config()->softvol.tx.load());
	return 0;
}

int decode(struct aufilt_dec_st *st, int16_t *sampv, size_t *sampc)
{
	if (!st || !sampc || (*sampc && !sampv))
		return 0;

	auto *sv = reinterpret_cast<struct softvol_dec *>(st);
	const struct config *cfg = conf_config();

	meter_run(sv->meter, sampv, *sampc);

	// An empty block would put a peak of 0 into the ring in place of a real one.
	if (cfg->agc_rx.enabled && cfg->agc_rx.target && *sampc)
		agc_run(&sv->agc, &cfg->agc_rx, sampv, *sampc);

	scale_block(sampv, *sampc, cfg->softvol.rx);
	return 0;
}

struct aufilt softvol_filter = {
	LE_INIT, "softvol", encupd, encode, decupd, decode,
};

int softvol_init(void)
{
	aufilt_register(&softvol_filter);
	return 0;
}

int softvol_close(void)
{
	aufilt_unregister(&softvol_filter);
	return 0;
}

}

int16_t softvol_scale(int16_t s, uint32_t vol)
{
	// 64 bits hold the product for the whole range of vol. Example: 20000 at 256 gives 40000,
	// limited to 32767.
	const int64_t v = (int64_t)s * (int64_t)vol / 128;

	return (int16_t)std::clamp<int64_t>(v, INT16_MIN, INT16_MAX);
}

int softvol_get_rx_level(void)
{
	return rx_level.load(std::memory_order_relaxed);
}

const struct vorn_mod_export exports_softvol = {
	VORN_MODULE_ABI_VERSION, "softvol", "filter", softvol_init,
	softvol_close,
};
