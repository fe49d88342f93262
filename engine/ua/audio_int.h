#pragma once

/*
 * Inside of the audio stream, shared by audio.cpp (creation, codecs,
 * devices), audio_tx.cpp (send path, DTMF) and audio_rx.cpp (receive
 * path). Not for other modules.
 */

#include <atomic>
#include <cstdint>
#include <mutex>

#include "engine/modules/dtmf_gen.h"
#include "engine/modules/vorn_module.h"
#include "engine/ua/audev.h"
#include "engine/ua/audio.h"
#include "engine/ua/aufilt.h"
#include "engine/ua/conf.h"

extern "C" {
#include <re.h>
}

struct eaubuf;
struct telev;

enum {
	AUDIO_PRESZ = 16, /* bytes kept free in front for the RTP header */
	AUDIO_PAYLOAD_MAX = 4096,
};

struct audio_tx {
	struct ausrc_st *ausrc;
	struct audev_prm src_prm;
	char src_name[32]; /* the module that runs, for the log */
	const struct aucodec *ac;
	struct auenc_state *enc;
	int pt; /* payload type to send with */
	struct eaubuf *aubuf;
	int16_t sampv[AUDIO_SAMPC_MAX];
	struct mbuf *mb; /* AUDIO_PRESZ + AUDIO_PAYLOAD_MAX */
	uint32_t ptime;	 /* ms */
	size_t psize;	 /* bytes of one packet */
	uint32_t ts;
	uint32_t ts_tel;
	bool marker;
	bool is_g722;
	std::atomic<bool> muted;
	char cur_key;	     /* key being sent as event, 0: none */
	int telev_pt;	     /* the peer's telephone-event, -1: none */
	struct dtmf_gen gen; /* in-band tones */
	struct list filtl;   /* struct aufilt_enc_st */
	char device[128];
	/* Held by the source's thread for each packet and by the engine
	 * thread while it changes what that packet path reads. */
	std::mutex lock;
};

struct audio_rx {
	struct auplay_st *auplay;
	struct audev_prm play_prm;
	char play_name[32]; /* the module that runs, for the log */
	const struct aucodec *ac;
	struct audec_state *dec;
	struct eaubuf *aubuf;
	int16_t sampv[AUDIO_SAMPC_MAX];
	uint32_t ptime;
	int pt;		 /* current payload type, -1: none */
	int pt_tel;	 /* local telephone-event type, -1: none */
	char module[32]; /* empty: the configured player */
	char device[128];
	struct list filtl; /* struct aufilt_dec_st */
};

struct audio {
	struct audio_tx tx;
	struct audio_rx rx;
	struct stream *strm;
	struct telev *telev; /* NULL for paging */
	struct config_audio cfg;
	audio_event_h *eventh;
	audio_err_h *errh;
	void *arg;
	bool pipeline_printed;
};

/* 16000 for G.722 (its RTP clock is 8000), else the clock rate. */
uint32_t audio_codec_srate(const struct aucodec *ac);
/* Samples of one packet over all channels, at most AUDIO_SAMPC_MAX. */
uint32_t audio_frame_size(uint32_t srate, uint8_t ch, uint32_t ptime);

/* The telephone-event type the peer offers, -1 without one. */
int audio_remote_telev_pt(const struct audio *a);

/* Handlers of the devices and of the RTP stream. */
void audio_src_read_handler(const uint8_t *buf, size_t sz, void *arg);
void audio_src_error_handler(int err, const char *str, void *arg);
bool audio_play_write_handler(uint8_t *buf, size_t sz, void *arg);
void audio_stream_recv_handler(const struct rtp_header *hdr, struct mbuf *mb,
			       void *arg);

int audio_print_tx_pipeline(const struct audio *a);
int audio_print_rx_pipeline(const struct audio *a);
