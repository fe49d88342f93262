/* Blind transfer in both directions: REFER in the call's dialog, progress
 * reported by sipfrag NOTIFYs. */

#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "engine/print.h"
#include "engine/ua/account.h"
#include "engine/ua/call_priv.h"
#include "engine/ua/pl_num.h"
#include "engine/ua/req_target.h"
#include "engine/ua/ua.h"

// On success reason points into mb and is valid only as long as that buffer. A code must be
// followed by a reason of at least one character, else the result is EBADMSG. The limit of 699
// guards against 32-bit wrap-around: 4294967496 is 2^32 + 200 and would otherwise read as 200.
int sipfrag_status_decode(const struct mbuf *mb, uint32_t *scode,
			  struct pl *reason)
{
	struct pl code;
	uint32_t sc;

	if (!mb || !scode || !reason)
		return EINVAL;

	/* The status decides whether the transfer ended our call: a number
	 * that would wrap around to 200 must not. */
	if (re_regex((const char *)mbuf_buf(mb), mbuf_get_left(mb),
		     "SIP/2.0 [0-9]+ [^\r\n]+", &code, reason) ||
	    pl_num_u32(&code, 699, &sc) || sc < 100)
		return EBADMSG;

	*scode = sc;
	return 0;
}

namespace {

// Each NOTIFY is answered before its status is acted on, so the peer gets its reply whatever the
// event's handler does with the call.
void sipsub_notify_handler(struct sip *sip, const struct sip_msg *msg,
			   void *arg)
{
	auto *call = static_cast<struct call *>(arg);
	struct pl reason;
	uint32_t sc;

	if (sipfrag_status_decode(msg->mb, &sc, &reason)) {
		(void)sip_reply(sip, msg, 400, "Bad sipfrag");
		return;
	}

	(void)sip_reply(sip, msg, 200, "OK");

	// A 486 is logged and the call goes on; a 200 closes our call, since the peer has reached the
	// target; a 100 or 180 is merely acknowledged.
	if (sc >= 300) {
		eng_warning("call transfer failed: %u %r\n", sc, &reason);
	}
	else if (sc >= 200) {
		call_event_raise(call, CALL_EVENT_CLOSED, "Call transfered");
	}
}

void sipsub_close_handler(int err, const struct sip_msg *msg,
			  const struct sipevent_substate *substate, void *arg)
{
	auto *call = static_cast<struct call *>(arg);
	(void)substate;

	// Clearing the pointer marks the subscription as over. The call itself stays up, also when the
	// REFER was rejected.
	call->sub = static_cast<struct sipsub *>(mem_deref(call->sub));

	if (err) {
		eng_info("subscription closed: %m\n", err);
	}
	else if (msg && msg->scode >= 300) {
		eng_warning("call transfer failed: %u %r\n", msg->scode,
			    &msg->reason);
	}
}

void refer_not_destructor(void *arg)
{
	mem_deref(static_cast<struct refer_not *>(arg)->sn);
}

void sipnot_close_handler(int err, const struct sip_msg *msg, void *arg)
{
	auto *rn = static_cast<struct refer_not *>(arg);

	if (err)
		eng_info("notification closed: %m\n", err);
	else if (msg)
		eng_info("notification closed: %u %r\n", msg->scode,
			 &msg->reason);

	// With sn null, later calls of call_notify_sipfrag return 0 without sending.
	rn->sn = static_cast<struct sipnot *>(mem_deref(rn->sn));
}

}

// A return of 0 means only that the REFER was sent. Whether the transfer worked arrives later, in
// sipsub_notify_handler or sipsub_close_handler.
int call_transfer(struct call *call, const char *target)
{
	char *refer_to = nullptr;
	struct sip_addr addr;
	struct uri uri;
	struct pl pl;
	int err;

	if (!call || !target)
		return EINVAL;

	pl_set_str(&pl, target);
	if (0 != uri_decode(&uri, &pl) || !pl_isset(&uri.scheme)) {
		/* A bare number or name: a user at the account's host. */
		uri = call->acc->luri;
		uri.user = pl;
		uri.password = pl_null;
		uri.params = pl_null;
		err = re_sdprintf(&refer_to, "%H", uri_encode, &uri);
	}
	else {
		err = str_dup(&refer_to, target);
	}
	if (err)
		return err;

	/* A blank, quote, bracket or line break would end the Refer-To
	 * header where the target does not, or add lines of its own: the
	 * target goes out escaped, as a dialled one does. A name-addr
	 * ("Bob" <sip:bob@host>) stands as it is. */
	if (0 != sip_addr_decode(&addr, &pl) || !pl_isset(&addr.dname) ||
	    strpbrk(target, "\r\n")) {
		char *escaped = nullptr;

		err = req_target_escape(&escaped, refer_to);
		if (err)
			goto out;
		// A null result without an error means nothing had to be escaped, and refer_to stays as it
		// is.
		if (escaped) {
			eng_warning(
				"transfer target escaped to '%s': a blank, "
				"quote, angle bracket or control character "
				"has no place in it\n",
				escaped);
			mem_deref(refer_to);
			refer_to = escaped;
		}
	}

	eng_info("transferring call to %s\n", refer_to);

	// A call follows one outgoing transfer at a time, so an earlier subscription is dropped before
	// its pointer is reused.
	call->sub = static_cast<struct sipsub *>(mem_deref(call->sub));
	err = sipevent_drefer(&call->sub, uag_sipevent_sock(),
			      sipsess_dialog(call->sess), ua_cuser(call->ua),
			      call_auth_handler, call->hop, true,
			      sipsub_notify_handler, sipsub_close_handler,
			      call, "Refer-To: %s\r\n", refer_to);
	if (err)
		eng_warning("sipevent_drefer: %m\n", err);

out:
	mem_deref(refer_to);
	return err;
}

void call_refer_handler(struct sip *sip, const struct sip_msg *msg, void *arg)
{
	auto *call = static_cast<struct call *>(arg);
	const struct sip_hdr *hdr;
	int err;

	hdr = sip_msg_hdr(msg, SIP_HDR_REFER_TO);
	if (!hdr) {
		eng_warning("bad REFER request from %r\n", &msg->from.auri);
		(void)sip_reply(sip, msg, 400, "Missing Refer-To header");
		return;
	}

	// A new REFER replaces the one followed so far, whose progress is then no longer reported
	// through this call.
	call->notif = static_cast<struct refer_not *>(mem_deref(call->notif));
	call->notif = static_cast<struct refer_not *>(
		mem_zalloc(sizeof(struct refer_not), refer_not_destructor));
	if (!call->notif) {
		(void)sip_reply(sip, msg, 500, "Out of memory");
		return;
	}

	static const struct sipevent_event refer_event = {PL("refer"), PL_INIT,
							  PL_INIT};

	err = sipevent_accept(&call->notif->sn, uag_sipevent_sock(), msg,
			      sipsess_dialog(call->sess), &refer_event, 202,
			      "Accepted", 60, 60, 60, ua_cuser(call->ua),
			      "message/sipfrag", call_auth_handler, call->hop,
			      true, sipnot_close_handler, call->notif,
			      "Allow: %s\r\n", ua_allowed_methods());
	if (err) {
		eng_warning("refer: sipevent_accept failed: %m\n", err);
		// Without a notifier, call_notify_sipfrag has nothing to report to, and no transfer event
		// is raised.
		call->notif = static_cast<struct refer_not *>(
			mem_deref(call->notif));
		return;
	}

	(void)call_notify_sipfrag(call, 100, "Trying");

	// Raised after the 100, so that "Trying" precedes any status reported from within the event's
	// handler.
	call_event_raise(call, CALL_EVENT_TRANSFER, "%r", &hdr->val);
}

// Does nothing and returns 0 when no REFER is being followed or its notifier has closed, so
// callers need not check first. The reason is a format string for the arguments after it.
int call_notify_sipfrag(struct call *call, uint16_t scode, const char *reason,
			...)
{
	struct mbuf *mb;
	va_list ap;
	int err;

	if (!call || !call->notif || !call->notif->sn)
		return 0;

	mb = mbuf_alloc(512);
	if (!mb)
		return ENOMEM;

	va_start(ap, reason);
	err = mbuf_printf(mb, "SIP/2.0 %u %v\n", scode, reason, &ap);
	va_end(ap);
	if (err)
		goto out;

	// Printing leaves the position at the end, 19 bytes in for "SIP/2.0 100 Trying" and its
	// newline. Without the rewind the body would be sent empty.
	mb->pos = 0;

	// A final status ends the subscription and drops the call's reference, even if sending fails,
	// so any further report is a no-op. A provisional one keeps it active.
	if (scode >= 200) {
		err = sipevent_notify(call->notif->sn, mb, SIPEVENT_TERMINATED,
				      SIPEVENT_NORESOURCE, 0);
		call->notif = static_cast<struct refer_not *>(
			mem_deref(call->notif));
	}
	else {
		err = sipevent_notify(call->notif->sn, mb, SIPEVENT_ACTIVE,
				      SIPEVENT_NORESOURCE, 0);
	}

out:
	mem_deref(mb);
	return err;
}
