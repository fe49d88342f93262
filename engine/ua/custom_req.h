#pragma once

/*
 * One SIP request of any method outside any dialog, from a user agent, with
 * text of the caller's own after the stack's header fields: the custom
 * requests of scripts, OPTIONS and text messages. Challenges (401, 407)
 * are answered with the account's credentials while the stack's loop guard
 * allows another round, and only when the next hop is the account's
 * registrar or one of its outbound proxies. Engine thread only.
 */

struct sip_msg;
struct ua;

/* The outcome: err 0 with the final response (any status, also a
 * challenge that could not be answered), or a transport error or time-out
 * without one. Called exactly once for every request that was sent. */
typedef void(sip_req_resp_h)(int err, const struct sip_msg *msg, void *arg);

/*
 * Sends the request to uri (request URI and To), from the user agent's
 * address of record, through its outbound proxy when it has one. The text
 * formatted from fmt is appended unchanged: it carries any further header
 * fields, the Content-Length field, the empty line and the body. Returns 0
 * (the handler will run once) or an error (nothing sent, the handler is
 * not called); EINVAL without user agent, method, uri, handler or format,
 * and (with a log line) for a uri that could not stand in the request line
 * (req_target_check).
 */
int sip_req_send(struct ua *ua, const char *method, const char *uri,
		 sip_req_resp_h *resph, void *arg, const char *fmt, ...);
