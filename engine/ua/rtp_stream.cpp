/*
 * Carries one media stream over an RTP socket. A received packet is counted, passed through the
 * jitter buffer if there is one, checked for sequence gaps and handed to the owner's callback,
 * where a null buffer stands for missing media. Sending checks a locked copy of the remote address
 * and direction, and drops the packet unless both allow it. For a call that copy is empty until
 * the negotiated SDP has been applied by an update, and keepalives begin only with a reset after
 * that. Two timers compute bit rates and watch for a silent peer.
 */
#include "engine/ua/rtp_stream.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include <netinet/in.h>

#include "engine/print.h"
#include "engine/ua/keepalive.h"
#include "engine/ua/mnat.h"
#include "engine/ua/net.h"
#include "engine/ua/sdp_util.h"

extern "C" {
#include <re.h>
}

namespace {

constexpr size_t kRxSize = 8192; /* bytes per received datagram */
constexpr uint64_t kStatsFirstMs = 1;
constexpr uint64_t kStatsPeriodMs = 3000;
constexpr uint64_t kRtpCheckFirstMs = 10;
constexpr uint64_t kRtpCheckPeriodMs = 1000;

/* Sequence check results besides the number of lost packets. */
constexpr int kSeqDuplicate = -1;
constexpr int kSeqLate = -2;

} // namespace

struct stream {
	struct le le;
	// A copy, so the caller's configuration need not outlive the stream.
	struct config_avt cfg;
	struct sdp_media *sdp;
	struct rtp_sock *rtp;
	struct rtpkeep *rtpkeep;
	/* Guards what the sending path (a device thread) reads: rtpkeep and
	 * the copy of the remote address and direction below. */
	std::mutex *lock;
	/* libre's SDP objects are rewritten on the engine thread by every
	 * offer and answer; the sending path reads only this copy, which the
	 * engine thread takes after each change (stream_update, stream_hold).
	 */
	struct {
		struct sa raddr;
		bool sendrecv;
	} tx;
	// NULL when no keepalive was asked for; stream_reset then creates none.
	char *rtpkeep_method;
	// NULL when the configured delays are zero; packets then go straight to the callback.
	struct jbuf *jbuf;
	struct mnat_media *mns;
	char *name;
	bool is_call;

	// Source of the packets now being received; 0 until the first one, which therefore causes no
	// flush.
	uint32_t ssrc_rx;
	int pseq;		 /* previous sequence number, -1: none yet */
	std::atomic<int> pt_enc; /* -1: none negotiated */
	bool rtcp;
	// Once an answer has turned this on, it stays on for the life of the stream.
	bool rtcp_mux;
	// Set by the first packet to leave the jitter buffer. Before that an empty buffer is just
	// filling up; afterwards it is reported as a gap.
	bool jbuf_started;

	stream_rtp_h *rtph;
	stream_rtcp_h *rtcph;
	void *arg;
	// Cleared when a timeout is reported, so it must be set again to hear of another one.
	stream_error_h *errorh;
	void *errorh_arg;

	struct {
		struct tmr tmr;
		std::atomic<uint64_t> ts_last; /* ms, 0: none */
		uint32_t timeout_ms;
	} rtp_check;

	struct {
		struct tmr tmr;
		// The packet counts run for the whole life of the stream, while the byte counts below
		// restart at each statistics tick.
		std::atomic<uint32_t> n_tx;
		std::atomic<uint32_t> n_rx;
		std::atomic<uint32_t> b_tx;
		std::atomic<uint32_t> b_rx;
		std::atomic<uint32_t> bitrate_tx;
		std::atomic<uint32_t> bitrate_rx;
		// Time of the last tick in ms, 0 before the first.
		uint64_t ts;
	} stats;
};

namespace {

// Timers are cancelled first, so that no handler can run on a stream that is being taken apart.
// The keepalive goes before the socket it was created on.
void stream_destructor(void *arg)
{
	auto *s = static_cast<struct stream *>(arg);

	tmr_cancel(&s->rtp_check.tmr);
	tmr_cancel(&s->stats.tmr);
	list_unlink(&s->le);
	// Without a lock the allocation failed before a keepalive could exist. The guard's scope has
	// to end before the mutex is deleted.
	if (s->lock) {
		std::lock_guard<std::mutex> g(*s->lock);
		s->rtpkeep =
			static_cast<struct rtpkeep *>(mem_deref(s->rtpkeep));
	}
	delete s->lock;
	mem_deref(s->rtpkeep_method);
	mem_deref(s->sdp);
	mem_deref(s->jbuf);
	mem_deref(s->mns);
	mem_deref(s->rtp);
	mem_deref(s->name);
}

/*
 * Sequence check: the number of packets lost before seq, or kSeqDuplicate,
 * or kSeqLate. Duplicates and late packets keep the previous number.
 */
int lostcalc(struct stream *s, uint16_t seq)
{
	if (s->pseq == -1) {
		s->pseq = seq;
		return 0;
	}

	// The 16-bit cast handles the wrap of the numbering: from 65534 to 1 the delta is 3, so two
	// packets (65535 and 0) were lost.
	const uint16_t delta = (uint16_t)(seq - s->pseq);
	int lost;

	if (delta == 0)
		return kSeqDuplicate;
	// Small steps forward are losses, and up to 100 steps back is a late packet. After 500, number
	// 450 gives 65486 and is late, while number 10 gives 65046 and counts as a restart.
	if (delta < 3000)
		lost = delta - 1;
	else if (delta < 0x10000 - 100)
		lost = 0; /* the sender restarted its numbering */
	else
		return kSeqLate;

	s->pseq = seq;

	return lost;
}

void deliver(struct stream *s, const struct rtp_header *hdr, struct mbuf *mb)
{
	if (s->rtph)
		s->rtph(hdr, mb, s->arg);
}

void rx_direct(struct stream *s, const struct rtp_header *hdr, struct mbuf *mb)
{
	// A gap of whatever size is announced by a single empty delivery. Duplicates and late packets
	// give negative results, so they are delivered without an announcement.
	if (lostcalc(s, hdr->seq) > 0)
		deliver(s, hdr, nullptr);
	deliver(s, hdr, mb);
}

// Each arriving packet puts one in and takes at most one out, so the peer's sending rate is what
// drains the buffer.
void rx_jbuf(struct stream *s, const struct sa *src,
	     const struct rtp_header *hdr, struct mbuf *mb, bool flush)
{
	struct rtp_header hdr2;
	void *mem = nullptr;
	int err;

	// The buffer orders by sequence number, and the numbers of the old source say nothing about
	// those of the new one.
	if (flush)
		jbuf_flush(s->jbuf);

	// A refused packet is only logged: the buffer may still have an older one that is due now.
	err = jbuf_put(s->jbuf, hdr, mb);
	if (err) {
		eng_info("%s: dropping %u bytes from %J (%m)\n", s->name,
			 (unsigned)mb->end, src, err);
	}

	err = jbuf_get(s->jbuf, &hdr2, &mem);
	// EAGAIN from libre means that a packet was returned and more are waiting, so it counts as
	// success.
	const bool got = (err == 0 || err == EAGAIN) && mem;
	if (!got) {
		mem = mem_deref(mem);
		if (!s->jbuf_started)
			return;
		/* Nothing ready: an empty packet lets the decoder conceal
		 * the gap. It is no received packet, so it leaves the
		 * sequence reference alone. */
		memset(&hdr2, 0, sizeof(hdr2));
	}
	s->jbuf_started = true;

	if (got && lostcalc(s, hdr2.seq) > 0)
		deliver(s, hdr, nullptr);

	deliver(s, &hdr2, got ? static_cast<struct mbuf *>(mem) : nullptr);

	// Releases the reference that jbuf_get handed over; a callback that wants to keep the packet
	// needs its own.
	mem_deref(mem);
}

void rtp_handler(const struct sa *src, const struct rtp_header *hdr,
		 struct mbuf *mb, void *arg)
{
	auto *s = static_cast<struct stream *>(arg);
	bool flush = false;

	// Stamped before the checks below, so an empty packet, or one that arrives while we are on
	// hold, still proves that the peer is alive.
	s->rtp_check.ts_last.store(tmr_jiffies());

	if (!mbuf_get_left(mb))
		return;
	// Directions are bit flags, and send-receive includes the receive bit. On hold or inactive the
	// packet is dropped before it is counted.
	if (!(sdp_media_ldir(s->sdp) & SDP_RECVONLY))
		return;

	s->stats.n_rx.fetch_add(1);
	s->stats.b_rx.fetch_add((uint32_t)mbuf_get_left(mb));

	if (hdr->ssrc != s->ssrc_rx) {
		if (s->ssrc_rx) {
			flush = true;
			eng_notice("%s: SSRC changed %x -> %x"
				   " (%u bytes from %J)\n",
				   s->name, s->ssrc_rx, hdr->ssrc,
				   (unsigned)mbuf_get_left(mb), src);
		}
		s->ssrc_rx = hdr->ssrc;
	}

	if (s->jbuf)
		rx_jbuf(s, src, hdr, mb, flush);
	else
		rx_direct(s, hdr, mb);
}

void rtcp_handler(const struct sa *src, struct rtcp_msg *msg, void *arg)
{
	auto *s = static_cast<struct stream *>(arg);
	(void)src;

	if (s->rtcph)
		s->rtcph(msg, s->arg);
}

void check_rtp_handler(void *arg)
{
	auto *s = static_cast<struct stream *>(arg);
	const uint64_t now = tmr_jiffies();
	const uint64_t last = s->rtp_check.ts_last.load();

	// Started again first, so that each early return below leaves the check running.
	tmr_start(&s->rtp_check.tmr, kRtpCheckPeriodMs, check_rtp_handler, s);

	if (!last)
		return;

	const enum sdp_dir dir = sdp_media_dir(s->sdp);
	// On hold or with one-way media silence is normal and must not end the call.
	if (dir != SDP_SENDRECV) {
		eng_info("check_rtp: not checking (dir=%s)\n",
			 sdp_dir_name(dir));
		return;
	}

	// A stamp newer than now would make the unsigned difference huge and report a false timeout.
	const uint64_t diff = now > last ? now - last : 0;
	if (diff <= s->rtp_check.timeout_ms)
		return;

	eng_warning("stream %s: no RTP packets received for %d"
		    " milliseconds\n",
		    s->name, (int)diff);

	/* Reported once: the handler is cleared before it runs. */
	stream_error_h *errorh = s->errorh;
	s->errorh = nullptr;
	// The stream is not touched after this call, so the handler may release it.
	if (errorh)
		errorh(s, ETIMEDOUT, s->errorh_arg);
}

void stats_handler(void *arg)
{
	auto *s = static_cast<struct stream *>(arg);
	const uint64_t now = tmr_jiffies();

	tmr_start(&s->stats.tmr, kStatsPeriodMs, stats_handler, s);

	if (now <= s->stats.ts)
		return;

	// The first tick has no earlier time to measure from; it only clears the byte counts and sets
	// the start.
	if (s->stats.ts) {
		const uint64_t diff = now - s->stats.ts;
		// Bytes per ms times 8000 is bits per second: 60000 bytes in 3000 ms give 160000. The
		// 64-bit factor keeps the product from overflowing.
		s->stats.bitrate_tx.store(
			(uint32_t)(8000ull * s->stats.b_tx.load() / diff));
		s->stats.bitrate_rx.store(
			(uint32_t)(8000ull * s->stats.b_rx.load() / diff));
	}

	s->stats.b_tx.store(0);
	s->stats.b_rx.store(0);
	s->stats.ts = now;
}

int set_tos(void *sock, uint8_t tos)
{
	const int v = tos;

	// A missing socket counts as done, so the caller need not know whether the stream has one for
	// RTCP.
	if (!sock)
		return 0;

	return udp_setsockopt(static_cast<struct udp_sock *>(sock), IPPROTO_IP,
			      IP_TOS, &v, sizeof(v));
}

/* What both kinds of stream share: sockets, jitter buffer, fields. */
int stream_alloc_base(struct stream **sp, const struct config_avt *cfg, int af,
		      const char *name, bool rtcp, stream_rtp_h *rtph,
		      stream_rtcp_h *rtcph, void *arg)
{
	struct stream *s;
	struct sa laddr;
	int err;

	s = static_cast<struct stream *>(
		mem_zalloc(sizeof(*s), stream_destructor));
	if (!s)
		return ENOMEM;

	/* mem_zalloc zeroes; the members that are C++ objects get built. */
	s->lock = new (std::nothrow) std::mutex;
	// Starts at -1 because 0 is a valid payload type (PCMU).
	new (&s->pt_enc) std::atomic<int>(-1);
	new (&s->rtp_check.ts_last) std::atomic<uint64_t>(0);
	new (&s->stats.n_tx) std::atomic<uint32_t>(0);
	new (&s->stats.n_rx) std::atomic<uint32_t>(0);
	new (&s->stats.b_tx) std::atomic<uint32_t>(0);
	new (&s->stats.b_rx) std::atomic<uint32_t>(0);
	new (&s->stats.bitrate_tx) std::atomic<uint32_t>(0);
	new (&s->stats.bitrate_rx) std::atomic<uint32_t>(0);
	if (!s->lock) {
		mem_deref(s);
		return ENOMEM;
	}

	s->cfg = *cfg;
	tmr_init(&s->rtp_check.tmr);
	tmr_init(&s->stats.tmr);
	s->pseq = -1;
	s->rtcp = rtcp;
	s->rtph = rtph;
	s->rtcph = rtcph;
	s->arg = arg;

	err = str_dup(&s->name, name);
	if (err)
		goto out;

	/* On the configured address when there is one, so that the media
	 * arrive where the SDP says. */
	if (net_laddr_pinned() && sa_af(net_laddr_pinned()) == af)
		sa_cpy(&laddr, net_laddr_pinned());
	else
		sa_init(&laddr, af);
	err = rtp_listen(&s->rtp, IPPROTO_UDP, &laddr, cfg->rtp_ports.min,
			 cfg->rtp_ports.max, rtcp, rtp_handler, rtcp_handler,
			 s);
	if (err)
		goto out;

	err = set_tos(rtp_sock(s->rtp), cfg->rtp_tos);
	if (!err)
		err = set_tos(rtcp_sock(s->rtp), cfg->rtp_tos);
	if (err)
		goto out;
	udp_rxsz_set(static_cast<struct udp_sock *>(rtp_sock(s->rtp)),
		     kRxSize);

	// Both bounds must be set; a zero in either one means no jitter buffer.
	if (cfg->jbuf_del.min && cfg->jbuf_del.max) {
		err = jbuf_alloc(&s->jbuf, cfg->jbuf_del.min,
				 cfg->jbuf_del.max);
		if (err)
			goto out;
	}

out:
	if (err)
		mem_deref(s);
	else
		*sp = s;

	return err;
}

// A label of 0 means none, and multiplexing is only offered here: whether it is used depends on
// the peer's answer.
int media_attrs_set(struct stream *s, int label, bool mux_offer)
{
	int err = 0;

	if (label)
		err = sdp_media_set_lattr(s->sdp, true, "label", "%d", label);
	if (!err && mux_offer)
		err = sdp_media_set_lattr(s->sdp, true, "rtcp-mux", nullptr);

	return err;
}

/* Engine thread: the sending path's copy of what the SDP says now. */
void tx_view_update(struct stream *s)
{
	std::lock_guard<std::mutex> g(*s->lock);

	// Cleared first, so that an address without a host or port leaves the copy unset and sending
	// stops.
	sa_init(&s->tx.raddr, AF_UNSPEC);
	if (sa_isset(sdp_media_raddr(s->sdp), SA_ALL))
		sa_cpy(&s->tx.raddr, sdp_media_raddr(s->sdp));
	// Uses the direction both sides agreed on: a hold by either one stops the sending.
	s->tx.sendrecv = sdp_media_dir(s->sdp) == SDP_SENDRECV;
}

void destroy_rtpkeep(struct stream *s)
{
	std::lock_guard<std::mutex> g(*s->lock);
	s->rtpkeep = static_cast<struct rtpkeep *>(mem_deref(s->rtpkeep));
}

} // namespace

int stream_alloc(struct stream **sp, const struct config_avt *cfg,
		 struct list *streaml, int af, const char *rtpkeep,
		 struct sdp_session *sdp_sess, const char *name, int label,
		 const struct mnat *mnat, struct mnat_sess *mnat_sess,
		 stream_rtp_h *rtph, stream_rtcp_h *rtcph, void *arg)
{
	struct stream *s = nullptr;
	int err;

	if (!sp || !cfg || !sdp_sess || !name)
		return EINVAL;

	err = stream_alloc_base(&s, cfg, af, name, cfg->rtcp_enable, rtph,
				rtcph, arg);
	if (err)
		return err;
	s->is_call = true;

	if (rtpkeep) {
		err = str_dup(&s->rtpkeep_method, rtpkeep);
		if (err)
			goto out;
	}

	// The media line needs the port that was really bound, so it can only be added after the
	// socket is open.
	err = sdp_media_add(&s->sdp, sdp_sess, name,
			    sa_port(rtp_local(s->rtp)), sdp_proto_rtpavp);
	if (err)
		goto out;

	err = media_attrs_set(s, label, cfg->rtcp_mux);
	if (err)
		goto out;

	// NAT traversal works on the finished sockets and media line, so it comes after both.
	if (mnat) {
		err = medianat_media_alloc(&s->mns, mnat, mnat_sess,
					   IPPROTO_UDP, rtp_sock(s->rtp),
					   s->rtcp ? rtcp_sock(s->rtp)
						   : nullptr,
					   s->sdp);
		if (err)
			goto out;
	}

	if (streaml)
		list_append(streaml, &s->le, s);

out:
	if (err)
		mem_deref(s);
	else
		*sp = s;

	return err;
}

// Shares the caller's media line by reference and has no RTCP, NAT traversal or keepalive. The
// sending copy is taken at once, so the remote address should already be set in sdp; otherwise
// nothing is sent until stream_update runs.
int stream_alloc_tx(struct stream **sp, const struct config_avt *cfg,
		    struct sdp_media *sdp, int af, const char *name, int label,
		    stream_rtp_h *rtph, void *arg)
{
	struct stream *s = nullptr;
	int err;

	if (!sp || !cfg || !sdp || !name)
		return EINVAL;

	err = stream_alloc_base(&s, cfg, af, name, false, rtph, nullptr, arg);
	if (err)
		return err;

	s->sdp = static_cast<struct sdp_media *>(mem_ref(sdp));
	sdp_media_set_lport(s->sdp, sa_port(rtp_local(s->rtp)));
	tx_view_update(s);

	err = media_attrs_set(s, label, false);

	if (err)
		mem_deref(s);
	else
		*sp = s;

	return err;
}

int stream_start(struct stream *s)
{
	if (!s)
		return EINVAL;

	// The first tick comes almost at once to set the starting point; the first bit rates follow
	// one period later.
	tmr_start(&s->stats.tmr, kStatsFirstMs, stats_handler, s);

	return 0;
}

int stream_send(struct stream *s, bool marker, int pt, uint32_t ts,
		struct mbuf *mb)
{
	int err = 0;

	if (!s || !mb)
		return EINVAL;

	// Held through the whole send, so that the address and the keepalive cannot be replaced
	// halfway.
	std::lock_guard<std::mutex> g(*s->lock);

	// Not an error: the audio source keeps running during a hold, and its packets are quietly
	// dropped.
	if (!sa_isset(&s->tx.raddr, SA_ALL) || !s->tx.sendrecv)
		return 0;

	s->stats.b_tx.fetch_add((uint32_t)mbuf_get_left(mb));

	// A negative type asks for the negotiated one; if that is missing too, no packet leaves,
	// though the counters still move.
	if (pt < 0)
		pt = s->pt_enc.load();

	if (pt >= 0) {
		// libre writes the 12-byte RTP header into the space before the payload, so the caller
		// must leave that room in front of mb->pos.
		err = rtp_send(s->rtp, &s->tx.raddr, false, marker,
			       (uint8_t)pt, ts, mb);
	}

	rtpkeep_refresh(s->rtpkeep, ts);

	s->stats.n_tx.fetch_add(1);

	return err;
}

void stream_update(struct stream *s, const char *cname)
{
	if (!s)
		return;

	// The peer's first usable format decides what we send; without one the type goes back to -1.
	const struct sdp_format *fmt = sdp_media_rformat(s->sdp, nullptr);
	s->pt_enc.store(fmt ? fmt->pt : -1);

	tx_view_update(s);

	if (!sdp_media_has_media(s->sdp))
		return;

	// Needs both our setting and the peer's attribute, since a peer that did not agree would not
	// expect RTCP on the RTP port.
	if (s->cfg.rtcp_mux && sdp_media_rattr(s->sdp, "rtcp-mux")) {
		if (!s->rtcp_mux)
			eng_info("%s: RTP/RTCP multiplexing enabled\n",
				 s->name);
		s->rtcp_mux = true;
	}
	rtcp_enable_mux(s->rtp, s->rtcp_mux);

	if (s->rtcp) {
		struct sa rtcp_peer;
		sdp_media_raddr_rtcp(s->sdp, &rtcp_peer);
		// With multiplexing RTCP goes to the peer's RTP address, otherwise to its separate RTCP
		// address.
		rtcp_start(s->rtp, cname,
			   s->rtcp_mux ? sdp_media_raddr(s->sdp) : &rtcp_peer);
	}
}

void stream_update_encoder(struct stream *s, int pt_enc)
{
	if (s && pt_enc >= 0)
		s->pt_enc.store(pt_enc);
}

void stream_hold(struct stream *s, bool hold)
{
	if (!s)
		return;

	// Send-only makes the receive handler drop packets, and because the agreed direction is no
	// longer send-receive it also stops our sending and the timeout check.
	sdp_media_set_ldir(s->sdp, hold ? SDP_SENDONLY : SDP_SENDRECV);
	tx_view_update(s);
}

void stream_reset(struct stream *s)
{
	if (!s)
		return;

	if (s->jbuf)
		jbuf_flush(s->jbuf);

	// The old keepalive goes even when no new one follows, as it was built for the earlier
	// negotiation.
	destroy_rtpkeep(s);

	if (!s->is_call || !s->rtpkeep_method ||
	    !sdp_media_rformat(s->sdp, nullptr))
		return;

	struct rtpkeep *rk = nullptr;
	// Created outside the lock so that the sending thread is not held up; only the pointer is
	// stored under it.
	int err = rtpkeep_alloc(&rk, s->rtpkeep_method, IPPROTO_UDP, s->rtp,
				s->sdp);
	if (err) {
		eng_warning("rtpkeep_alloc failed: %m\n", err);
		return;
	}

	rtpkeep_set_send_lock(rk, s->lock);

	std::lock_guard<std::mutex> g(*s->lock);
	s->rtpkeep = rk;
}

void stream_set_bw(struct stream *s, uint32_t bps)
{
	if (!s)
		return;

	// The AS value is in kilobits and rounds down: 64000 becomes 62.
	sdp_media_set_lbandwidth(s->sdp, SDP_BANDWIDTH_AS, bps / 1024);
}

void stream_set_srate(struct stream *s, uint32_t srate_tx, uint32_t srate_rx)
{
	if (!s)
		return;

	rtcp_set_srate(s->rtp, srate_tx, srate_rx);
}

// Zero turns the check off. Calling it again restarts the waiting time with the new limit.
void stream_enable_rtp_timeout(struct stream *s, uint32_t ms)
{
	if (!s)
		return;

	s->rtp_check.timeout_ms = ms;
	tmr_cancel(&s->rtp_check.tmr);

	if (ms) {
		// The wait counts from now, so a peer that never sends a packet times out as well.
		s->rtp_check.ts_last.store(tmr_jiffies());
		tmr_start(&s->rtp_check.tmr, kRtpCheckFirstMs,
			  check_rtp_handler, s);
	}
}

void stream_set_error_handler(struct stream *s, stream_error_h *errorh,
			      void *arg)
{
	if (!s)
		return;

	s->errorh = errorh;
	s->errorh_arg = arg;
}

struct sdp_media *stream_sdpmedia(const struct stream *s)
{
	return s ? s->sdp : nullptr;
}

struct rtp_sock *stream_rtp_sock(const struct stream *s)
{
	return s ? s->rtp : nullptr;
}

int stream_pt_enc(const struct stream *s)
{
	return s ? s->pt_enc.load() : -1;
}

// The values are read one after another while other threads may change them, so they need not
// belong to the same instant.
int stream_stats(const struct stream *s, struct stream_stats *st)
{
	if (!s || !st)
		return EINVAL;

	st->n_tx = s->stats.n_tx.load();
	st->n_rx = s->stats.n_rx.load();
	st->b_tx = s->stats.b_tx.load();
	st->b_rx = s->stats.b_rx.load();
	st->bitrate_tx = s->stats.bitrate_tx.load();
	st->bitrate_rx = s->stats.bitrate_rx.load();

	return 0;
}

int stream_debug(struct re_printf *pf, const struct stream *s)
{
	struct sa rrtcp;
	int err;

	if (!s)
		return 0;

	err = re_hprintf(pf, " %s dir=%s pt_enc=%d\n", s->name,
			 sdp_dir_name(sdp_media_dir(s->sdp)),
			 s->pt_enc.load());

	// Printed as RTP address, then RTCP address, as taken from the SDP even when multiplexing is
	// in use.
	sdp_media_raddr_rtcp(s->sdp, &rrtcp);
	err |= re_hprintf(pf, " remote: %J/%J\n", sdp_media_raddr(s->sdp),
			  &rrtcp);

	err |= rtcp_debug(pf, s->rtp);
	if (s->jbuf)
		err |= jbuf_debug(pf, s->jbuf);

	return err;
}

int stream_print(struct re_printf *pf, const struct stream *s)
{
	if (!s)
		return 0;

	return re_hprintf(pf, " %s=%u/%u", s->name, s->stats.bitrate_tx.load(),
			  s->stats.bitrate_rx.load());
}

int stream_jbuf_stat(struct re_printf *pf, const struct stream *s)
{
	struct jbuf_stat stat;
	int err;

	if (!s)
		return 0;

	err = re_hprintf(pf, " %s:", s->name);

	// Covers both a stream without a jitter buffer and one whose counters cannot be read.
	if (s->jbuf && 0 == jbuf_stats(s->jbuf, &stat)) {
		err |= re_hprintf(pf, "Jbuf stat: put=%u get=%u or=%u ur=%u",
				  stat.n_put, stat.n_get, stat.n_overflow,
				  stat.n_underflow);
	}
	else {
		err |= re_hprintf(pf, "Jbuf stat: (not available)");
	}

	return err;
}
