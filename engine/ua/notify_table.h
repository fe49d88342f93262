#pragma once

/*
 * NOTIFY requests outside any subscription ("message-summary", "talk"...):
 * a process-wide table of up to 8 event packages with their handlers,
 * consulted by a request listener that sees every NOTIFY before libre's
 * event socket does.
 *
 * The table is meant for packages the user agent never subscribes to, so a
 * NOTIFY of a package in the table is taken as outside any subscription.
 * Everything else goes on to the event socket unchanged: no or a bad Event
 * header gets 489 "Bad Event" there, a missing or bad Subscription-State
 * 400 "Bad Subscription-State Header", an unknown subscription 481
 * "Subscription Does Not Exist".
 *
 * Engine thread only; the table survives engine restarts.
 */

extern "C" {
#include <re.h>
}

/* Handles one NOTIFY and sends the reply itself through the stack;
 * returns 0 when it took the request. */
typedef int(sipevent_notify_h)(struct sip *sip, const struct sip_msg *msg);

enum { SIPEVENT_NOTIFY_HANDLERS_MAX = 8, SIPEVENT_NOTIFY_NAME_SIZE = 128 };

/* Empties the table; returns 0. */
int sipevent_notify_handlers_clear(void);

/* Adds a package in the next entry: 0; -1 when all 8 are used; -2 when the
 * name has 128 characters or more (or is missing). A name added twice keeps
 * its first handler. */
int sipevent_notify_handler_add(const char *event, sipevent_notify_h *h);

/* The handler result of the first entry whose package equals the Event
 * header's (without regard to case); ENOENT when there is none. */
int sipevent_notify_dispatch(struct sip *sip, const struct sip_msg *msg,
			     const struct sipevent_event *event);

/* The listener that puts the table in front of the event socket. libre asks
 * request listeners in the order they were made, so this must come before
 * sipevent_listen; sipevent_notify_sock_alloc does both in that order. */
int sipevent_notify_listen(struct sip_lsnr **lsnrp, struct sip *sip);

/* The event socket (as sipevent_listen) with the table's listener ahead of
 * it. Release both with mem_deref. */
int sipevent_notify_sock_alloc(struct sipevent_sock **sockp,
			       struct sip_lsnr **lsnrp, struct sip *sip,
			       uint32_t htsize_not, uint32_t htsize_sub,
			       sip_msg_h *subh, void *arg);
