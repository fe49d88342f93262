/*
 * Holds the process's one configuration record and loads the engine's modules according to it. The
 * record gets its defaults when conf_config is first called, and callers then read and change it
 * through the returned pointer. conf_configure reads that same record, so a setting that selects a
 * module must be written before it runs.
 */
#include "engine/ua/conf.h"

#include "engine/ua/module.h"

extern "C" {
#include <re.h>
}

namespace {

struct config make_defaults()
{
	struct config cfg;
	conf_defaults(&cfg);
	return cfg;
}

}

void conf_defaults(struct config *cfg)
{
	if (!cfg)
		return;

	*cfg = {};

	cfg->sip.trans_bsize = 16;

	cfg->audio.srate = {8000, 48000};
	cfg->audio.channels = {1, 2};

	cfg->softvol = {128, 128};
	cfg->agc_rx = {false, 12000, 6.0f, 0.01f, 0.01f};
	cfg->portaudio = {0.1, 0.1};

	cfg->avt.rtp_tos = 184;
	cfg->avt.rtp_ports = {1024, 49152};
	cfg->avt.rtp_bw = {512000, 1024000};
	cfg->avt.rtcp_enable = true;
	cfg->avt.rtcp_mux = false;
	cfg->avt.jbuf_del = {5, 10};
	cfg->avt.rtp_timeout = 0;

	// The preprocessor's own enabled flag stays false from the clearing above, so these values
	// matter only once a setting turns it on.
	cfg->preproc_tx.denoise_enabled = true;
	cfg->preproc_tx.agc_level = 8000;

	cfg->aec = CONF_AEC_WEBRTC;
	cfg->webrtc_aec = {120, 0};

	cfg->opus.stereo = true;
	cfg->opus.sprop_stereo = true;
	// The set_ flags are still false, so this bitrate and the sample rate below are not passed to
	// the codec until their flags are set.
	cfg->opus.bitrate = 64000;
	cfg->opus.samplerate = 48000;
	cfg->opus.complexity = 10;
	cfg->opus.packet_loss = 10;

	cfg->messages.reply_code = 200;
	str_ncpy(cfg->messages.reply_reason, "OK",
		 sizeof(cfg->messages.reply_reason));
}

struct config *conf_config(void)
{
	/* Built on first use, so no other initialiser can see it unset. */
	static struct config config_record = make_defaults();
	return &config_record;
}

int conf_configure(void)
{
	static const char *const always[] = {
		"g711",	  "g722",      "g726_32",   "gsm",     "speex",
		"l16",	  "opus",      "portaudio", "winwave", "winwave2",
		"aufile", "aufile_mm", "nullaudio",
	};
	const struct config *cfg = conf_config();

	/* Audio filters run in loading order: the echo canceller must come
	 * before the preprocessor, the recorder and the software volume. */
	for (const char *name : always)
		(void)module_load(NULL, name);

	switch (cfg->aec) {

	case CONF_AEC_SPEEX:
		(void)module_load(NULL, "speex_aec");
		break;

	case CONF_AEC_WEBRTC:
		(void)module_load(NULL, "webrtc_aec");
		break;

	// CONF_AEC_NONE and unknown values load no canceller.
	default:
		break;
	}

	if (cfg->preproc_tx.enabled)
		(void)module_load(NULL, "speex_pp");

	if (cfg->recording.enabled)
		(void)module_load(NULL, "recorder");

	(void)module_load(NULL, "softvol");
	(void)module_load(NULL, "stun");

	return 0;
}
