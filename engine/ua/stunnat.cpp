/*
 * A session looks up its STUN server, then its media send periodic Binding requests from their RTP
 * and RTCP sockets, and the mapped addresses in the answers go into the SDP. Media created before
 * the lookup ends wait in the session's list for dns_handler to start them; later ones start
 * inside media_alloc. The session's counter falls by one when a media has its addresses, and at 0
 * the establish handler runs without error; a failure on the way hands its code to the same
 * handler. Session and media may end in either order, because the session's destructor cuts the
 * links.
 */
#include "engine/ua/stunnat.h"

#include "engine/print.h"
#include "engine/ua/mnat.h"

extern "C" {
#include <re.h>
}

namespace {

constexpr uint32_t kKeepaliveSec = 30;

struct mnat *mnat_stun;

struct stun_conf stun_timing = {
	STUN_DEFAULT_RTO,
	STUN_DEFAULT_RC,
	STUN_DEFAULT_RM,
	STUN_DEFAULT_TI,
	0x00,
};

} // namespace

struct mnat_sess {
	struct list medial; /* media states; each owned by its stream */
	struct sa srv;	    /* unset until discovered */
	struct stun_dns *dnsq;
	mnat_estab_h *estabh;
	void *arg;
	int mediac; /* media still waiting for their first address */
};

struct mnat_media {
	struct le le;
	struct mnat_sess *sess; /* NULL once the session is gone */
	struct sdp_media *sdpm;
	int proto;
	void *sock1; /* RTP */
	void *sock2; /* RTCP or NULL */
	struct stun_keepalive *ska1;
	struct stun_keepalive *ska2;
	struct sa addr1; /* public addresses, unset at first */
	struct sa addr2;
};

namespace {

void sess_destructor(void *arg)
{
	auto *sess = static_cast<struct mnat_sess *>(arg);

	/* The media states live on with their streams; they only forget the
	 * session. */
	while (sess->medial.head) {
		auto *m = static_cast<struct mnat_media *>(
			sess->medial.head->data);
		m->sess = nullptr;
		list_unlink(&m->le);
	}
	// The lookup was started with this session as its argument, so it must not outlive it.
	mem_deref(sess->dnsq);
}

void media_destructor(void *arg)
{
	auto *m = static_cast<struct mnat_media *>(arg);

	// Does nothing if the session went first and has already unlinked this media.
	list_unlink(&m->le);
	mem_deref(m->ska1);
	mem_deref(m->ska2);
}

// Passes the outcome to the establish handler; a media whose session is gone has nobody to tell.
// Callers return straight after it.
void report(struct mnat_sess *sess, int err)
{
	if (sess && sess->estabh)
		sess->estabh(err, 0, nullptr, sess->arg);
}

/* One of the two addresses is known; the other one may still be missing. */
void mapped(struct mnat_media *m, bool other_pending)
{
	struct mnat_sess *sess = m->sess;

	if (!sess || other_pending)
		return;

	/* Later rounds drive the count below 0 and report nothing. */
	if (--sess->mediac == 0)
		report(sess, 0);
}

void rtp_mapped_handler(int err, const struct sa *map, void *arg)
{
	auto *m = static_cast<struct mnat_media *>(arg);

	if (err) {
		report(m->sess, err);
		return;
	}

	sdp_media_set_laddr(m->sdpm, map);
	m->addr1 = *map;

	// With no RTCP keepalive there is nothing more to wait for. Otherwise, if RTP answers first,
	// addr2 is still unset and the count stays; the RTCP answer then finds addr1 set and lowers
	// it, so the pair counts once.
	mapped(m, m->ska2 && !sa_isset(&m->addr2, SA_ALL));
}

void rtcp_mapped_handler(int err, const struct sa *map, void *arg)
{
	auto *m = static_cast<struct mnat_media *>(arg);

	if (err) {
		report(m->sess, err);
		return;
	}

	sdp_media_set_laddr_rtcp(m->sdpm, map);
	m->addr2 = *map;

	mapped(m, !sa_isset(&m->addr1, SA_ALL));
}

// Needs a session whose srv is set. If the RTCP half fails, ska1 stays with the media and is
// released by its destructor.
int media_start(struct mnat_media *m)
{
	const struct sa *srv = &m->sess->srv;
	int err;

	err = stun_keepalive_alloc(&m->ska1, m->proto, m->sock1, 0, srv,
				   &stun_timing, rtp_mapped_handler, m);
	if (err)
		return err;
	stun_keepalive_enable(m->ska1, kKeepaliveSec);

	if (m->sock2) {
		err = stun_keepalive_alloc(&m->ska2, m->proto, m->sock2, 0,
					   srv, &stun_timing,
					   rtcp_mapped_handler, m);
		if (err)
			return err;
		stun_keepalive_enable(m->ska2, kKeepaliveSec);
	}

	return 0;
}

void dns_handler(int err, const struct sa *srv, void *arg)
{
	auto *sess = static_cast<struct mnat_sess *>(arg);

	if (err) {
		report(sess, err);
		return;
	}

	// Stored before the loop, since media_start reads it from the session; once set, it also tells
	// media_alloc to start later media itself.
	sess->srv = *srv;

	for (struct le *le = sess->medial.head; le; le = le->next) {
		auto *m = static_cast<struct mnat_media *>(le->data);
		err = media_start(m);
		if (err) {
			report(sess, err);
			return;
		}
	}
}

int session_alloc(struct mnat_sess **sessp, struct dnsc *dnsc,
		  const char *host, uint16_t port, const char *user,
		  const char *pass, struct sdp_session *sdp, bool offerer,
		  mnat_estab_h *estabh, void *arg)
{
	struct mnat_sess *sess;
	int err;

	/* Binding requests need no credentials; the offer/answer role does
	 * not matter either. */
	(void)user;
	(void)pass;
	(void)offerer;

	if (!sessp || !dnsc || !host || !sdp || !estabh)
		return EINVAL;

	sess = static_cast<struct mnat_sess *>(
		mem_zalloc(sizeof(*sess), sess_destructor));
	if (!sess)
		return ENOMEM;

	sess->estabh = estabh;
	sess->arg = arg;

	/* A numeric host is reported at once, from inside this call. */
	err = stun_server_discover(&sess->dnsq, dnsc, stun_usage_binding,
				   stun_proto_udp, AF_INET, host, port,
				   dns_handler, sess);
	if (err)
		mem_deref(sess);
	else
		*sessp = sess;

	return err;
}

int media_alloc(struct mnat_media **mp, struct mnat_sess *sess, int proto,
		void *sock1, void *sock2, struct sdp_media *sdpm)
{
	struct mnat_media *m;
	int err = 0;

	if (!mp || !sess || !sdpm)
		return EINVAL;

	m = static_cast<struct mnat_media *>(
		mem_zalloc(sizeof(*m), media_destructor));
	if (!m)
		return ENOMEM;

	m->sess = sess;
	m->sdpm = sdpm;
	m->proto = proto;
	m->sock1 = sock1;
	m->sock2 = sock2;
	list_append(&sess->medial, &m->le, m);

	// Without a server address yet, the media just stays in the list, where dns_handler picks it
	// up.
	if (sa_isset(&sess->srv, SA_ALL))
		err = media_start(m);

	if (err) {
		mem_deref(m);
		return err;
	}

	// Counted only after success, so a media that could not start does not hold up the session's
	// report.
	++sess->mediac;
	*mp = m;

	return 0;
}

int stun_module_init(void)
{
	return medianat_register(&mnat_stun, "stun", session_alloc,
				 media_alloc, nullptr);
}

int stun_module_close(void)
{
	mnat_stun = static_cast<struct mnat *>(mem_deref(mnat_stun));
	return 0;
}

} // namespace

void stunnat_timing_set(uint32_t rto_ms, uint32_t tries)
{
	stun_timing.rto = rto_ms;
	stun_timing.rc = tries;
}

const struct vorn_mod_export exports_stun = {
	VORN_MODULE_ABI_VERSION, "stun", "mnat", stun_module_init,
	stun_module_close,
};
