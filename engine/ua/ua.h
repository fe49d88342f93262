#pragma once

/*
 * The user agent: the top of the engine's own SIP core. One engine-wide
 * state (the SIP stack with its transports and listeners, the list of user
 * agents, the event handlers) and one `ua` per account, which registers the
 * account's bindings, admits incoming INVITEs, answers OPTIONS and REFER
 * outside a dialog, dials, answers and hangs up, and owns two tone player
 * slots. Everything runs on the engine thread.
 *
 * Results are 0 or an errno value unless said otherwise.
 */

#include <cstdint>

#include "engine/ua/ua_event.h"

struct account;
struct call;
struct config;
struct list;
struct re_printf;
struct sip;
struct sipevent_sock;
struct sipsess_sock;

/* Allowed methods of every Allow header of the core. */
const char *ua_allowed_methods(void);

/* software: the user-agent text of every request; trace: SIP trace at
 * start; prefer_ipv6 binds no transport (this system speaks IPv4). */
int ua_init(const char *software, bool trace, bool udp, bool tcp, bool tls,
	    bool prefer_ipv6);
void ua_close(void);
/* Forced: closes every session at once and keeps the user agents; else
 * destroys them (un-registering) and closes the SIP stack gracefully, whose
 * end stops the event loop. */
void ua_stop_all(bool forced);
void ua_set_sip_trace(bool on);

/* Creates a user agent from the account text and password; registers at
 * once unless the interval is 0. *uap is emptied when the agent goes. */
int ua_alloc(struct ua **uap, const char *aor, const char *pass,
	     const char *cuser);
/* -1 (nothing sent) when the interval is 0. */
int ua_register(struct ua *ua);
int ua_unregister(struct ua *ua);
/* True when a binding's last answer was 2xx. */
bool ua_isregistered(const struct ua *ua);

/* Dials target (a number, a user or a URI). *callp must be empty: EALREADY
 * otherwise. from_uri NULL: the account's AOR; params: URI parameters or
 * NULL; hdrs: extra header lines or NULL. */
int ua_connect(struct ua *ua, struct call **callp, const char *from_uri,
	       const char *target, const char *params, const char *hdrs);
int ua_answer(struct ua *ua, struct call *call, const char *play_mod,
	      const char *play_dev);
/* Ends the call and releases it (no event); call NULL: the newest. */
void ua_hangup(struct ua *ua, struct call *call, uint16_t scode,
	       const char *reason);

int ua_play_file(struct ua *ua, const char *mod, const char *dev,
		 const char *filename, int repeat);
int ua_play_file_once(struct ua *ua, const char *mod, const char *dev,
		      const char *filename);
void ua_stop_file(struct ua *ua);

/* The user agent for a request-URI user: by contact user, by account user
 * (both without regard to case), else the first with answer_any. */
struct ua *uag_find(const struct pl *cuser);
/* Whether the request came from the registrar or an outbound proxy of the
 * user agent's account (address and port), and the same for any user
 * agent. Requests that make the phone act (REFER, "talk" NOTIFY) or show
 * something (message waiting) outside a dialog are taken only from them. */
bool ua_from_own_server(const struct ua *ua, const struct sip_msg *msg);
bool uag_from_own_server(const struct sip_msg *msg);
/* By AOR (exact); "" or NULL gives the first user agent. */
struct ua *uag_find_aor(const char *aor);
struct list *uag_list(void);

const char *ua_aor(const struct ua *ua);
const char *ua_cuser(const struct ua *ua);
struct account *ua_account(const struct ua *ua);
const char *ua_outbound(const struct ua *ua);
/* The newest call, or NULL. */
struct call *ua_call(const struct ua *ua);
struct list *ua_calls(const struct ua *ua);
/* "Supported:" with the option tags, then "\r\n". */
int ua_print_supported(struct re_printf *pf, const struct ua *ua);
/* Prints "<user>@<host>: " and the text. */
int ua_printf(const struct ua *ua, const char *fmt, ...);

struct sip *uag_sip(void);
struct sipsess_sock *uag_sipsess_sock(void);
struct sipevent_sock *uag_sipevent_sock(void);
const struct config *uag_cfg(void);
