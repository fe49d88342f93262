#pragma once

/*
 * User-agent events: everything the SIP core reports to the application
 * goes through one list of handlers, called in registration order with the
 * same parameter text. Engine thread only.
 */

struct ua;
struct call;

enum ua_event {
	UA_EVENT_REGISTERING = 0,
	UA_EVENT_REGISTER_OK,
	UA_EVENT_REGISTER_FAIL,
	UA_EVENT_UNREGISTERING,
	UA_EVENT_UNREGISTER_OK,
	UA_EVENT_UNREGISTER_FAIL, /* never raised by the core */
	UA_EVENT_CALL_INCOMING,
	UA_EVENT_CALL_OUTGOING,
	UA_EVENT_CALL_TRYING,
	UA_EVENT_CALL_RINGING,
	UA_EVENT_CALL_PROGRESS,
	UA_EVENT_CALL_ESTABLISHED,
	UA_EVENT_CALL_CLOSED,
	UA_EVENT_RESERVED_13, /* never raised */
	UA_EVENT_CALL_DTMF_START,
	UA_EVENT_CALL_DTMF_END,
	UA_EVENT_CALL_TRANSFER,
	UA_EVENT_CALL_TRANSFER_OOD,
	UA_EVENT_CALL_REINVITE_RECEIVED,
	UA_EVENT_AUDIO_ERROR,

	UA_EVENT_MAX
};

/* prm: the event's parameter text (at most 255 characters, never NULL). */
typedef void(ua_event_h)(struct ua *ua, enum ua_event ev, struct call *call,
			 const char *prm, void *arg);

/* Appends a handler; EINVAL without handler, ENOMEM. */
int uag_event_register(ua_event_h *eh, void *arg);
/* Removes every handler (engine close). */
void uag_event_unregister_all(void);

/* Formats the parameter text (fmt NULL: empty) into 256 bytes, cut to fit,
 * and calls every handler. Nothing without ua. */
void ua_event_raise(struct ua *ua, enum ua_event ev, struct call *call,
		    const char *fmt, ...);

/* "UA_EVENT_REGISTER_OK" and so on; "?" for a number out of range. */
const char *ua_event_name(enum ua_event ev);
