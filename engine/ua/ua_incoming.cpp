/* Requests outside any dialog (OPTIONS, REFER) and the admission of
 * incoming INVITEs. */

#include "engine/print.h"
#include "engine/ua/account.h"
#include "engine/ua/call.h"
#include "engine/ua/ua_priv.h"

namespace {

// Answers with the capabilities a real call would offer. A temporary call, held in no list and
// without handlers, is created just to produce the session description and is released before
// returning.
void handle_options(struct ua *ua, const struct sip_msg *msg)
{
	struct sip *sip = uag_sip();
	struct call *call = nullptr;
	struct mbuf *desc = nullptr;
	int err;

	err = call_alloc(&call, uag_cfg(), nullptr, nullptr,
			 account_aor(ua->acc), ua->acc, ua, ua->af, nullptr,
			 nullptr, nullptr, nullptr);
	if (err) {
		(void)sip_treply(nullptr, sip, msg, 500, "Call Error");
		return;
	}

	err = call_sdp_get(call, &desc, true);
	if (err) {
		(void)sip_treply(nullptr, sip, msg, 500, "Call Error");
		goto out;
	}

	// The Contact uses the address on which the request arrived, one the peer has evidently
	// reached. Content-Length and the %b body take the same remaining buffer length, so the two
	// must keep using one source.
	err = sip_treplyf(nullptr, nullptr, sip, msg, true, 200, "OK",
			  "Allow: %s\r\n"
			  "Contact: <sip:%s@%J%s>\r\n"
			  "Content-Type: application/sdp\r\n"
			  "Content-Length: %zu\r\n"
			  "\r\n"
			  "%b",
			  ua_allowed_methods(), ua->cuser, &msg->dst,
			  sip_transp_param(msg->tp), mbuf_get_left(desc),
			  mbuf_buf(desc), mbuf_get_left(desc));
	if (err)
		eng_warning("options: sip_treplyf: %m\n", err);

out:
	mem_deref(desc);
	mem_deref(call);
}

// Checks for the Refer-To header (400) and then the sender (403) before accepting. It places no
// call itself: the target goes out in an event without a call, and a handler decides what to do.
void handle_refer(struct ua *ua, const struct sip_msg *msg)
{
	struct sip *sip = uag_sip();
	const struct sip_hdr *hdr = sip_msg_hdr(msg, SIP_HDR_REFER_TO);
	int err;

	if (!hdr) {
		eng_warning("bad REFER request from %r\n", &msg->from.auri);
		(void)sip_reply(sip, msg, 400, "Missing Refer-To header");
		return;
	}

	/* A REFER outside a dialog makes the phone call someone: only the
	 * account's own servers may ask for that. */
	if (!ua_from_own_server(ua, msg)) {
		eng_warning("REFER from %J refused: not the account's "
			    "registrar or proxy\n",
			    &msg->src);
		(void)sip_reply(sip, msg, 403, "Forbidden");
		return;
	}

	// The answer is sent before the event is raised, so the peer does not wait for the handlers. A
	// failed reply is only logged and the event still follows.
	err = sip_treply(nullptr, sip, msg, 202, "Accepted");
	if (err)
		eng_warning("options: sip_treply: %m\n", err);

	// This copies just the pointer and length, so the cut shortens the view and leaves the message
	// untouched: a 200-character target is passed on as its first 127.
	struct pl target = hdr->val;
	if (target.l > 127)
		target.l = 127;
	ua_event_raise(ua, UA_EVENT_CALL_TRANSFER_OOD, nullptr, "%r", &target);
}

// Carries the user agent into the header walk and the first unsupported Require entry out of it.
struct require_check {
	const struct ua *ua;
	const struct sip_hdr *unsupported;
};

bool require_handler(const struct sip_hdr *hdr, const struct sip_msg *msg,
		     void *arg)
{
	auto *rc = static_cast<struct require_check *>(arg);
	(void)msg;

	if (ua_has_extension(rc->ua, &hdr->val))
		return false;

	rc->unsupported = hdr;
	// True stops the walk, so the recorded header is the first unsupported one; false moves on to
	// the next.
	return true;
}

}

// Returns true once a request has been dealt with, a 404 answer included, and false to leave it to
// others. A REFER with a To tag belongs to an existing dialog and is therefore passed over.
bool ua_request_handler(const struct sip_msg *msg, void *arg)
{
	struct sip *sip = uag_sip();
	(void)arg;

	if (0 == pl_strcmp(&msg->met, "OPTIONS")) {
		struct ua *ua = uag_find(&msg->uri.user);
		if (!ua) {
			(void)sip_treply(nullptr, sip, msg, 404, "Not Found");
			return true;
		}
		handle_options(ua, msg);
		return true;
	}

	if (0 == pl_strcmp(&msg->met, "REFER") && !pl_isset(&msg->to.tag)) {
		struct ua *ua = uag_find(&msg->uri.user);
		if (!ua) {
			(void)sip_treply(nullptr, sip, msg, 404, "Not Found");
			return true;
		}
		handle_refer(ua, msg);
		return true;
	}

	return false;
}

void ua_invite_handler(const struct sip_msg *msg, void *arg)
{
	struct sip *sip = uag_sip();
	struct call *call = nullptr;
	struct ua *ua;
	int err;
	(void)arg;

	ua = uag_find(&msg->uri.user);
	if (!ua) {
		eng_warning("%r: UA not found: %r\n", &msg->from.auri,
			    &msg->uri.user);
		(void)sip_treply(nullptr, sip, msg, 404, "Not Found");
		return;
	}

	// One call per user agent: any entry in the list, whether dialled or received, makes a further
	// INVITE busy.
	if (!list_isempty(&ua->calls)) {
		eng_warning("rejected call from %r (maximum %d calls)\n",
			    &msg->from.auri, 1);
		(void)sip_treply(nullptr, sip, msg, 486, "Busy Here");
		return;
	}

	// Runs before a call is created, so a rejected INVITE leaves nothing to undo. A required
	// option "foo" that the user agent lacks is answered with 420 and named in the Unsupported
	// header.
	struct require_check rc = {ua, nullptr};
	(void)sip_msg_hdr_apply(msg, true, SIP_HDR_REQUIRE, require_handler,
				&rc);
	if (rc.unsupported) {
		eng_warning("call from %r rejected with 420 -- option-tag "
			    "'%r' not supported\n",
			    &msg->from.auri, &rc.unsupported->val);
		(void)sip_treplyf(nullptr, nullptr, sip, msg, false, 420,
				  "Bad Extension",
				  "Unsupported: %r\r\n"
				  "Content-Length: 0\r\n\r\n",
				  &rc.unsupported->val);
		return;
	}

	err = ua_call_alloc(&call, ua, msg, nullptr, nullptr);
	if (err) {
		eng_warning("call_alloc: %m\n", err);
		goto error;
	}

	err = call_accept(call, uag_sipsess_sock(), msg);
	// A missing common codec is an ordinary refusal and gets 488; other errors go to the 500
	// answer below. Both ways drop the call, which would otherwise keep the user agent busy.
	if (err == ENOTSUP) {
		eng_warning("call from %r rejected with 488 -- no common "
			    "audio codec\n",
			    &msg->from.auri);
		mem_deref(call);
		(void)sip_treplyf(nullptr, nullptr, sip, msg, false, 488,
				  "Not Acceptable Here",
				  "Content-Length: 0\r\n\r\n");
		return;
	}
	if (err)
		goto error;

	return;

// The call is still null when its allocation failed, which mem_deref accepts.
error:
	mem_deref(call);
	char reason[64];
	re_snprintf(reason, sizeof(reason), "Error (%m)", err);
	(void)sip_treplyf(nullptr, nullptr, sip, msg, false, 500, reason,
			  "Content-Length: 0\r\n\r\n");
}
