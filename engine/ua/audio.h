#pragma once

/*
 * Audio stream of a call or a paging transmission: an audio source, an
 * encoder, the RTP stream, a decoder and an audio player, with the audio
 * filters on both sides (in registration order when sending, in reverse
 * order when receiving), RFC 4733 telephone events and in-band DTMF.
 *
 * Threads: everything here runs on the engine thread, except the source's
 * read handler, which processes, encodes and sends each packet on the
 * source module's own thread, and the player's write handler, which only
 * reads the receive buffer on the player's thread. The mute flag and the
 * in-band tone queue pass to the source's thread without a lock (an atomic
 * flag, a one-writer one-reader ring); a change of encoder, the telephone
 * event coder and the packet size are guarded by a lock of the send side.
 */

#include <cstdint>

struct aucodec;
struct audio;
struct config;
struct list;
struct mnat;
struct mnat_sess;
struct sdp_media;
struct sdp_session;
struct stream;

/* A received telephone event: key '0'..'9', '*', '#', 'A'..'D'. */
typedef void(audio_event_h)(int key, bool end, void *arg);
/* An error of the source module (a file's end: err 0, "end of file"). */
typedef void(audio_err_h)(int err, const char *str, void *arg);

enum {
	AUDIO_SAMPC_MAX = 5760,	  /* largest packet: 120 ms at 48 kHz mono */
	AUDIO_BANDWIDTH = 128000, /* bit/s declared on the media line */
	AUDIO_TELEV_PT = 101,	  /* telephone-event, unless taken */
};

/*
 * A call's audio. The RTP stream "audio" joins streaml (the call's stream
 * list), opens its sockets for address family af and adds its media line
 * to sdp_sess; rtpkeep is the account's keep-alive method or NULL, mnat
 * and mnat_sess the account's media NAT or NULL. Every codec of aucodecl
 * (elements' data: struct aucodec) whose clock rate and channel count lie
 * in the configured ranges is offered, in list order, then
 * "telephone-event" (payload type 101, or a dynamic one when 101 is taken).
 */
int audio_alloc(struct audio **ap, const struct config *cfg,
		struct list *streaml, int af, const char *rtpkeep,
		struct sdp_session *sdp_sess, const struct mnat *mnat,
		struct mnat_sess *mnat_sess, uint32_t ptime,
		const struct list *aucodecl, audio_event_h *eventh,
		audio_err_h *errh, void *arg);

/*
 * A send-only audio for paging on a media line outside any call (see
 * sdp_peer_media_alloc): no formats are offered and no telephone events
 * sent. src_mod and src_dev (NULL: the configured ones) choose the source.
 */
int audio_alloc_tx(struct audio **ap, const struct config *cfg,
		   const char *src_mod, const char *src_dev,
		   struct sdp_media *sdpm, uint32_t ptime,
		   audio_event_h *eventh, audio_err_h *errh, void *arg);

/* Starts the RTP stream, the filters, the player and the source, each only
 * when it is not running yet and its codec is set. */
int audio_start(struct audio *a);
/* Releases the source, the player, both filter lists and both buffers; the
 * codecs and their states stay, so a later start reopens the devices in
 * the same format. */
void audio_stop(struct audio *a);

/* The codec to encode with (the first remote format after an offer/answer)
 * and its payload type; fmtp: the peer's parameters or NULL. A new format
 * (sample rate or channels) restarts the devices. */
int audio_encoder_set(struct audio *a, const struct aucodec *ac, int pt_tx,
		      const char *params);
/* The codec to decode with; a new format restarts the devices, the same
 * format (PCMU to PCMA) keeps them running. */
int audio_decoder_set(struct audio *a, const struct aucodec *ac, int pt_rx,
		      const char *params);
/* Takes the peer's "ptime" as the packet time for sending. */
int audio_sdp_attr_decode(struct audio *a);

/* key > 0 starts an RFC 4733 event (50 ms packets); 0 or below ends the
 * key being sent. Keys without an event ('x') send nothing. */
int audio_send_digit(struct audio *a, char key);
/* Queues the key's tone at the encoder's sample rate (8000 Hz before any
 * encoder is set). ENOMEM: the tone queue is full. */
int audio_send_digit_inband(struct audio *a, char key);
/* While on, packets of silence are sent at the normal rate. */
void audio_mute(struct audio *a, bool muted);

/* Replace the running source or player now, with the parameters of the
 * last start; the stored module and device names stay. */
int audio_set_source(struct audio *a, const char *mod, const char *device);
int audio_set_player(struct audio *a, const char *mod, const char *device);
/* The player module (cut to 31 characters; empty: the configured one) and
 * device (cut to 127) for the next start of the player. */
void audio_set_player_dev(struct audio *a, const char *mod,
			  const char *device);

/* The decoder's name; "" without audio or decoder. */
const char *audio_codec_name(const struct audio *a);
struct stream *audio_strm(const struct audio *a);
