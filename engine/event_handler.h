#pragma once

/*
 * The engine's handlers of what the stack reports: each turns a report into
 * callbacks for the GUI and, for incoming calls, unsolicited NOTIFYs and
 * text messages, gives the stack the answer it needs. They run on the
 * engine thread inside the event loop, except OnRecorderState (wherever
 * the recorder reports).
 */

#include <cstddef>
#include <cstdint>

#include "engine/ua/ua_event.h"

struct mbuf;
struct pl;
struct re_printf;
struct sip;
struct sip_msg;
struct recorder;

void OnUaEvent(struct ua *ua, enum ua_event ev, struct call *call,
	       const char *prm, void *arg);
/* arg: the request uid. */
void OnCustomRequestReply(int err, const struct sip_msg *msg, void *arg);
int OnMwiNotify(struct sip *sip, const struct sip_msg *msg);
int OnTalkNotify(struct sip *sip, const struct sip_msg *msg);
void OnPagingTxEnd(int status);
void OnMessageReceived(const struct pl *peer, const struct pl *ctype,
		       struct mbuf *body, void *arg, uint16_t *scode,
		       const char **reason, bool *no_reply);
/* uid: the request uid of the sent message. */
void OnMessageReply(int err, const struct sip_msg *msg, int uid);
void OnRecorderState(struct recorder *rec, uint8_t state);
void OnContactDlgInfo(int id, int state, int direction, const char *identity,
		      const char *display);
void OnContactPresence(int id, int state, const char *note);
void OnStackPrint(int level, const char *text);
int LogPrintHandler(const char *p, size_t size, void *arg);

/* Reads "Voice-Message: new/old" from a message-summary body (NUL-ended,
 * shorter than 1024 bytes); false when it holds no such counts. */
bool mwi_parse(const char *body, int *newMsgs, int *oldMsgs);

/* Pushes CALL_STATE closed with empty texts, as for a call the engine
 * itself ended. */
void eng_push_call_closed(void);
