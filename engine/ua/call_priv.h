#pragma once

/*
 * The call record, shared by the call's source files (call.cpp,
 * call_media.cpp, call_refer.cpp, call_dtmf.cpp). Not for other modules.
 */

#include <ctime>

extern "C" {
#include <re.h>
}

#include "engine/ua/call.h"

struct mnat_sess;
struct sipnot;
struct sipsub;

/* The notifier of a REFER we follow. Shared by the call that received
 * the REFER and the call that carries out the transfer, so the notifier's
 * handlers never point at a call that is gone. */
struct refer_not {
	struct sipnot *sn;
};

struct call {
	struct le le; /* in the UA's call list */
	struct ua *ua;
	struct account *acc;
	const struct config *cfg;
	struct sipsess *sess;
	struct sdp_session *sdp;
	struct sipsub *sub;	 /* our REFER: outgoing transfer */
	struct refer_not *notif; /* peer's REFER: transfer we report */
	struct list streaml;
	struct audio *audio;
	enum call_state state;
	char *local_uri;
	char *local_name;
	char *peer_uri;
	char *peer_name;
	char *hdrs;
	char *alert_info;
	char *access_url;
	int access_url_mode;
	char *invite_text;
	char *pai_uri;
	char *pai_name;
	struct tmr tmr_inv;   /* unanswered incoming call */
	struct tmr tmr_dtmf;  /* end of a key received by INFO */
	struct tmr tmr_media; /* answer to our re-INVITE taken */
	bool answer_pending;  /* answer decoded, streams not updated */
	time_t time_start;
	time_t time_stop;
	bool got_offer;
	bool onhold;
	int answer_after;
	struct mnat_sess *mnats;
	bool mnat_wait;
	int af;
	uint16_t scode;
	call_event_h *eh;
	call_dtmf_h *dtmfh;
	void *arg;
	uint32_t rtp_timeout_ms;

	struct call_hop *hop;
};

/* Where the call's requests go first (the route set's first hop or the
 * peer's target); a challenge is answered only when that is one of the
 * account's own servers. A mem object of its own, given to libre as the
 * authentication argument with a reference: a session that sends its BYE
 * after the call is gone still asks it. */
struct call_hop {
	struct account *acc;
	char *host;
	uint16_t port;
	bool routed; /* taken from a route set: stays */
};

int call_hop_alloc(struct call_hop **hopp, struct account *acc);

void call_event_raise(struct call *call, enum call_event ev, const char *fmt,
		      ...);

/* The status line of a sipfrag body ("SIP/2.0 486 Busy Here"): 0 with
 * the code (100-699) and reason; EBADMSG when there is none. */
int sipfrag_status_decode(const struct mbuf *mb, uint32_t *scode,
			  struct pl *reason);

/* Media steps (call_media.cpp). */
/* Whether the decoded remote offer or answer has an audio codec of ours
 * (telephone-event alone is none). */
bool call_has_common_codec(const struct call *call);
void call_media_start(struct call *call, bool active);
void call_media_stop(struct call *call);
int call_update_media(struct call *call);
void call_stream_error_handler(struct stream *strm, int err, void *arg);

/* The authentication handler of every request the call sends; arg is the
 * call's struct call_hop. */
int call_auth_handler(char **username, char **password, const char *realm,
		      void *arg);
/* Takes the next hop from a message that creates or refreshes the dialog.
 * uac: the message is a response to our INVITE. */
void call_hop_update(struct call *call, const struct sip_msg *msg, bool uac);
/* Takes the next hop from a URI text (the request URI or a route). */
void call_hop_set_uri(struct call *call, const char *uri);

/* Transfers (call_refer.cpp). */
void call_refer_handler(struct sip *sip, const struct sip_msg *msg, void *arg);

/* DTMF by INFO (call_dtmf.cpp). */
void call_info_handler(struct sip *sip, const struct sip_msg *msg, void *arg);
void call_audio_event_handler(int key, bool end, void *arg);

/* P-Asserted-Identity of a message, when it carries one. */
void call_pai_update(struct call *call, const struct sip_msg *msg);
