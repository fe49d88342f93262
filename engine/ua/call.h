#pragma once

/*
 * A call: one SIP INVITE session of a user agent with its SDP session and
 * its audio stream. Dialogs, transactions, CANCEL, BYE and retransmissions
 * are libre's session layer; the call gives it the SDP and its handlers.
 * Transfers use libre's REFER subscriptions with sipfrag NOTIFYs. Engine
 * thread only; results are 0 or an errno value.
 */

#include <cstdint>

struct account;
struct audio;
struct call;
struct config;
struct list;
struct mbuf;
struct re_printf;
struct sip_msg;
struct sipsess_sock;
struct ua;

enum call_event {
	CALL_EVENT_INCOMING,
	CALL_EVENT_TRYING,
	CALL_EVENT_RINGING,
	CALL_EVENT_OUTGOING,
	CALL_EVENT_PROGRESS,
	CALL_EVENT_ESTABLISHED,
	CALL_EVENT_CLOSED,
	CALL_EVENT_TRANSFER,
	CALL_EVENT_REINVITE,
};

enum call_state {
	CALL_STATE_IDLE = 0,
	CALL_STATE_INCOMING,
	CALL_STATE_OUTGOING,
	CALL_STATE_RINGING,
	CALL_STATE_EARLY,
	CALL_STATE_ESTABLISHED,
	CALL_STATE_TERMINATED,
};

/* str: the event's text (at most 255 characters). */
typedef void(call_event_h)(struct call *call, enum call_event ev,
			   const char *str, void *arg);
/* key 0 ends the key received before. */
typedef void(call_dtmf_h)(struct call *call, char key, void *arg);

/* msg: the incoming INVITE or NULL; xcall: the call whose transfer this
 * call carries out (it shares that call's REFER notifier) or NULL. */
int call_alloc(struct call **callp, const struct config *cfg, struct list *lst,
	       const char *local_name, const char *local_uri,
	       struct account *acc, struct ua *ua, int af,
	       const struct sip_msg *msg, struct call *xcall, call_event_h *eh,
	       void *arg);
/* A peer URI taken from uri that could not stand in the request line goes
 * out escaped (req_target_escape), with a log line. */
int call_connect(struct call *call, const char *uri, const char *hdrs);
/* ENOTSUP: the offer has no audio codec in common with ours (nothing
 * was answered yet; the caller refuses it with 488). */
int call_accept(struct call *call, struct sipsess_sock *sess_sock,
		const struct sip_msg *msg);
int call_answer(struct call *call, uint16_t scode, const char *play_mod,
		const char *play_dev);
int call_progress(struct call *call);
/* In state incoming a code below 400 becomes 486 "Rejected". */
void call_hangup(struct call *call, uint16_t scode, const char *reason);
/* Hold: the audio goes send-only; resume: send-receive; a re-INVITE
 * carries the change. */
int call_hold(struct call *call, bool hold);
/* Lets go of the session without any event (a forced stop closes every
 * session at once; the call stays until it is released). */
void call_drop_session(struct call *call);
int call_modify(struct call *call);
int call_reset_transp(struct call *call);
/* Blind transfer by REFER in the call's dialog. */
int call_transfer(struct call *call, const char *target);
/* Reports the progress of a transfer that this call carries out. */
int call_notify_sipfrag(struct call *call, uint16_t scode, const char *reason,
			...);
int call_send_digit(struct call *call, char key);
int call_sdp_get(const struct call *call, struct mbuf **descp, bool offer);
void call_set_handlers(struct call *call, call_event_h *eh, call_dtmf_h *dtmfh,
		       void *arg);

/* Readers: NULL, 0 (or -1 for answer-after) without call. */
const char *call_peeruri(const struct call *call);
const char *call_peername(const struct call *call);
const char *call_localuri(const struct call *call);
const char *call_pai_peeruri(const struct call *call);
const char *call_pai_peername(const struct call *call);
const char *call_alert_info(const struct call *call);
const char *call_access_url(const struct call *call);
int call_access_url_mode(const struct call *call);
const char *call_initial_rx_invite(const struct call *call);
int call_answer_after(const struct call *call);
uint16_t call_scode(const struct call *call);
struct audio *call_audio(const struct call *call);
struct ua *call_get_ua(const struct call *call);
struct list *call_streaml(const struct call *call);
int call_af(const struct call *call);
enum call_state call_state(const struct call *call);
/* "IDLE", "INCOMING" ... as printed. */
const char *call_statename(enum call_state st);
/* True while the local side has put the call on hold. */
bool call_is_onhold(const struct call *call);

/* The time-out of an unanswered incoming call, ms (120000). Tests shorten
 * it; calls accepted afterwards take the new value. */
void call_set_local_timeout(uint32_t ms);
