#pragma once

/*
 * RTP keep-alive: keeps the path to the peer open while no media flows
 * (the account names the method, "rtpkeep"). The first check runs 20 ms
 * after creation, then one every interval (15 s). A check right after media
 * was sent only notes that; otherwise it sends one keep-alive to the remote
 * RTP address of the media line:
 *
 *   "zero"  an empty UDP datagram from the RTP socket
 *   "stun"  a STUN Binding request without attributes (no answer awaited)
 *   "dyna"  an RTP header only, with the highest payload type from 127 down
 *           to 96 that the remote formats leave free, and the last
 *           timestamp sent
 *   "rtcp"  nothing: RTCP keeps the path open
 *
 * Send errors are printed and change nothing else. Engine thread, except
 * rtpkeep_refresh, which the sending path may call from its own thread.
 */

#include <cstdint>
#include <mutex>

struct rtp_sock;
struct rtpkeep;
struct sdp_media;

/* method is copied; proto must be IPPROTO_UDP (else EPROTONOSUPPORT). The
 * RTP socket and the media line must outlive the keep-alive. */
int rtpkeep_alloc(struct rtpkeep **rkp, const char *method, int proto,
		  struct rtp_sock *rs, struct sdp_media *sdp);
/* Media with RTP timestamp ts was sent: the next check sends nothing. */
void rtpkeep_refresh(struct rtpkeep *rk, uint32_t ts);
/* The lock the media's sending path holds while it sends on the same RTP
 * socket (NULL: none): a keep-alive is sent under it, so that an RTP
 * keep-alive and a media packet never number themselves at once. */
void rtpkeep_set_send_lock(struct rtpkeep *rk, std::mutex *lock);

/* The period of the checks after the first, in ms (15000 unless set);
 * taken by keep-alives created afterwards. Tests shorten it. */
void rtpkeep_interval_set(uint32_t ms);
uint32_t rtpkeep_interval(void);
