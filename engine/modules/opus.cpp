/*
 * Connects libopus to the engine's codec list as one record whose settings come from the
 * configuration. opus_module_init builds this side's format parameters in opus_fmtp, fills in the
 * record's handlers and registers it last. An encoder update creates the encoder on its first call
 * and applies the peer's parameters on each call; encode, decode and conceal then move frames
 * through the states that the update handlers made. The file-level variables carry the settings
 * from init to those handlers, and opus_mirror carries the peer's parameters from an encoder
 * update to fmtp_encode.
 */
#include "engine/modules/opus.h"

#include <cerrno>
#include <cstdarg>

#include "engine/print.h"
#include "engine/ua/aucodec.h"
#include "engine/ua/conf.h"

extern "C" {
#include <opus/opus.h>
#include <re.h>
}

struct auenc_state {
	OpusEncoder *enc;
	// Kept because libopus counts samples per channel, while the engine's sample counts cover all
	// channels.
	uint8_t ch;
};

struct audec_state {
	OpusDecoder *dec;
	uint8_t ch;
};

namespace {

/* What the format parameters ask of the encoder. */
struct opus_param {
	opus_int32 srate;
	opus_int32 bitrate;
	opus_int32 stereo;
	opus_int32 cbr;
	opus_int32 inband_fec;
	opus_int32 dtx;
};

const uint32_t OPUS_DEFAULT_SRATE = 48000;
const uint8_t OPUS_DEFAULT_CH = 2;

char opus_fmtp[256];
char opus_mirror[256];
bool opus_mirroring;
// This and the application are read when an encoder is created, so a new value reaches later
// encoders and leaves existing ones as they are.
opus_int32 opus_complexity = 10;
opus_int32 opus_application = OPUS_APPLICATION_AUDIO;
// Zero means that no expected loss is passed to the encoder.
opus_int32 opus_packet_loss;

int fmtp_encode(struct mbuf *mb, const struct sdp_format *fmt, bool offer,
		void *data);

/* Handlers are filled in by init: the record's layout is fixed, and the
 * fmtp encoder takes part only while mirroring. */
struct aucodec opus_codec;

/* One format parameter the encoder follows: its field and the range a
 * value must lie in to be taken. */
struct param_rule {
	const char *name;
	uint32_t min;
	uint32_t max;
	opus_int32 opus_param::*field;
};

const struct param_rule param_rules[] = {
	{"maxplaybackrate", 8000, 48000, &opus_param::srate},
	{"maxaveragebitrate", 6000, 510000, &opus_param::bitrate},
	{"stereo", 0, 1, &opus_param::stereo},
	{"cbr", 0, 1, &opus_param::cbr},
	{"useinbandfec", 0, 1, &opus_param::inband_fec},
	{"usedtx", 0, 1, &opus_param::dtx},
};

const size_t param_rule_count = sizeof(param_rules) / sizeof(param_rules[0]);

// The state of one pass over a parameter string; seen is indexed like param_rules.
struct param_scan {
	struct opus_param *prm;
	bool seen[param_rule_count];
};

/* Each pair is matched by its whole name, so "sprop-stereo" is never read
 * as "stereo"; the first pair of a name decides, and its value is taken
 * only when it is a decimal number in range. */
void param_handler(const struct pl *name, const struct pl *val, void *arg)
{
	auto *scan = static_cast<struct param_scan *>(arg);

	for (size_t r = 0; r < param_rule_count; r++) {
		const struct param_rule &rule = param_rules[r];

		if (scan->seen[r] || 0 != pl_strcasecmp(name, rule.name))
			continue;
		// Marked before the value is checked, so a bad first value still uses up the name:
		// "stereo=7;stereo=0" leaves the field as it was.
		scan->seen[r] = true;

		// Nine digits, at most 999999999, fit the 32 bits of pl_u32; a tenth could overflow them.
		if (!val->l || val->l > 9)
			return;
		for (size_t i = 0; i < val->l; i++) {
			if (val->p[i] < '0' || val->p[i] > '9')
				return;
		}

		const uint32_t v = pl_u32(val);
		if (v >= rule.min && v <= rule.max)
			scan->prm->*rule.field = (opus_int32)v;
		return;
	}
}

// Overwrites just the fields that have an acceptable value in fmtp, so the caller must set its
// defaults in prm beforehand.
void decode_params(struct opus_param *prm, const char *fmtp)
{
	struct param_scan scan = {prm, {}};
	struct pl params;

	if (!str_isset(fmtp))
		return;

	pl_set_str(&params, fmtp);
	fmt_param_apply(&params, param_handler, &scan);
}

// Rounds down to a band of libopus: 44100 falls short of 48000 and gives superwideband, 12000 to
// 15999 give mediumband, and anything lower gives narrowband.
opus_int32 bandwidth_of(opus_int32 srate)
{
	if (srate >= 48000)
		return OPUS_BANDWIDTH_FULLBAND;
	if (srate >= 24000)
		return OPUS_BANDWIDTH_SUPERWIDEBAND;
	if (srate >= 16000)
		return OPUS_BANDWIDTH_WIDEBAND;
	if (srate < 12000)
		return OPUS_BANDWIDTH_NARROWBAND;
	return OPUS_BANDWIDTH_MEDIUMBAND;
}

void encode_destructor(void *arg)
{
	auto *st = static_cast<struct auenc_state *>(arg);

	// enc is null when opus_encoder_create failed and encode_update drops the half-built state.
	if (st->enc)
		opus_encoder_destroy(st->enc);
}

void decode_destructor(void *arg)
{
	auto *st = static_cast<struct audec_state *>(arg);

	if (st->dec)
		opus_decoder_destroy(st->dec);
}

// The first call creates the encoder; a later one keeps it, with its coding history, and changes
// only its settings. *aesp is written once the encoder exists, so a failed creation leaves it
// null.
int encode_update(struct auenc_state **aesp, const struct aucodec *ac,
		  struct auenc_param *, const char *fmtp)
{
	struct auenc_state *st;
	struct opus_param prm, own;

	if (!aesp || !ac || !ac->ch)
		return EINVAL;

	// Kept for a later SDP answer; an update without parameters leaves the earlier copy in place.
	if (str_isset(fmtp) && opus_mirroring)
		str_ncpy(opus_mirror, fmtp, sizeof(opus_mirror));

	st = *aesp;
	if (!st) {
		int opuserr;

		st = static_cast<struct auenc_state *>(
			mem_zalloc(sizeof(*st), encode_destructor));
		if (!st)
			return ENOMEM;

		st->ch = ac->ch;
		st->enc = opus_encoder_create((opus_int32)ac->srate, ac->ch,
					      opus_application, &opuserr);
		if (!st->enc) {
			eng_warning("opus: encoder create: %s\n",
				    opus_strerror(opuserr));
			mem_deref(st);
			return ENOMEM;
		}

		opus_encoder_ctl(st->enc,
				 OPUS_SET_COMPLEXITY(opus_complexity));
		*aesp = st;
	}

	// Set anew on each update, so a parameter missing from the peer's latest list returns to its
	// default instead of keeping an earlier value.
	prm.srate = 48000;
	prm.bitrate = OPUS_AUTO;
	prm.stereo = 1;
	prm.cbr = 0;
	prm.inband_fec = 0;
	prm.dtx = 0;
	decode_params(&prm, fmtp);

	/* Never above what this side offered itself. */
	own.bitrate = OPUS_AUTO;
	decode_params(&own, ac->fmtp);
	// OPUS_AUTO stands for no limit given. A peer's 64000 against an own 32000 gives 32000, an own
	// 32000 alone also gives 32000, and with neither the choice is left to libopus.
	if (prm.bitrate == OPUS_AUTO ||
	    (own.bitrate != OPUS_AUTO && own.bitrate < prm.bitrate))
		prm.bitrate = own.bitrate;

	opus_encoder_ctl(st->enc,
			 OPUS_SET_MAX_BANDWIDTH(bandwidth_of(prm.srate)));
	opus_encoder_ctl(st->enc, OPUS_SET_BITRATE(prm.bitrate));
	// stereo=0 forces mono coding even for two-channel input; otherwise libopus chooses the
	// channel count itself.
	opus_encoder_ctl(st->enc,
			 OPUS_SET_FORCE_CHANNELS(prm.stereo ? OPUS_AUTO : 1));
	// The parameter asks for a constant rate and the control switches a variable one, hence the
	// negation.
	opus_encoder_ctl(st->enc, OPUS_SET_VBR(!prm.cbr));
	opus_encoder_ctl(st->enc, OPUS_SET_INBAND_FEC(prm.inband_fec));
	opus_encoder_ctl(st->enc, OPUS_SET_DTX(prm.dtx));
	if (opus_packet_loss)
		opus_encoder_ctl(st->enc,
				 OPUS_SET_PACKET_LOSS_PERC(opus_packet_loss));

	return 0;
}

// *len is the capacity of buf on entry and the packet's size in bytes on success; on failure it is
// left alone.
int encode(struct auenc_state *aes, uint8_t *buf, size_t *len,
	   const int16_t *sampv, size_t sampc)
{
	opus_int32 n;

	if (!aes || !buf || !len || !sampv)
		return EINVAL;

	// 1920 stereo samples are passed as 960 per channel. The capacity is capped because libopus
	// takes it as a signed 32-bit number.
	n = opus_encode(aes->enc, sampv, (int)(sampc / aes->ch), buf,
			(opus_int32)(*len > 0x7fffffff ? 0x7fffffff : *len));
	if (n < 0) {
		eng_warning("opus: encode error: %s\n", opus_strerror(n));
		return EPROTO;
	}

	*len = (size_t)n;
	return 0;
}

int decode_update(struct audec_state **adsp, const struct aucodec *ac,
		  const char *)
{
	struct audec_state *st;
	int opuserr;

	if (!adsp || !ac || !ac->ch)
		return EINVAL;
	// An existing decoder is kept with its history: Opus packets describe their own mode, so new
	// format parameters need no change here.
	if (*adsp)
		return 0;

	st = static_cast<struct audec_state *>(
		mem_zalloc(sizeof(*st), decode_destructor));
	if (!st)
		return ENOMEM;

	st->ch = ac->ch;
	st->dec = opus_decoder_create((opus_int32)ac->srate, ac->ch, &opuserr);
	if (!st->dec) {
		eng_warning("opus: decoder create: %s\n",
			    opus_strerror(opuserr));
		mem_deref(st);
		return ENOMEM;
	}

	*adsp = st;
	return 0;
}

int decode(struct audec_state *ads, int16_t *sampv, size_t *sampc,
	   const uint8_t *buf, size_t len)
{
	int n;

	if (!ads || !sampv || !sampc || !buf)
		return EINVAL;

	// Both the room and the result are per channel: a 20 ms packet at 48000 Hz returns 960, which
	// becomes 1920 samples for stereo. The last argument, 0, asks for normal decoding rather than
	// for the packet's error correction data.
	n = opus_decode(ads->dec, buf, (opus_int32)len, sampv,
			(int)(*sampc / ads->ch), 0);
	if (n < 0) {
		eng_warning("opus: decode error: %s\n", opus_strerror(n));
		return EPROTO;
	}

	*sampc = (size_t)n * ads->ch;
	return 0;
}

/* One frame in place of a lost one: libopus conceals as many frames as it
 * is asked for, so it is asked for the length of the last packet (the
 * whole capacity, up to 120 ms, only before any packet came). */
int conceal(struct audec_state *ads, int16_t *sampv, size_t *sampc)
{
	opus_int32 last = 0;
	int frames;
	int n;

	if (!ads || !sampv || !sampc)
		return EINVAL;

	frames = (int)(*sampc / ads->ch);
	// The duration is in samples per channel, as frames is. It is taken only when it is below the
	// capacity, so the request stays within sampv.
	if (OPUS_OK ==
		    opus_decoder_ctl(ads->dec,
				     OPUS_GET_LAST_PACKET_DURATION(&last)) &&
	    last > 0 && last < frames)
		frames = last;

	// A null packet is how libopus is asked for concealment.
	n = opus_decode(ads->dec, nullptr, 0, sampv, frames, 0);
	if (n < 0)
		return EPROTO;

	*sampc = (size_t)n * ads->ch;
	return 0;
}

int fmtp_encode(struct mbuf *mb, const struct sdp_format *fmt, bool offer,
		void *)
{
	if (!mb || !fmt)
		return 0;

	// Until an encoder update has stored the peer's parameters, an answer carries this side's own,
	// as an offer does.
	if (!offer && opus_mirror[0])
		return mbuf_printf(mb, "a=fmtp:%s %s\r\n", fmt->id,
				   opus_mirror);

	return mbuf_printf(mb, "a=fmtp:%s %s\r\n", fmt->id, opus_fmtp);
}

/* Appends to the format parameters; ENOMEM when nothing fits. */
int fmtp_append(const char *fmt, ...)
{
	// The new text starts on the old terminator: after "stereo=1;sprop-stereo=1" used is 23, and
	// 233 of the 256 bytes are left.
	const size_t used = str_len(opus_fmtp);
	va_list ap;
	int n;

	va_start(ap, fmt);
	n = re_vsnprintf(opus_fmtp + used, sizeof(opus_fmtp) - used, fmt, ap);
	va_end(ap);

	return n > 0 ? 0 : ENOMEM;
}

// The sample rates at which libopus can create an encoder or a decoder.
bool valid_srate(uint32_t srate)
{
	switch (srate) {

	case 8000:
	case 12000:
	case 16000:
	case 24000:
	case 48000:
		return true;

	default:
		return false;
	}
}

int opus_module_init(void)
{
	const struct config_opus *cfg = &conf_config()->opus;
	int err = 0;

	// fmtp_append adds to what is there, so without this reset a second init would extend the text
	// of the first.
	opus_fmtp[0] = '\0';
	opus_mirror[0] = '\0';

	/* Each engine start sets the record up anew from the settings. */
	opus_codec = aucodec{};
	opus_codec.name = "opus";
	opus_codec.srate = OPUS_DEFAULT_SRATE;
	opus_codec.ch = OPUS_DEFAULT_CH;
	// The record points at the buffer, so what is appended below shows in it without another
	// assignment.
	opus_codec.fmtp = opus_fmtp;
	opus_codec.encupdh = encode_update;
	opus_codec.ench = encode;
	opus_codec.decupdh = decode_update;
	opus_codec.dech = decode;
	opus_codec.plch = conceal;
	opus_complexity = 10;
	opus_application = OPUS_APPLICATION_AUDIO;
	opus_packet_loss = 0;

	// Two channels need both flags; with either one off, the encoder and decoder are created for
	// one channel.
	if (!cfg->stereo || !cfg->sprop_stereo)
		opus_codec.ch = 1;

	err = fmtp_append("stereo=%d;sprop-stereo=%d", cfg->stereo ? 1 : 0,
			  cfg->sprop_stereo ? 1 : 0);
	if (!err && cfg->set_bitrate)
		err = fmtp_append(";maxaveragebitrate=%u", cfg->bitrate);
	if (err)
		goto out;

	if (cfg->set_samplerate) {
		if (!valid_srate(cfg->samplerate)) {
			eng_warning("opus: invalid samplerate: %u\n",
				    cfg->samplerate);
			err = EINVAL;
			goto out;
		}
		opus_codec.srate = cfg->samplerate;
	}

	if (cfg->set_cbr)
		err = fmtp_append(";cbr=%d", cfg->cbr ? 1 : 0);
	if (!err && cfg->set_inband_fec)
		err = fmtp_append(";useinbandfec=%d", cfg->inband_fec ? 1 : 0);
	if (!err && cfg->set_dtx)
		err = fmtp_append(";usedtx=%d", cfg->dtx ? 1 : 0);
	if (err)
		goto out;

	opus_mirroring = cfg->mirror;
	if (opus_mirroring) {
		// opus_fmtp stays filled all the same, because fmtp_encode reads it for offers.
		opus_codec.fmtp = nullptr;
		opus_codec.fmtp_ench = fmtp_encode;
	}

	// libopus accepts a complexity of 0 to 10, so a larger setting counts as 10.
	opus_complexity =
		(opus_int32)(cfg->complexity > 10 ? 10 : cfg->complexity);

	if (cfg->set_application) {
		switch (cfg->application) {

		case 0:
			opus_application = OPUS_APPLICATION_AUDIO;
			break;
		case 1:
			opus_application = OPUS_APPLICATION_VOIP;
			break;

		default:
			eng_warning("opus: unknown encoder application: %u\n",
				    (unsigned)cfg->application);
			err = EINVAL;
			goto out;
		}
	}

	if (cfg->set_packet_loss)
		opus_packet_loss = (opus_int32)(cfg->packet_loss > 100
							? 100
							: cfg->packet_loss);

	// Registration comes after the last check that can fail, so no error path has to undo it.
	aucodec_register(&opus_codec);

out:
	return err;
}

int opus_module_close(void)
{
	aucodec_unregister(&opus_codec);
	return 0;
}

}

const struct vorn_mod_export exports_opus = {
	VORN_MODULE_ABI_VERSION, "opus", "audio codec", opus_module_init,
	opus_module_close,
};
