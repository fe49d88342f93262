/*
 * Translates what the SIP stack, the recorder and paging report into CallbackQueue calls for the
 * GUI, and supplies the answers the stack needs. OnUaEvent also keeps engineCall in step: accepted
 * incoming calls and transferred calls become the current one, and the closed event of that call
 * clears it. Outcomes of sent requests come back with the uid they were sent with. NOTIFYs pass
 * notify_from_own_server first, and once accepted they are answered 200 whatever the body holds.
 */
#include "engine/event_handler.h"

extern "C" {
#include <re.h>
}

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/Log.h"
#include "engine/engine_state.h"
#include "engine/print.h"
#include "engine/queues/CallbackQueue.h"
#include "engine/ua/audio.h"
#include "engine/ua/call.h"
#include "engine/ua/conf.h"
#include "engine/ua/paging.h"
#include "engine/ua/ua.h"

namespace {

enum { MWI_BODY_MAX = 1024 };

// Null becomes an empty string, so optional call details can be passed on without a check at each
// use.
AnsiString text_of(const char *s)
{
	return s ? AnsiString(s) : AnsiString();
}

// A pl is a pointer and a length with no NUL promised behind it, so the length must go along.
AnsiString text_of(const struct pl *pl)
{
	if (!pl || !pl->p)
		return AnsiString();
	return AnsiString(pl->p, pl->l);
}

CallbackQueue &callbacks()
{
	return *CallbackQueue::Instance();
}

void push_simple_state(Callback::ua_state_e state, const char *prm,
		       const AnsiString &peerName, int scode)
{
	callbacks().ChangeCallState(state, prm, peerName, scode, -1, "", "",
				    -1, "", "", "");
}

void push_reg(Callback::reg_state_e state, const char *prm)
{
	callbacks().ChangeRegState(0, state, prm);
}

} // namespace

void eng_push_call_closed(void)
{
	callbacks().ChangeCallState(Callback::CALL_STATE_CLOSED, "", "", 0, -1,
				    "", "", -1, "", "", "");
}

void OnUaEvent(struct ua *ua, enum ua_event ev, struct call *call,
	       const char *prm, void *arg)
{
	(void)arg;
	const AnsiString peerName = text_of(call_peername(call));
	const int scode = call_scode(call);

	switch (ev) {

	case UA_EVENT_REGISTERING:
		push_reg(Callback::REG_STATE_REGISTERING, prm);
		break;

	case UA_EVENT_REGISTER_OK:
		push_reg(Callback::REG_STATE_REGISTERED, prm);
		break;

	case UA_EVENT_REGISTER_FAIL:
		push_reg(Callback::REG_STATE_ERROR, prm);
		break;

	case UA_EVENT_UNREGISTERING:
		push_reg(Callback::REG_STATE_UNREGISTERING, prm);
		break;

	case UA_EVENT_UNREGISTER_OK:
		push_reg(Callback::REG_STATE_UNREGISTERED, prm);
		break;

	case UA_EVENT_UNREGISTER_FAIL:
		push_reg(Callback::REG_STATE_UNREGISTER_ERROR, prm);
		break;

	case UA_EVENT_CALL_INCOMING:
		// 486 is Busy Here. engineCall is not set to the refused call, so a closed event for it is
		// ignored later and the GUI is not shown a call that never rang.
		if (enginePagingTx) {
			LOG("Denying incoming call (paging TX active)\n");
			ua_hangup(ua, call, 486, nullptr);
			break;
		}
		callbacks().OnInitialRxInvite(
			text_of(call_initial_rx_invite(call)));
		engineCall = call;
		callbacks().ChangeCallState(Callback::CALL_STATE_INCOMING, prm,
					    peerName, scode,
					    call_answer_after(call),
					    text_of(call_alert_info(call)),
					    text_of(call_access_url(call)),
					    call_access_url_mode(call),
					    text_of(call_pai_peeruri(call)),
					    text_of(call_pai_peername(call)),
					    "");
		break;

	case UA_EVENT_CALL_OUTGOING:
		// engineCall needs no change here: the dispatcher gave its address to ua_connect.
		push_simple_state(Callback::CALL_STATE_OUTGOING, prm, peerName,
				  scode);
		break;

	case UA_EVENT_CALL_TRYING:
		push_simple_state(Callback::CALL_STATE_TRYING, prm, peerName,
				  scode);
		break;

	case UA_EVENT_CALL_RINGING:
		push_simple_state(Callback::CALL_STATE_RINGING, prm, peerName,
				  scode);
		break;

	case UA_EVENT_CALL_PROGRESS:
		push_simple_state(Callback::CALL_STATE_PROGRESS, prm, peerName,
				  scode);
		break;

	case UA_EVENT_CALL_ESTABLISHED:
		callbacks().ChangeCallState(Callback::CALL_STATE_ESTABLISHED,
					    prm, peerName, scode, -1, "", "",
					    -1,
					    text_of(call_pai_peeruri(call)),
					    text_of(call_pai_peername(call)),
					    text_of(audio_codec_name(
						    call_audio(call))));
		break;

	case UA_EVENT_CALL_CLOSED:
		// Only the current call may report its end. After HANGUP engineCall is already null, and
		// after a transfer it points to the newer call, which the old call's closing must not
		// wipe.
		if (call != engineCall) {
			LOG("Ignoring UA_EVENT_CALL_CLOSED (call "
			    "transferred?)\n");
			break;
		}
		push_simple_state(Callback::CALL_STATE_CLOSED, prm, peerName,
				  scode);
		engineCall = nullptr;
		break;

	case UA_EVENT_CALL_DTMF_START:
		callbacks().OnDtmfReceived(prm, true);
		break;

	case UA_EVENT_CALL_DTMF_END:
		callbacks().OnDtmfReceived(prm, false);
		break;

	case UA_EVENT_CALL_TRANSFER:
		engineCall = call;
		push_simple_state(Callback::CALL_STATE_TRANSFER, prm, peerName,
				  scode);
		break;

	case UA_EVENT_CALL_TRANSFER_OOD:
		push_simple_state(Callback::CALL_STATE_TRANSFER_OOD, prm,
				  peerName, scode);
		break;

	case UA_EVENT_CALL_REINVITE_RECEIVED:
		callbacks().OnReinviteReceived(prm, peerName,
					       text_of(call_pai_peeruri(call)),
					       text_of(call_pai_peername(
						       call)));
		break;

	case UA_EVENT_AUDIO_ERROR:
		callbacks().OnAudioError();
		break;

	default:
		break;
	}
}

void OnCustomRequestReply(int err, const struct sip_msg *msg, void *arg)
{
	const int uid = (int)(intptr_t)arg;
	AnsiString reply;

	if (err) {
		eng_warning("custom request uid %d reply error: %m\n", uid,
			    err);
	}
	else if (msg) {
		if (msg->scode < 300) {
			eng_warning("Reply for custom request uid %d: "
				    "scode = %d\n",
				    uid, (int)msg->scode);
		}
		else {
			eng_warning("%r: custom request %d failed: %u %r\n",
				    &msg->to.auri, uid, msg->scode,
				    &msg->reason);
		}
		/* The whole response as received: status line, headers and
		 * body, not only what follows the headers. */
		if (msg->mb && msg->ver.p) {
			// In a response the version is the first token of the status line, so ver.p marks
			// where the text starts. mb->end is an offset from buf, not a pointer, hence the sum.
			const char *end = reinterpret_cast<const char *>(
				msg->mb->buf + msg->mb->end);
			if (end > msg->ver.p)
				reply.assign(msg->ver.p, end - msg->ver.p);
		}
	}

	callbacks().OnCustomRequestStatus(uid, err, msg ? msg->scode : 0,
					  reply);
}

namespace {

/* One count of a message-summary body: blanks, then digits only (a sign
 * is no part of a count), within an int. */
bool mwi_count(const char **p, int *v)
{
	const char *s = *p;
	char *end = nullptr;

	while (isspace((unsigned char)*s))
		++s;
	if (*s < '0' || *s > '9')
		return false;

	// strtol reports overflow through errno and does not reset it on success. Where long has 64
	// bits, 3000000000 raises no ERANGE, so the comparison with INT_MAX is what rejects it.
	errno = 0;
	const long n = strtol(s, &end, 10);
	if (errno == ERANGE || n > INT_MAX)
		return false;

	*v = (int)n;
	*p = end;
	return true;
}

} // namespace

// For "Voice-Message: 2/8 (0/2)" p moves behind the colon, n becomes 2, the slash is stepped over
// and o becomes 8; the rest is not looked at. "2 /8" fails, since blanks are skipped before a
// number but not before the slash.
bool mwi_parse(const char *body, int *newMsgs, int *oldMsgs)
{
	const char *p = strstr(body, "Voice-Message");
	if (!p)
		return false;
	p = strchr(p, ':');
	if (!p)
		return false;
	++p;
	int n = 0, o = 0;
	// Evaluated left to right: a body that ends after the first count has NUL where the slash
	// belongs, which stops the test before anything behind it is read. The outputs are written
	// only after both counts are good.
	if (!mwi_count(&p, &n) || *p++ != '/' || !mwi_count(&p, &o))
		return false;
	*newMsgs = n;
	*oldMsgs = o;
	return true;
}

namespace {

/* A NOTIFY outside a subscription shows the user something or answers a
 * call: only the account's own servers may send one. */
bool notify_from_own_server(struct sip *sip, const struct sip_msg *msg)
{
	if (uag_from_own_server(msg))
		return true;

	eng_warning("NOTIFY from %J refused: not the account's registrar or "
		    "proxy\n",
		    &msg->src);
	(void)sip_reply(sip, msg, 403, "Forbidden");
	// The 403 has been handed to the stack by now, so a caller that gets false must not answer
	// again.
	return false;
}

} // namespace

int OnMwiNotify(struct sip *sip, const struct sip_msg *msg)
{
	if (!notify_from_own_server(sip, msg))
		return 0;

	if (msg->mb && mbuf_get_left(msg->mb)) {
		struct pl body;
		pl_set_mbuf(&body, msg->mb);
		eng_printf("Received MWI:\n%r\n", &body);
		// The limit leaves room for the NUL: 1023 bytes fit, 1024 do not. The copy is needed
		// because mwi_parse searches with strstr, and the message buffer does not promise a NUL
		// after the body.
		if (body.l >= MWI_BODY_MAX) {
			LOG("Body size too large!\n");
		}
		else {
			char text[MWI_BODY_MAX];
			memcpy(text, body.p, body.l);
			text[body.l] = '\0';
			int n, o;
			if (mwi_parse(text, &n, &o)) {
				LOG("Messages: %d new, %d old\n", n, o);
				callbacks().ChangeMwiState(n, o);
			}
		}
	}
	(void)sip_reply(sip, msg, 200, "OK");
	return 0;
}

int OnTalkNotify(struct sip *sip, const struct sip_msg *msg)
{
	if (!notify_from_own_server(sip, msg))
		return 0;

	callbacks().OnEventTalk();
	(void)sip_reply(sip, msg, 200, "OK");
	return 0;
}

// A status other than 0 leaves the transmission in place. With 0, mem_deref drops the reference
// and returns null, so the pointer is cleared in the same step, and incoming calls and new paging
// starts are no longer refused because of it.
void OnPagingTxEnd(int status)
{
	if (status != 0)
		return;
	if (enginePagingTx)
		enginePagingTx = static_cast<struct paging_tx *>(
			mem_deref(enginePagingTx));
	callbacks().ChangePagingTxState(false);
}

void OnMessageReceived(const struct pl *peer, const struct pl *ctype,
		       struct mbuf *body, void *arg, uint16_t *scode,
		       const char **reason, bool *no_reply)
{
	(void)arg;
	LOG("message received\n");

	AnsiString text;
	if (body && mbuf_get_left(body))
		text.assign(reinterpret_cast<const char *>(mbuf_buf(body)),
			    mbuf_get_left(body));

	/* The reply reason lives in the configuration record, which outlasts
	 * the answer. */
	const struct config *cfg = conf_config();
	*scode = (uint16_t)cfg->messages.reply_code;
	*reason = cfg->messages.reply_reason;
	*no_reply = cfg->messages.do_not_reply;

	callbacks().OnMessageReceived(text_of(peer), text_of(ctype), text);
}

// Without a response msg is null, and the GUI gets code 0 and an empty reason beside err.
void OnMessageReply(int err, const struct sip_msg *msg, int uid)
{
	AnsiString reason;
	if (msg && pl_isset(&msg->reason))
		reason = text_of(&msg->reason);
	callbacks().OnMessageStatus(uid, err, msg ? msg->scode : 0, reason);
}

void OnRecorderState(struct recorder *rec, uint8_t state)
{
	eng_warning("recorder %p state changed to %d\n", (void *)rec,
		    (int)state);
	callbacks().ChangeRecorderState(0, state);
}

void OnContactDlgInfo(int id, int state, int direction, const char *identity,
		      const char *display)
{
	callbacks().ChangeDlgInfoState(id, state, direction, identity,
				       display);
}

void OnContactPresence(int id, int state, const char *note)
{
	callbacks().ChangePresenceState(id, state, note);
}

void OnStackPrint(int level, const char *text)
{
	(void)level;
	// Printed through %s so that a percent sign in a stack message is not read as a format.
	LOG("%s", text);
}

int LogPrintHandler(const char *p, size_t size, void *arg)
{
	(void)arg;
	// The precision bounds the read to size bytes, so p need not end in NUL.
	LOG("%.*s", (int)size, p);
	return 0;
}
