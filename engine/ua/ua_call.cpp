/* Calls at the level of a user agent: dialling, answering, hanging up,
 * and the call events turned into user-agent events. */

#include <cstring>

#include "engine/print.h"
#include "engine/ua/account.h"
#include "engine/ua/call.h"
#include "engine/ua/conf.h"
#include "engine/ua/play.h"
#include "engine/ua/ua_priv.h"

namespace {

// A non-zero key opens a tone and travels as the event text; key 0 marks the end of the tone, and
// the null format gives that event an empty text.
void ua_call_dtmf_handler(struct call *call, char key, void *arg)
{
	auto *ua = static_cast<struct ua *>(arg);

	if (key) {
		char text[2] = {key, '\0'};
		ua_event_raise(ua, UA_EVENT_CALL_DTMF_START, call, "%s", text);
	}
	else {
		ua_event_raise(ua, UA_EVENT_CALL_DTMF_END, call, nullptr);
	}
}

// Maps the SIP status of a closed call to a sound file. 487 (Request Terminated) belongs to a
// cancelled call, so it stays silent; a code without its own case, such as 503, gets the general
// error tone.
const char *closing_tone(uint16_t scode)
{
	switch (scode) {
	case 404:
		return "notfound.wav";
	case 486:
		return "busy.wav";
	case 487:
		return nullptr;
	default:
		return "error.wav";
	}
}

// Follows a transfer by dialling the target in a second call, which is linked to the first one and
// keeps its local URI, so the new peer sees the same identity. The TRANSFER event carries the new
// call, not the old one.
void call_transfer_follow(struct ua *ua, struct call *call, const char *target)
{
	struct call *call2 = nullptr;
	int err;

	ua_printf(ua, "transferring call to %s\n", target);

	err = ua_call_alloc(&call2, ua, nullptr, call, call_localuri(call));
	if (err)
		return;

	err = call_connect(call2, target, nullptr);
	// The old call is still there to tell the transferring side, through a 500 notification, that
	// the dial failed. The new call is then dropped and no TRANSFER event is raised.
	if (err) {
		eng_warning("transfer: connect error: %m\n", err);
		(void)call_notify_sipfrag(call, 500, "%m", err);
		mem_deref(call2);
		return;
	}

	ua_event_raise(ua, UA_EVENT_CALL_TRANSFER, call2, "%s", target);
}

void ua_call_event_handler(struct call *call, enum call_event ev,
			   const char *str, void *arg)
{
	auto *ua = static_cast<struct ua *>(arg);
	const struct config *cfg = uag_cfg();
	const char *peeruri = call_peeruri(call);

	// Whatever happens next, an earlier ring or tone ends here. mem_deref returns null, so the
	// assignment releases the playback and empties the slot in one step, leaving it free for
	// RINGING or CLOSED to fill again.
	ua->play = static_cast<struct play *>(mem_deref(ua->play));

	switch (ev) {
	case CALL_EVENT_INCOMING:
		// Only the default mode raises the INCOMING event. With early or automatic answering the
		// call is progressed or answered right here and handlers hear of it through later events.
		switch (account_answermode(ua->acc)) {
		case ANSWERMODE_EARLY:
			(void)call_progress(call);
			break;
		case ANSWERMODE_AUTO:
			(void)call_answer(call, 200, nullptr, nullptr);
			break;
		default:
			ua_event_raise(ua, UA_EVENT_CALL_INCOMING, call, "%s",
				       peeruri);
			break;
		}
		break;

	case CALL_EVENT_TRYING:
		ua_event_raise(ua, UA_EVENT_CALL_TRYING, call, "%s", peeruri);
		break;

	case CALL_EVENT_RINGING:
		(void)play_file(&ua->play, cfg->audio.alert_mod,
				cfg->audio.alert_dev, "ringback.wav", -1);
		ua_event_raise(ua, UA_EVENT_CALL_RINGING, call, "%s", peeruri);
		break;

	case CALL_EVENT_OUTGOING:
		ua_event_raise(ua, UA_EVENT_CALL_OUTGOING, call, "%s",
			       peeruri);
		break;

	case CALL_EVENT_PROGRESS:
		ua_printf(ua, "Call in-progress: %s\n", peeruri);
		ua_event_raise(ua, UA_EVENT_CALL_PROGRESS, call, "%s",
			       peeruri);
		break;

	case CALL_EVENT_ESTABLISHED:
		ua_printf(ua, "Call established: %s\n", peeruri);
		ua_event_raise(ua, UA_EVENT_CALL_ESTABLISHED, call, "%s",
			       peeruri);
		break;

	// The status, tone and event all come before mem_deref, because the handlers are still given
	// the call; nothing may touch it after the release. Status 486 plays busy.wav once, while 0
	// (no status) and 487 play nothing.
	case CALL_EVENT_CLOSED: {
		const uint16_t scode = call_scode(call);
		const char *tone = scode ? closing_tone(scode) : nullptr;
		if (tone)
			(void)play_file(&ua->play, cfg->audio.alert_mod,
					cfg->audio.alert_dev, tone, 1);
		ua_event_raise(ua, UA_EVENT_CALL_CLOSED, call, "%s", str);
		mem_deref(call);
		break;
	}

	case CALL_EVENT_TRANSFER:
		call_transfer_follow(ua, call, str);
		break;

	case CALL_EVENT_REINVITE:
		ua_event_raise(ua, UA_EVENT_CALL_REINVITE_RECEIVED, call, "%s",
			       peeruri);
		break;
	}
}

}

int ua_call_alloc(struct call **callp, struct ua *ua,
		  const struct sip_msg *msg, struct call *xcall,
		  const char *local_uri)
{
	// The caller must pass in a null pointer. A filled one is refused with EALREADY, so a call
	// already held there is not overwritten and lost.
	if (*callp) {
		eng_warning("call_alloc: call is already allocated\n");
		return EALREADY;
	}

	int err = call_alloc(callp, uag_cfg(), &ua->calls,
			     account_dispname(ua->acc),
			     local_uri ? local_uri : account_aor(ua->acc),
			     ua->acc, ua, ua->af, msg, xcall,
			     ua_call_event_handler, ua);
	if (!err)
		call_set_handlers(*callp, nullptr, ua_call_dtmf_handler,
				  nullptr);
	return err;
}

// Builds the dial URI from the target and the account, then creates and connects a call. Target
// "100" with account host "pbx", port 5070 and params "a=b" becomes "<sip:100@pbx:5070;a=b",
// followed by the account URI's own parameters and ">".
int ua_connect(struct ua *ua, struct call **callp, const char *from_uri,
	       const char *target, const char *params, const char *hdrs)
{
	struct call *call = nullptr;
	struct mbuf *dialbuf;
	char *uri = nullptr;
	int err = 0;

	if (!ua || !str_isset(target) || !callp)
		return EINVAL;

	if (*callp) {
		eng_warning("call_alloc: call is already allocated\n");
		return EALREADY;
	}

	dialbuf = mbuf_alloc(64);
	if (!dialbuf)
		return ENOMEM;

	{
		const struct uri *luri = &ua->acc->luri;
		const bool has_sip = nullptr != strstr(target, "sip:");

		if (params)
			err |= mbuf_printf(dialbuf, "<");
		if (!has_sip)
			err |= mbuf_printf(dialbuf, "sip:");
		err |= mbuf_write_str(dialbuf, target);
		if (!has_sip) {
			err |= mbuf_printf(dialbuf, "@%r", &luri->host);
			// 5060 is the default SIP port and 0 means the account names none, so both are left
			// out of the URI.
			if (luri->port && luri->port != 5060)
				err |= mbuf_printf(dialbuf, ":%u", luri->port);
		}
		if (params)
			err |= mbuf_printf(dialbuf, ";%s", params);
		err |= mbuf_write_pl(dialbuf, &luri->params);
		if (params)
			err |= mbuf_printf(dialbuf, ">");
	}
	// The writes above OR their results together, so this one test catches a failure of any of
	// them.
	if (err)
		goto out;

	// Writing left the position at the end of the buffer; mbuf_strdup reads from the position, so
	// it has to be rewound first.
	dialbuf->pos = 0;
	err = mbuf_strdup(dialbuf, &uri, dialbuf->end);
	if (err)
		goto out;

	err = ua_call_alloc(&call, ua, nullptr, nullptr, from_uri);
	if (err)
		goto out;

	err = call_connect(call, uri, hdrs);
	// The caller's pointer is filled only after a successful connect. On failure the call is
	// dropped here and *callp stays null.
	if (err) {
		mem_deref(call);
		goto out;
	}

	*callp = call;

out:
	mem_deref(uri);
	mem_deref(dialbuf);
	return err;
}

int ua_answer(struct ua *ua, struct call *call, const char *play_mod,
	      const char *play_dev)
{
	if (!ua)
		return EINVAL;

	if (!call) {
		eng_info("ua_answer: no call param, using ua default\n");
		call = ua_call(ua);
		if (!call) {
			eng_warning("answer: no incoming calls found\n");
			return ENOENT;
		}
	}

	// The ring tone is released before the call is answered, so it does not run on into the
	// conversation.
	ua->play = static_cast<struct play *>(mem_deref(ua->play));

	return call_answer(call, 200, play_mod, play_dev);
}

// Ends the given call, or the user agent's current one when call is null; without either it does
// nothing. The reference is dropped after the hangup, so the caller must not use the call
// afterwards.
void ua_hangup(struct ua *ua, struct call *call, uint16_t scode,
	       const char *reason)
{
	if (!ua)
		return;

	if (!call) {
		call = ua_call(ua);
		if (!call)
			return;
	}

	ua->play = static_cast<struct play *>(mem_deref(ua->play));

	call_hangup(call, scode, reason);
	mem_deref(call);
}

// Plays in the ring slot, which call events, ua_answer, ua_hangup and ua_stop_file clear, so any
// of them ends this playback.
int ua_play_file(struct ua *ua, const char *mod, const char *dev,
		 const char *filename, int repeat)
{
	if (!ua)
		return EINVAL;

	return play_file(&ua->play, mod, dev, filename, repeat);
}

// Plays once in the second slot, which the call handling above leaves alone.
int ua_play_file_once(struct ua *ua, const char *mod, const char *dev,
		      const char *filename)
{
	if (!ua)
		return EINVAL;

	return play_file(&ua->play2, mod, dev, filename, 1);
}

void ua_stop_file(struct ua *ua)
{
	if (ua)
		ua->play = static_cast<struct play *>(mem_deref(ua->play));
}
