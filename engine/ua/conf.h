#pragma once

/*
 * The engine's configuration record: one record for the whole process.
 * Every engine start rewrites the fields that come from the settings
 * (UaConf) before any module is loaded; the others keep their initial
 * values for the life of the process. Only the engine thread writes it;
 * what an audio thread reads while a call runs is atomic.
 *
 * Texts are fixed NUL-terminated arrays; a longer value is cut and always
 * ends in NUL (str_ncpy does exactly that).
 */

#include <atomic>
#include <cstdint>

/* A closed range of values, both bounds included. */
struct conf_range {
	uint32_t min;
	uint32_t max;
};

struct config_sip {
	uint32_t trans_bsize; /* size of the transaction, session and
				 subscription tables */
	char local[64];	      /* local address to bind to, empty: any */
};

struct config_audio {
	char src_mod[16]; /* audio source module and device */
	char src_dev[128];
	char play_mod[16]; /* player of call audio */
	char play_dev[128];
	char alert_mod[16]; /* player of call progress tones */
	char alert_dev[128];
	char ring_mod[16]; /* player of the ring tone */
	char ring_dev[128];
	struct conf_range
		srate; /* sample rates a codec may have to be offered */
	struct conf_range
		channels; /* channel counts a codec may have to be offered */
	uint32_t srate_play; /* player sample rate, 0: the codec's */
	uint32_t srate_src;  /* source sample rate, 0: the codec's */
	bool src_first;	     /* open the source before the player */
	uint8_t txmode;
};

/*
 * A value that the engine thread writes while an audio thread reads it.
 * Copies and assignments of the record keep working; each access is one
 * atomic load or store.
 */
struct conf_shared_u32 {
	std::atomic<uint32_t> v;

	conf_shared_u32(uint32_t x = 0) : v(x)
	{
	}
	conf_shared_u32(const conf_shared_u32 &o) : v(o.load())
	{
	}
	conf_shared_u32 &operator=(const conf_shared_u32 &o)
	{
		v.store(o.load(), std::memory_order_relaxed);
		return *this;
	}
	conf_shared_u32 &operator=(uint32_t x)
	{
		v.store(x, std::memory_order_relaxed);
		return *this;
	}
	uint32_t load() const
	{
		return v.load(std::memory_order_relaxed);
	}
	operator uint32_t() const
	{
		return load();
	}
};

struct config_softvol {
	/* 128 leaves the level unchanged. The dispatcher sets tx while the
	 * source's thread scales with it; rx is used on the engine thread. */
	struct conf_shared_u32 tx;
	uint32_t rx;
};

struct config_agc_rx {
	bool enabled;
	uint16_t target;
	float max_gain;
	float attack_rate;
	float release_rate;
};

struct config_portaudio {
	double in_suggested_latency; /* seconds */
	double out_suggested_latency;
};

struct config_avt {
	uint8_t rtp_tos; /* type-of-service byte of RTP and RTCP sockets */
	struct conf_range rtp_ports; /* local RTP/RTCP ports */
	struct conf_range rtp_bw;    /* bit/s */
	bool rtcp_enable;
	bool rtcp_mux;		    /* offer RTCP multiplexing */
	struct conf_range jbuf_del; /* jitter buffer delay, frames */
	uint32_t rtp_timeout;	    /* seconds, 0: off */
};

struct config_recording {
	bool enabled;
};

struct config_preproc_tx {
	bool enabled;
	bool denoise_enabled;
	bool agc_enabled;
	bool vad_enabled;
	bool dereverb_enabled;
	uint32_t agc_level;
};

/* Echo canceller type */
enum conf_aec {
	CONF_AEC_NONE = 0,
	CONF_AEC_SPEEX = 1,
	CONF_AEC_WEBRTC = 2,
};

struct config_webrtc_aec {
	int32_t ms_in_snd_card_buf;
	int32_t skew;
};

/* Each set_ flag says whether the value beside it is passed to the codec;
 * without it the codec's own default applies. */
struct config_opus {
	bool stereo;
	bool sprop_stereo;
	bool set_bitrate;
	uint32_t bitrate;
	bool set_samplerate;
	uint32_t samplerate;
	bool set_cbr;
	bool cbr;
	bool set_inband_fec;
	bool inband_fec;
	bool set_dtx;
	bool dtx;
	bool mirror; /* follow the peer's parameters when it sends them */
	uint32_t complexity;
	bool set_application;
	uint8_t application; /* 0 audio, 1 VoIP */
	bool set_packet_loss;
	uint32_t packet_loss; /* expected loss, percent */
};

struct config_net {
	char ifname[64]; /* interface to bind to, empty: the default route's */
};

/* Automatic reply to a received MESSAGE */
struct config_messages {
	uint32_t reply_code;
	char reply_reason[64];
	bool do_not_reply;
};

struct config {
	struct config_sip sip;
	struct config_audio audio;
	struct config_softvol softvol;
	struct config_agc_rx agc_rx;
	struct config_portaudio portaudio;
	struct config_avt avt;
	struct config_recording recording;
	struct config_preproc_tx preproc_tx;
	uint8_t aec; /* enum conf_aec; other values: none */
	struct config_webrtc_aec webrtc_aec;
	struct config_opus opus;
	struct config_net net;
	struct config_messages messages;
};

/* The process-wide record (never NULL). */
struct config *conf_config(void);
/* Fills cfg with the values the record has at program start. */
void conf_defaults(struct config *cfg);
/* Loads the built-in modules of one engine start, in their fixed order,
 * as the record asks (echo canceller, preprocessor, recorder). A module
 * that fails is logged and skipped; always returns 0. */
int conf_configure(void);
