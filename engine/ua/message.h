#pragma once

/*
 * Text messages: SIP MESSAGE requests with text/plain bodies, received
 * for the user agents and sent to a peer given as a number or a SIP URI.
 * One process-wide registration. Engine thread only.
 */

#include <cstdint>

struct mbuf;
struct pl;
struct sip_msg;
struct ua;

/*
 * A received message: the sender's address URI, the whole Content-Type
 * value and the body. scode and reason come in as 200 "OK" and are the
 * answer the handler leaves (reason must outlive the call); with
 * *no_reply set no answer is sent.
 */
typedef void(message_recv_h)(const struct pl *peer, const struct pl *ctype,
			     struct mbuf *body, void *arg, uint16_t *scode,
			     const char **reason, bool *no_reply);

/* The outcome of a sent message: err 0 with the final response, or the
 * error without one. msgid is the identifier given to message_send. */
typedef void(message_resp_h)(int err, const struct sip_msg *msg, int msgid);

/* Starts listening for MESSAGE requests on the user agents' SIP stack. */
int message_init(message_recv_h *recvh, message_resp_h *resph, void *arg);
void message_close(void);

/*
 * Sends text to peer. A peer without "sip:" (anywhere, without regard to
 * case) becomes "sip:<peer>@<account host>", with ":<port>" when the
 * account's port is neither 0 nor 5060; a peer with it is used as given.
 * EINVAL without user agent, peer or text, or when the user agent has no
 * account; a peer that does not decode as a SIP address gives its error.
 */
int message_send(struct ua *ua, const char *peer, const char *text, int msgid);
