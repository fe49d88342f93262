#pragma once

/*
 * RTP stream: the transport half of a call's audio (or of a paging
 * transmission). It owns the RTP and RTCP sockets, the SDP media line, the
 * jitter buffer, the check for missing RTP, the packet and bit-rate counters,
 * the media-NAT media state and the RTP keep-alive.
 *
 * Engine thread, except stream_send (the audio's sending path may run on a
 * device thread) and stream_stats, whose counters are atomic.
 */

#include <cstdint>

#include "engine/ua/conf.h"

struct list;
struct mbuf;
struct mnat;
struct mnat_sess;
struct re_printf;
struct rtcp_msg;
struct rtp_header;
struct rtp_sock;
struct sdp_media;
struct sdp_session;
struct stream;

/* A received packet (mb at its payload), or a lost one (mb NULL). */
typedef void(stream_rtp_h)(const struct rtp_header *hdr, struct mbuf *mb,
			   void *arg);
typedef void(stream_rtcp_h)(struct rtcp_msg *msg, void *arg);
typedef void(stream_error_h)(struct stream *strm, int err, void *arg);

/*
 * A call's stream. The stream copies cfg, joins streaml (the call's stream
 * list; may be NULL), opens its sockets on the wildcard address of af and
 * adds its media line (name, "RTP/AVP") to sdp_sess. label 0: no "label"
 * attribute. rtpkeep: the account's keep-alive method or NULL (used by
 * stream_reset). mnat and mnat_sess (both or neither): the media NAT that
 * finds the public addresses of the sockets.
 */
int stream_alloc(struct stream **sp, const struct config_avt *cfg,
		 struct list *streaml, int af, const char *rtpkeep,
		 struct sdp_session *sdp_sess, const char *name, int label,
		 const struct mnat *mnat, struct mnat_sess *mnat_sess,
		 stream_rtp_h *rtph, stream_rtcp_h *rtcph, void *arg);

/*
 * A paging stream: no call, no SDP session, RTCP off, no media NAT. sdp is
 * a media line whose remote address is the target (sdp_peer_media_alloc);
 * the stream holds a reference to it.
 */
int stream_alloc_tx(struct stream **sp, const struct config_avt *cfg,
		    struct sdp_media *sdp, int af, const char *name, int label,
		    stream_rtp_h *rtph, void *arg);

/* Starts the statistics (first pass after 1 ms, then every 3 s). */
int stream_start(struct stream *s);

/* Sends one packet; mb has 12 bytes free in front of the payload. pt -1:
 * the negotiated payload type. Sends nothing (0) unless the remote address
 * is known and the line is send-receive, as the last stream_update or
 * stream_hold found them: the SDP itself is the engine thread's. */
int stream_send(struct stream *s, bool marker, int pt, uint32_t ts,
		struct mbuf *mb);

void stream_update(struct stream *s, const char *cname);
void stream_update_encoder(struct stream *s, int pt_enc);
void stream_hold(struct stream *s, bool hold);
void stream_reset(struct stream *s);
void stream_set_bw(struct stream *s, uint32_t bps);
void stream_set_srate(struct stream *s, uint32_t srate_tx, uint32_t srate_rx);
/* ms 0: off. Missing RTP beyond ms reports ETIMEDOUT once. */
void stream_enable_rtp_timeout(struct stream *s, uint32_t ms);
void stream_set_error_handler(struct stream *s, stream_error_h *errorh,
			      void *arg);

struct sdp_media *stream_sdpmedia(const struct stream *s);
struct rtp_sock *stream_rtp_sock(const struct stream *s);
/* The payload type for sending, -1 until negotiated. */
int stream_pt_enc(const struct stream *s);

struct stream_stats {
	uint32_t n_tx; /* packets sent */
	uint32_t n_rx; /* packets received */
	uint32_t b_tx; /* bytes sent since the last statistics pass */
	uint32_t b_rx; /* bytes received since the last statistics pass */
	uint32_t bitrate_tx; /* bit/s */
	uint32_t bitrate_rx;
};
int stream_stats(const struct stream *s, struct stream_stats *st);

int stream_debug(struct re_printf *pf, const struct stream *s);
int stream_print(struct re_printf *pf, const struct stream *s);
int stream_jbuf_stat(struct re_printf *pf, const struct stream *s);
