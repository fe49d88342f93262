/*
 * Drives one SIP call from allocation to release by joining libre's session layer, the SDP session
 * and the audio streams. An outgoing call runs call_alloc, call_connect and send_invite; an
 * incoming one runs call_alloc, call_accept and call_answer. After that libre calls the static
 * handlers, which decode SDP, move the state on, start or stop media and report through
 * call_event_raise. With a NAT session, the INVITE or the incoming event is held back until
 * mnat_handler reports. The call struct owns its strings and sub-objects, and releasing its last
 * reference runs call_destructor, which undoes everything.
 */
#include "engine/ua/call.h"

#include <cstdarg>
#include <cstring>

#include "engine/print.h"
#include "engine/ua/account.h"
#include "engine/ua/audio.h"
#include "engine/ua/call_priv.h"
#include "engine/ua/conf.h"
#include "engine/ua/mnat.h"
#include "engine/ua/net.h"
#include "engine/ua/req_target.h"
#include "engine/ua/rtp_stream.h"
#include "engine/ua/sdp_util.h"
#include "engine/ua/sipmsg_extras.h"
#include "engine/ua/ua.h"

namespace {

// Shared by all calls: call_accept reads it to start the timer, invite_timeout reads it again for
// the log.
uint32_t local_timeout_ms = 120000;

// A print handler for %H. Parts that are zero are left out: 93784 seconds gives days 1, hours 26 %
// 24 = 2, mins 1563 % 60 = 3 and secs 4, printed as "1 day 2 hours 3 mins 4 secs".
int print_duration(struct re_printf *pf, const struct call *call)
{
	uint32_t secs = (uint32_t)(time(nullptr) - call->time_start);
	const uint32_t days = secs / 86400;
	const uint32_t hours = (secs / 3600) % 24;
	const uint32_t mins = (secs / 60) % 60;
	secs %= 60;
	int err = 0;

	if (days)
		err |= re_hprintf(pf, "%u day%s ", days, days > 1 ? "s" : "");
	if (hours)
		err |= re_hprintf(pf, "%u hour%s ", hours,
				  hours > 1 ? "s" : "");
	if (mins)
		err |= re_hprintf(pf, "%u min%s ", mins, mins > 1 ? "s" : "");
	if (secs)
		err |= re_hprintf(pf, "%u sec%s", secs, secs > 1 ? "s" : "");

	return err;
}

// Also runs for a call that call_alloc gave up halfway, so each member may still be zero;
// mem_deref accepts NULL.
void call_destructor(void *arg)
{
	auto *call = static_cast<struct call *>(arg);

	// The log line needs a start time and at least one full second, and must come before the URIs
	// are released below.
	if (call->state != CALL_STATE_IDLE && call->time_start &&
	    time(nullptr) - call->time_start >= 1) {
		eng_info("%s: Call with %s terminated (duration: %H)\n",
			 call->local_uri, call->peer_uri, print_duration,
			 call);
	}

	// Media stops while the audio object and streams still exist. The timers are cancelled because
	// their handlers get this call as argument and would otherwise run on freed memory.
	call_media_stop(call);
	list_unlink(&call->le);
	tmr_cancel(&call->tmr_dtmf);
	tmr_cancel(&call->tmr_inv);
	tmr_cancel(&call->tmr_media);

	mem_deref(call->sess);
	mem_deref(call->sub);
	mem_deref(call->notif);
	mem_deref(call->audio);
	mem_deref(call->mnats);
	mem_deref(call->sdp);
	mem_deref(call->local_uri);
	mem_deref(call->local_name);
	mem_deref(call->peer_uri);
	mem_deref(call->peer_name);
	mem_deref(call->hdrs);
	mem_deref(call->alert_info);
	mem_deref(call->access_url);
	mem_deref(call->invite_text);
	mem_deref(call->pai_uri);
	mem_deref(call->pai_name);
	mem_deref(call->hop);
	mem_deref(call->acc);
}

// Fires when an incoming call was left unanswered. It only raises the event; the state and the
// session are left for the event's receiver to deal with.
void invite_timeout(void *arg)
{
	auto *call = static_cast<struct call *>(arg);

	eng_info("%s: Local timeout after %u seconds\n", call->peer_uri,
		 local_timeout_ms / 1000);
	call_event_raise(call, CALL_EVENT_CLOSED, "Local timeout");
}

// Goes out as a user agent event, not a call event. With err 0 nothing is logged, but the event is
// still raised with the text "0,...".
void audio_error_handler(int err, const char *str, void *arg)
{
	auto *call = static_cast<struct call *>(arg);

	if (err)
		eng_warning("Audio error: %m (%s)\n", err, str);

	ua_event_raise(call->ua, UA_EVENT_AUDIO_ERROR, call, "%d,%s", err,
		       str);
}

/* The body of msg as SDP: the body itself, or the SDP part of a multipart
 * body. False when the message carries no SDP. */
bool sdp_body(const struct sip_msg *msg, struct mbuf *mb)
{
	// On success mb is a second view of the message's own buffer with its own position and end. It
	// holds no reference, so it must not be released and is valid only as long as msg.
	if (!msg || !msg->mb || !mbuf_get_left(msg->mb))
		return false;

	*mb = *msg->mb;
	if (msg_ctype_cmp(&msg->ctyp, "application", "sdp"))
		return true;

	if (msg_ctype_cmp(&msg->ctyp, "multipart", "mixed")) {
		const struct sip_hdr *hdr =
			sip_msg_hdr(msg, SIP_HDR_CONTENT_TYPE);
		// A zero result alone is not enough: the position or end must have moved, which shows that
		// the view was narrowed to one part of the body.
		if (hdr && 0 == sdp_decode_multipart(&hdr->val, mb))
			return mb->end != msg->mb->end ||
			       mb->pos != msg->mb->pos;
	}

	return false;
}

// A message without SDP is no error: the result is 0 and *had is false, so callers must look at
// had before they act on new media.
int sdp_decode_msg(struct call *call, const struct sip_msg *msg, bool offer,
		   bool *had)
{
	struct mbuf mb;

	*had = sdp_body(msg, &mb);
	if (!*had)
		return 0;

	return sdp_decode(call->sdp, &mb, offer);
}

// Handles a re-INVITE from the peer. With a body, the offer is applied first and descp becomes the
// answer; with an empty one, descp carries our own offer and the peer's answer comes later through
// answer_handler.
int offer_handler(struct mbuf **descp, const struct sip_msg *msg, void *arg)
{
	auto *call = static_cast<struct call *>(arg);
	const bool got_offer = mbuf_get_left(msg->mb) > 0;
	int err;

	eng_info("got re-INVITE%s\n", got_offer ? " (SDP Offer)" : "");

	call_hop_update(call, msg, false);

	if (got_offer) {
		bool had = false;
		err = sdp_decode_msg(call, msg, true, &had);
		if (err)
			return err;

		// The media must follow the decoded offer before the answer is encoded from the same SDP
		// session.
		err = call_update_media(call);
		if (err)
			return err;
	}

	err = sdp_encode(descp, call->sdp, !got_offer);
	if (err)
		return err;

	call_pai_update(call, msg);
	call_event_raise(call, CALL_EVENT_REINVITE, "%s", call->peer_uri);

	return 0;
}

// Runs from the event loop after answer_handler has returned, which is the point of the 0 ms
// timer.
void media_update_timeout(void *arg)
{
	auto *call = static_cast<struct call *>(arg);

	call->answer_pending = false;
	(void)call_update_media(call);
}

/* libre sends the ACK when this returns: only the SDP is decoded here.
 * Opening the sound devices and streams would delay the ACK (and make the
 * peer retransmit its answer), so they follow when the call is established
 * or, for the answer to a re-INVITE, from a 0 ms timer. */
int answer_handler(const struct sip_msg *msg, void *arg)
{
	auto *call = static_cast<struct call *>(arg);
	bool had = false;
	int err;

	err = sdp_decode_msg(call, msg, false, &had);
	if (err) {
		eng_warning("answer: sdp_decode: %m\n", err);
		return err;
	}

	// The flag hands the work over. For the first answer the state is not yet established, so
	// establish_handler finds the flag set and updates the media; later answers have no such step
	// and need the timer.
	if (had) {
		call->answer_pending = true;
		if (call->state == CALL_STATE_ESTABLISHED)
			tmr_start(&call->tmr_media, 0, media_update_timeout,
				  call);
	}

	return 0;
}

void progress_handler(const struct sip_msg *msg, void *arg)
{
	auto *call = static_cast<struct call *>(arg);
	const struct sip_hdr *ct = sip_msg_hdr(msg, SIP_HDR_CONTENT_TYPE);
	bool media = false;

	eng_info("SIP Progress: %u %r (%r)\n", msg->scode, &msg->reason,
		 ct ? &ct->val : &pl_null);

	// A 100 comes from the next hop and says nothing about the peer, so state and media stay as
	// they are.
	if (msg->scode <= 100) {
		if (msg->scode == 100)
			call_event_raise(call, CALL_EVENT_TRYING, "%s",
					 call->peer_uri);
		return;
	}

	call_hop_update(call, msg, true);

	struct mbuf mb;
	// SDP that fails to decode is treated like no SDP: the call goes on ringing without early
	// media.
	if (sdp_body(msg, &mb) && 0 == sdp_decode(call->sdp, &mb, false))
		media = true;

	// Other provisional codes, such as 181 or 182, leave the state alone.
	if (msg->scode == 180)
		call->state = CALL_STATE_RINGING;
	else if (msg->scode == 183)
		call->state = CALL_STATE_EARLY;

	call_pai_update(call, msg);

	// The event depends on the SDP, not on the code: a 180 with SDP raises PROGRESS while the
	// state is RINGING, and a 183 without SDP raises RINGING while the state is EARLY.
	if (media) {
		(void)call_update_media(call);
		call_event_raise(call, CALL_EVENT_PROGRESS, "%s",
				 call->peer_uri);
	}
	else {
		call_event_raise(call, CALL_EVENT_RINGING, "%s",
				 call->peer_uri);
	}

	// Stopping first lets early media restart with the parameters just decoded. A response without
	// SDP therefore ends early media that was already running. The call is still used here, so the
	// event handler must not have released it.
	call_media_stop(call);
	if (media)
		call_media_start(call, false);
}

// Reached from both directions: msg is the peer's response on an outgoing call and the ACK request
// on an incoming one.
void establish_handler(const struct sip_msg *msg, void *arg)
{
	auto *call = static_cast<struct call *>(arg);

	if (call->state == CALL_STATE_ESTABLISHED)
		return;

	call->state = CALL_STATE_ESTABLISHED;

	// An incoming call took its hop from the INVITE in call_accept, so only a response updates it
	// here.
	if (!msg->req)
		call_hop_update(call, msg, true);

	// The update that answer_handler put off has to come before the media starts, or the streams
	// would start without the answer's parameters.
	if (call->answer_pending) {
		call->answer_pending = false;
		(void)call_update_media(call);
	}
	call_media_start(call, true);

	// Zero means that no RTP timeout is watched.
	if (call->rtp_timeout_ms) {
		for (struct le *le = call->streaml.head; le; le = le->next)
			stream_enable_rtp_timeout(static_cast<struct stream *>(
							  le->data),
						  call->rtp_timeout_ms);
	}

	(void)call_notify_sipfrag(call, 200, "OK");

	call_pai_update(call, msg);
	call_event_raise(call, CALL_EVENT_ESTABLISHED, "%s", call->peer_uri);
}

// Tells three endings apart: a local or transport error, a final response such as 486, and a plain
// end of the session. Only the response fills scode and the event text, for example "486 Busy
// Here"; the other two raise CLOSED with an empty text.
void close_handler(int err, const struct sip_msg *msg, void *arg)
{
	auto *call = static_cast<struct call *>(arg);
	char reason[128] = "";

	if (err) {
		eng_info("%s: session closed: %m\n", call->peer_uri, err);
		(void)call_notify_sipfrag(call, 500, "%m", err);
	}
	else if (msg && !msg->req) {
		call->scode = msg->scode;
		re_snprintf(reason, sizeof(reason), "%u %r", msg->scode,
			    &msg->reason);
		eng_info("%s: session closed: %u %r\n", call->peer_uri,
			 msg->scode, &msg->reason);
		(void)call_notify_sipfrag(call, msg->scode, "%r",
					  &msg->reason);
	}
	else {
		eng_info("%s: session closed\n", call->peer_uri);
	}

	// A media update still waiting must not reopen streams after the stop below.
	tmr_cancel(&call->tmr_media);
	call_media_stop(call);
	call_event_raise(call, CALL_EVENT_CLOSED, "%s", reason);
}

// The SDP sent is always an offer. Called at once by call_connect, or by mnat_handler when a NAT
// session has to finish first.
int send_invite(struct call *call)
{
	const char *routev[1];
	const char *ob = ua_outbound(call->ua);
	struct mbuf *desc = nullptr;
	int err;

	routev[0] = ob;

	err = sdp_encode(&desc, call->sdp, true);
	if (err)
		return err;

	// The call is the argument of every session handler, while call_auth_handler gets the hop. The
	// extra headers are inserted as they are, directly before the output of ua_print_supported, so
	// hdrs must consist of whole lines that end in CRLF.
	err = sipsess_connect(&call->sess, uag_sipsess_sock(), call->peer_uri,
			      call->local_name, call->local_uri,
			      ua_cuser(call->ua), ob ? routev : nullptr,
			      ob ? 1 : 0, "application/sdp", desc,
			      call_auth_handler, call->hop, true,
			      offer_handler, answer_handler, progress_handler,
			      establish_handler, call_info_handler,
			      call_refer_handler, close_handler, call,
			      "Allow: %s\r\n%s%H", ua_allowed_methods(),
			      call->hdrs ? call->hdrs : "", ua_print_supported,
			      call->ua);
	if (err)
		eng_warning("sipsess_connect: %m\n", err);

	// The session keeps its own reference to the body, so ours is dropped on success and failure
	// alike.
	mem_deref(desc);
	return err;
}

// Reports arrive as err for a local failure, scode for a refusal by the server, or both zero for
// success. Either failure closes the call.
void mnat_handler(int err, uint16_t scode, const char *reason, void *arg)
{
	auto *call = static_cast<struct call *>(arg);
	const char *name = call->acc->mnatid;

	if (err) {
		eng_warning("medianat '%s' failed: %m\n", name, err);
		call_event_raise(call, CALL_EVENT_CLOSED, "%m", err);
		return;
	}
	if (scode) {
		eng_warning("medianat failed: %u %s\n", scode, reason);
		call_event_raise(call, CALL_EVENT_CLOSED, "%u %s", scode,
				 reason);
		return;
	}

	// The first success releases the step that was held back: telling the user about an incoming
	// call, or sending the INVITE. In other states nothing is left to do.
	if (call->mnat_wait) {
		call->mnat_wait = false;
		switch (call->state) {
		case CALL_STATE_INCOMING:
			call_event_raise(call, CALL_EVENT_INCOMING, "%s",
					 call->peer_uri);
			break;
		case CALL_STATE_OUTGOING:
			(void)send_invite(call);
			break;
		default:
			break;
		}
	}
	else {
		// A later success means that the session's SDP may have changed after it was sent, so the
		// peer gets a new offer.
		eng_info("MNAT Established: Send Re-INVITE\n");
		(void)call_modify(call);
	}
}

}

void call_set_local_timeout(uint32_t ms)
{
	local_timeout_ms = ms;
}

// fmt takes libre's own conversions such as %r, %m and %H. The handler runs synchronously, before
// this returns.
void call_event_raise(struct call *call, enum call_event ev, const char *fmt,
		      ...)
{
	char buf[256] = "";

	if (!call || !call->eh)
		return;

	if (fmt) {
		// Formatting goes through a heap string so that a long text is cut to 255 characters
		// instead of failing. If formatting itself fails, the event still goes out with an empty
		// text.
		char *full = nullptr;
		va_list ap;
		va_start(ap, fmt);
		if (0 == re_vsdprintf(&full, fmt, ap))
			str_ncpy(buf, full, sizeof(buf));
		va_end(ap);
		mem_deref(full);
	}

	// buf lives on this stack frame, so a handler that needs the text later must copy it.
	call->eh(call, ev, buf, call->arg);
}

int call_alloc(struct call **callp, const struct config *cfg, struct list *lst,
	       const char *local_name, const char *local_uri,
	       struct account *acc, struct ua *ua, int af,
	       const struct sip_msg *msg, struct call *xcall, call_event_h *eh,
	       void *arg)
{
	struct call *call;
	int err;

	if (!cfg || !local_uri || !acc || !ua)
		return EINVAL;

	call = static_cast<struct call *>(
		mem_zalloc(sizeof(*call), call_destructor));
	if (!call)
		return ENOMEM;

	// Timers and list are set up before anything can fail, because each error path below ends in
	// the destructor, which uses them.
	tmr_init(&call->tmr_inv);
	tmr_init(&call->tmr_dtmf);
	tmr_init(&call->tmr_media);
	list_init(&call->streaml);

	call->cfg = cfg;
	// The account is referenced, but ua is a plain pointer: the user agent has to outlive the
	// call.
	call->acc = static_cast<struct account *>(mem_ref(acc));
	call->ua = ua;
	call->state = CALL_STATE_IDLE;
	// -1 stands for no answer-after request, since 0 would be a valid delay.
	call->answer_after = -1;
	call->af = af;
	call->eh = eh;
	call->arg = arg;

	err = call_hop_alloc(&call->hop, acc);
	if (err)
		goto out;

	err = str_dup(&call->local_uri, local_uri);
	if (local_name)
		err |= str_dup(&call->local_name, local_name);
	if (err)
		goto out;

	err = sdp_session_alloc(&call->sdp, net_laddr_af(af));
	if (err)
		goto out;

	if (acc->mnat) {
		// Whoever sends SDP first is the offerer. An incoming INVITE with a body makes the peer
		// the offerer; an outgoing call or an empty INVITE makes it us.
		const bool got_offer = msg && mbuf_get_left(msg->mb);
		err = medianat_sess_alloc(&call->mnats, acc->mnat, net_dnsc(),
					  acc->stun_host, acc->stun_port,
					  acc->stun_user, acc->stun_pass,
					  call->sdp, !got_offer, mnat_handler,
					  call);
		if (err) {
			eng_warning("mnat session: %m\n", err);
			goto out;
		}
	}
	// Makes the first success in mnat_handler count as the end of setup and not as a reason for a
	// re-INVITE.
	call->mnat_wait = true;

	err = audio_alloc(&call->audio, cfg, &call->streaml, af,
			  account_rtpkeep(acc), call->sdp, acc->mnat,
			  call->mnats, account_ptime(acc),
			  account_aucodecl(acc), call_audio_event_handler,
			  audio_error_handler, call);
	if (err)
		goto out;

	if (xcall)
		call->notif =
			static_cast<struct refer_not *>(mem_ref(xcall->notif));

	// Has to follow audio_alloc, which is given streaml to put its stream into.
	for (struct le *le = call->streaml.head; le; le = le->next)
		stream_set_error_handler(static_cast<struct stream *>(
						 le->data),
					 call_stream_error_handler, call);

	// Configured in seconds, kept in milliseconds: 30 becomes 30000.
	call->rtp_timeout_ms = cfg->avt.rtp_timeout * 1000;

	// Linked last, so a call that failed to build never shows up in the list. The list holds no
	// reference; the destructor unlinks the call.
	if (lst)
		list_append(lst, &call->le, call);

out:
	if (err)
		mem_deref(call);
	else if (callp)
		*callp = call;

	return err;
}

int call_connect(struct call *call, const char *uri, const char *hdrs)
{
	struct sip_addr addr;
	char *escaped = nullptr;
	struct pl pl;
	int err;

	if (!call || !uri)
		return EINVAL;

	eng_info("connecting to '%s'..\n", uri);

	pl_set_str(&pl, uri);
	// A full address with display name and angle brackets is reduced to its URI. Text that does
	// not parse as an address is taken whole.
	if (0 == sip_addr_decode(&addr, &pl))
		err = pl_strdup(&call->peer_uri, &addr.auri);
	else
		err = str_dup(&call->peer_uri, uri);
	if (hdrs)
		err |= str_dup(&call->hdrs, hdrs);
	if (err)
		return err;

	/* What would break the request line and the To header goes out
	 * escaped: the peer then answers the call as it sees fit. */
	err = req_target_escape(&escaped, call->peer_uri);
	if (err)
		return err;
	// NULL means that nothing needed escaping. Otherwise the new string replaces peer_uri and the
	// call owns it, so later log lines and events show what was really sent.
	if (escaped) {
		eng_warning("dial URI escaped to '%s': a blank, quote, angle "
			    "bracket or control character has no place in "
			    "it\n",
			    escaped);
		mem_deref(call->peer_uri);
		call->peer_uri = escaped;
	}

	/* The INVITE goes to the outbound proxy when there is one, else to
	 * the host of the request URI. */
	if (ua_outbound(call->ua))
		call_hop_set_uri(call, ua_outbound(call->ua));
	else
		call_hop_set_uri(call, call->peer_uri);

	// mnat_handler picks its action by this state, so it must be set before a NAT report can be
	// handled.
	call->state = CALL_STATE_OUTGOING;
	call_event_raise(call, CALL_EVENT_OUTGOING, "%s", call->peer_uri);

	// With a NAT session the result is 0 although no INVITE has gone out yet.
	if (!call->acc->mnat)
		err = send_invite(call);

	return err;
}

int call_accept(struct call *call, struct sipsess_sock *sess_sock,
		const struct sip_msg *msg)
{
	struct sipmsg_extras ex;
	int err;

	if (!call || !msg)
		return EINVAL;

	err = pl_strdup(&call->peer_uri, &msg->from.auri);
	if (pl_isset(&msg->from.dname))
		err |= pl_strdup(&call->peer_name, &msg->from.dname);
	if (err)
		return err;

	sipmsg_extras_decode(&ex, msg);
	call->answer_after = ex.answer_after;
	if (pl_isset(&ex.alert_info))
		err |= pl_strdup(&call->alert_info, &ex.alert_info);
	if (pl_isset(&ex.access_url.uri)) {
		err |= pl_strdup(&call->access_url, &ex.access_url.uri);
		call->access_url_mode = ex.access_url.mode;
	}
	// Errors of the copies above are collected and checked once; strings already copied are
	// released with the call.
	if (err)
		return err;
	call_pai_update(call, msg);

	call_hop_update(call, msg, false);

	// The offer is examined before sipsess_accept sends anything, so on an error the request is
	// still unanswered and the caller can choose the reply.
	if (mbuf_get_left(msg->mb)) {
		bool had = false;
		err = sdp_decode_msg(call, msg, true, &had);
		if (err)
			return err;
		// Decides later whether call_answer and call_progress send an answer or an offer.
		call->got_offer = had;
		/* Answering would set up a call that carries no sound. */
		if (had && !call_has_common_codec(call))
			return ENOTSUP;
	}

	// Sends 180 Ringing and creates the session; from here on its handlers may be called with this
	// call.
	err = sipsess_accept(&call->sess, sess_sock, msg, 180, "Ringing",
			     ua_cuser(call->ua), "application/sdp", nullptr,
			     call_auth_handler, call->hop, true, offer_handler,
			     answer_handler, establish_handler,
			     call_info_handler, call_refer_handler,
			     close_handler, call, "Allow: %s\r\n",
			     ua_allowed_methods());
	if (err) {
		eng_warning("sipsess_accept: %m\n", err);
		return err;
	}

	if (!call->invite_text) {
		// Printed from the start of the buffer up to its end, not from the current position, which
		// stands at the body. The text thus includes the request line and headers.
		struct mbuf *mb = msg->mb;
		err = re_sdprintf(&call->invite_text, "%b", mb->buf, mb->end);
		if (err)
			return err;
	}

	call->state = CALL_STATE_INCOMING;
	tmr_start(&call->tmr_inv, local_timeout_ms, invite_timeout, call);

	// With a NAT session the user hears of the call only once mnat_handler succeeds, so it cannot
	// be answered with incomplete SDP.
	if (!call->acc->mnat)
		call_event_raise(call, CALL_EVENT_INCOMING, "%s",
				 call->peer_uri);

	return 0;
}

// Sends the final response but leaves the state INCOMING; establish_handler changes it when the
// ACK arrives.
int call_answer(struct call *call, uint16_t scode, const char *play_mod,
		const char *play_dev)
{
	struct mbuf *desc = nullptr;
	int err;

	if (!call || !call->sess)
		return EINVAL;

	// Nothing is sent for an outgoing, established or ended call, and that counts as success.
	if (call->state != CALL_STATE_INCOMING)
		return 0;

	eng_info("answering call from %s with %u\n", call->peer_uri, scode);

	// Both pointers and a non-empty module name are needed to override the player; an empty device
	// name is passed on. This comes before the media update so that the update sees the new
	// choice.
	if (play_mod && play_dev && *play_mod)
		audio_set_player_dev(call->audio, play_mod, play_dev);

	if (call->got_offer) {
		err = call_update_media(call);
		if (err)
			return err;
	}

	// If the INVITE had no SDP, this response carries our offer and the peer's answer comes with
	// the ACK, through answer_handler.
	err = sdp_encode(&desc, call->sdp, !call->got_offer);
	if (err)
		return err;

	err = sipsess_answer(call->sess, scode, "Answering", desc,
			     "Allow: %s\r\n", ua_allowed_methods());

	mem_deref(desc);
	return err;
}

// Opens early media on an incoming call. The SDP is prepared as in call_answer, and the streams
// start only after the 183 was handed over without error.
int call_progress(struct call *call)
{
	struct mbuf *desc = nullptr;
	int err;

	if (!call || !call->sess)
		return EINVAL;

	if (call->got_offer) {
		err = call_update_media(call);
		if (err)
			return err;
	}

	err = sdp_encode(&desc, call->sdp, !call->got_offer);
	if (err)
		return err;

	err = sipsess_progress(call->sess, 183, "Session Progress", desc,
			       "Allow: %s\r\n", ua_allowed_methods());
	if (!err)
		call_media_start(call, false);

	mem_deref(desc);
	return err;
}

// Raises no event and does not release the call; both are up to the caller.
void call_hangup(struct call *call, uint16_t scode, const char *reason)
{
	if (!call)
		return;

	if (call->state == CALL_STATE_INCOMING) {
		// A success or provisional code cannot reject an INVITE: a scode of 0 or 200 is sent as
		// 486, and the given reason is replaced too.
		if (scode < 400) {
			scode = 486;
			reason = "Rejected";
		}
		eng_info("rejecting incoming call from %s (%u %s)\n",
			 call->peer_uri, scode, reason ? reason : "");
		(void)sipsess_reject(call->sess, scode, reason ? reason : "",
				     nullptr);
	}
	else {
		eng_info("terminate call with %s\n", call->peer_uri);
	}

	// Dropping the session makes libre end the dialog or cancel the pending INVITE. mem_deref
	// returns NULL, so later calls to call_hold or call_modify fail with EINVAL.
	call->sess = static_cast<struct sipsess *>(mem_deref(call->sess));
	call->state = CALL_STATE_TERMINATED;
	tmr_cancel(&call->tmr_media);
	call_media_stop(call);
}

// Unlike call_hangup, it sends no explicit rejection and leaves the state as it was.
void call_drop_session(struct call *call)
{
	if (!call)
		return;

	call->sess = static_cast<struct sipsess *>(mem_deref(call->sess));
	call_media_stop(call);
}

int call_hold(struct call *call, bool hold)
{
	if (!call || !call->sess)
		return EINVAL;

	eng_info("%s %s\n", hold ? "hold" : "resume", call->peer_uri);

	// The flag and stream directions change before the offer is built from them, and they stay
	// changed if sending the re-INVITE fails.
	call->onhold = hold;
	for (struct le *le = call->streaml.head; le; le = le->next)
		stream_hold(static_cast<struct stream *>(le->data), hold);

	return call_modify(call);
}

// The peer's answer comes back through answer_handler, which applies it from the timer once the
// call is established.
int call_modify(struct call *call)
{
	struct mbuf *desc = nullptr;
	int err;

	if (!call || !call->sess)
		return EINVAL;

	err = sdp_encode(&desc, call->sdp, true);
	if (!err)
		err = sipsess_modify(call->sess, desc);

	// desc is still NULL when encoding failed, which mem_deref accepts.
	mem_deref(desc);
	return err;
}

int call_reset_transp(struct call *call)
{
	if (!call)
		return EINVAL;

	// Our address in the SDP is replaced first so that the new offer names it. This happens even
	// without a session, when call_modify then returns EINVAL.
	sdp_session_set_laddr(call->sdp, net_laddr_af(call->af));
	return call_modify(call);
}

// On success the caller owns the buffer in *descp and must release it.
int call_sdp_get(const struct call *call, struct mbuf **descp, bool offer)
{
	if (!call || !descp)
		return EINVAL;

	return sdp_encode(descp, call->sdp, offer);
}

// NULL keeps the present value, so a handler cannot be removed this way. arg is shared: passing it
// with only one handler also changes what the other one receives.
void call_set_handlers(struct call *call, call_event_h *eh, call_dtmf_h *dtmfh,
		       void *arg)
{
	if (!call)
		return;

	if (eh)
		call->eh = eh;
	if (dtmfh)
		call->dtmfh = dtmfh;
	if (arg)
		call->arg = arg;
}

// Called for each message that may name the peer. One without the header keeps the identity
// learned before.
void call_pai_update(struct call *call, const struct sip_msg *msg)
{
	struct sipmsg_extras ex;

	if (!msg)
		return;

	sipmsg_extras_decode(&ex, msg);
	if (!ex.pai_set)
		return;

	call->pai_uri = static_cast<char *>(mem_deref(call->pai_uri));
	(void)pl_strdup(&call->pai_uri, &ex.pai.auri);
	if (pl_isset(&ex.pai.dname)) {
		call->pai_name =
			static_cast<char *>(mem_deref(call->pai_name));
		(void)pl_strdup(&call->pai_name, &ex.pai.dname);
	}
}

// The string belongs to the call, as with the other text readers, and ends with it at the latest.
const char *call_peeruri(const struct call *call)
{
	return call ? call->peer_uri : nullptr;
}

const char *call_peername(const struct call *call)
{
	return call ? call->peer_name : nullptr;
}

const char *call_localuri(const struct call *call)
{
	return call ? call->local_uri : nullptr;
}

// A later message can replace this string, so the pointer should not be kept across events.
const char *call_pai_peeruri(const struct call *call)
{
	return call ? call->pai_uri : nullptr;
}

const char *call_pai_peername(const struct call *call)
{
	return call ? call->pai_name : nullptr;
}

const char *call_alert_info(const struct call *call)
{
	return call ? call->alert_info : nullptr;
}

const char *call_access_url(const struct call *call)
{
	return call ? call->access_url : nullptr;
}

int call_access_url_mode(const struct call *call)
{
	return call ? call->access_url_mode : 0;
}

const char *call_initial_rx_invite(const struct call *call)
{
	return call ? call->invite_text : nullptr;
}

int call_answer_after(const struct call *call)
{
	return call ? call->answer_after : -1;
}

// Stays 0 unless close_handler saw a final response.
uint16_t call_scode(const struct call *call)
{
	return call ? call->scode : 0;
}

struct audio *call_audio(const struct call *call)
{
	return call ? call->audio : nullptr;
}

struct ua *call_get_ua(const struct call *call)
{
	return call ? call->ua : nullptr;
}

// Hands out the call's live list, not a copy; the const is cast away so that callers can walk it
// with libre's list functions.
struct list *call_streaml(const struct call *call)
{
	return call ? const_cast<struct list *>(&call->streaml) : nullptr;
}

int call_af(const struct call *call)
{
	return call ? call->af : 0;
}

enum call_state call_state(const struct call *call)
{
	return call ? call->state : CALL_STATE_IDLE;
}

bool call_is_onhold(const struct call *call)
{
	return call && call->onhold;
}

const char *call_statename(enum call_state st)
{
	switch (st) {
	case CALL_STATE_IDLE:
		return "IDLE";
	case CALL_STATE_INCOMING:
		return "INCOMING";
	case CALL_STATE_OUTGOING:
		return "OUTGOING";
	case CALL_STATE_RINGING:
		return "RINGING";
	case CALL_STATE_EARLY:
		return "EARLY";
	case CALL_STATE_ESTABLISHED:
		return "ESTABLISHED";
	case CALL_STATE_TERMINATED:
		return "TERMINATED";
	}
	// Reached only by a value outside the enum. Without a default case, compilers can warn when a
	// new state has no name here.
	return "???";
}
