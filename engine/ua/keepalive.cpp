/*
 * Sends a small packet to the peer's RTP address whenever a check finds that no media went out
 * since the previous one. A timer on the engine thread drives the checks; the sending path only
 * stores a timestamp and raises a flag, both atomic, so it needs no lock for that. The packet
 * itself goes out under the media's send lock when one is set.
 */
#include "engine/ua/keepalive.h"

#include <atomic>

#include "engine/print.h"

extern "C" {
#include <re.h>
}

namespace {

constexpr uint32_t kFirstCheckMs = 20;
std::atomic<uint32_t> interval_ms{15000};

} // namespace

struct rtpkeep {
	char *method;
	struct rtp_sock *rtp;
	struct sdp_media *sdp;
	struct tmr tmr;
	uint32_t interval;
	std::atomic<bool> flag;	  /* media sent since the last check */
	std::atomic<uint32_t> ts; /* last RTP timestamp sent */
	std::mutex *send_lock;	  /* the media's, NULL: none */
};

namespace {

// The timer goes first, so that it cannot fire on freed memory. The socket, the media line and the
// lock are borrowed and are not released.
void rtpkeep_destructor(void *arg)
{
	auto *rk = static_cast<struct rtpkeep *>(arg);

	tmr_cancel(&rk->tmr);
	mem_deref(rk->method);
	rk->flag.~atomic<bool>();
	rk->ts.~atomic<uint32_t>();
}

// The buffer has room for one byte but nothing is written, so the datagram has no payload.
int send_zero(struct rtpkeep *rk, const struct sa *dst)
{
	struct mbuf *mb = mbuf_alloc(1);
	int err;

	if (!mb)
		return ENOMEM;
	err = udp_send(static_cast<struct udp_sock *>(rtp_sock(rk->rtp)), dst,
		       mb);
	mem_deref(mb);

	return err;
}

int send_stun(struct rtpkeep *rk, const struct sa *dst)
{
	uint8_t tid[STUN_TID_SIZE];
	struct mbuf *mb = mbuf_alloc(STUN_HEADER_SIZE);
	int err;

	if (!mb)
		return ENOMEM;
	rand_bytes(tid, sizeof(tid));
	err = stun_msg_encode(mb, STUN_METHOD_BINDING, STUN_CLASS_REQUEST, tid,
			      nullptr, nullptr, 0, false, 0x00, 0);
	if (!err) {
		// Encoding left the position at the end; sending starts from it.
		mb->pos = 0;
		err = stun_send(IPPROTO_UDP, rtp_sock(rk->rtp), dst, mb);
	}
	mem_deref(mb);

	return err;
}

/* The highest dynamic payload type the peer does not use, or -1. */
int free_dynamic_pt(const struct sdp_media *sdp)
{
	const struct list *rfmtl = sdp_media_format_lst(sdp, false);

	// If the peer lists 127 and 126, the result is 125; without a remote format list it is 127.
	for (int pt = 127; pt >= 96; --pt) {
		bool used = false;
		for (struct le *le = rfmtl ? rfmtl->head : nullptr; le;
		     le = le->next) {
			auto *fmt = static_cast<const struct sdp_format *>(
				le->data);
			if (fmt->pt == pt) {
				used = true;
				break;
			}
		}
		if (!used)
			return pt;
	}

	return -1;
}

int send_dyna(struct rtpkeep *rk, const struct sa *dst)
{
	int pt = free_dynamic_pt(rk->sdp);
	struct mbuf *mb;
	int err;

	if (pt < 0)
		return ENOENT;

	mb = mbuf_alloc(RTP_HEADER_SIZE);
	if (!mb)
		return ENOMEM;
	// rtp_send writes the header into the space before the position, and with the end at the same
	// place no payload follows.
	mb->pos = mb->end = RTP_HEADER_SIZE;
	err = rtp_send(rk->rtp, dst, false, false, (uint8_t)pt, rk->ts.load(),
		       mb);
	mem_deref(mb);

	return err;
}

// The method name is first examined here, so an unknown one passes rtpkeep_alloc and is reported
// by each check that finds no media.
int send_keepalive(struct rtpkeep *rk)
{
	const struct sa *dst = sdp_media_raddr(rk->sdp);

	if (0 == str_cmp(rk->method, "zero"))
		return send_zero(rk, dst);
	if (0 == str_cmp(rk->method, "stun"))
		return send_stun(rk, dst);
	if (0 == str_cmp(rk->method, "dyna"))
		return send_dyna(rk, dst);
	if (0 == str_cmp(rk->method, "rtcp")) {
		if (!sdp_media_rattr(rk->sdp, "rtcp-mux"))
			eng_warning("rtcp-mux is disabled\n");
		return 0;
	}

	eng_warning("unknown method: %s\n", rk->method);
	return ENOSYS;
}

void timeout(void *arg)
{
	auto *rk = static_cast<struct rtpkeep *>(arg);

	// Restarted before anything else, so neither the early return nor a failed send ends the
	// series of checks.
	tmr_start(&rk->tmr, rk->interval, timeout, rk);

	// Reads and clears in one step, so a refresh from the sending thread is not lost in between.
	// Media sent just before one check silences that check only; the next sends unless more media
	// came.
	if (rk->flag.exchange(false))
		return;

	int err;
	{
		// Stays empty without a lock. The block ends before the warning is printed, so the lock is
		// not held while logging.
		std::unique_lock<std::mutex> g;
		if (rk->send_lock)
			g = std::unique_lock<std::mutex>(*rk->send_lock);
		err = send_keepalive(rk);
	}
	if (err)
		eng_warning("keepalive: %m\n", err);
}

} // namespace

int rtpkeep_alloc(struct rtpkeep **rkp, const char *method, int proto,
		  struct rtp_sock *rs, struct sdp_media *sdp)
{
	struct rtpkeep *rk;
	int err;

	if (!rkp || !method || !rs || !sdp)
		return EINVAL;
	if (proto != IPPROTO_UDP)
		return EPROTONOSUPPORT;

	rk = static_cast<struct rtpkeep *>(
		mem_zalloc(sizeof(*rk), rtpkeep_destructor));
	if (!rk)
		return ENOMEM;
	// mem_zalloc runs no constructors. The atomics are built before the first failure that
	// releases rk, because the destructor destroys them.
	new (&rk->flag) std::atomic<bool>(false);
	new (&rk->ts) std::atomic<uint32_t>(0);

	err = str_dup(&rk->method, method);
	if (err) {
		mem_deref(rk);
		return err;
	}
	rk->rtp = rs;
	rk->sdp = sdp;
	rk->interval = interval_ms.load();
	tmr_init(&rk->tmr);
	tmr_start(&rk->tmr, kFirstCheckMs, timeout, rk);

	*rkp = rk;

	return 0;
}

void rtpkeep_refresh(struct rtpkeep *rk, uint32_t ts)
{
	if (!rk)
		return;
	rk->ts.store(ts);
	rk->flag.store(true);
}

// The pointer is not atomic, so set it on the engine thread, where timeout reads it. The mutex
// must outlive its use here.
void rtpkeep_set_send_lock(struct rtpkeep *rk, std::mutex *lock)
{
	if (rk)
		rk->send_lock = lock;
}

void rtpkeep_interval_set(uint32_t ms)
{
	interval_ms.store(ms);
}

uint32_t rtpkeep_interval(void)
{
	return interval_ms.load();
}
