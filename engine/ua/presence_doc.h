#pragma once

/*
 * Presence (PIDF) documents: reading what a watched contact's NOTIFY says,
 * and writing the document that answers other parties' subscriptions.
 * Pure functions; any thread.
 */

#include <cstddef>

#include "config/PresenceState.h"

struct mbuf;

enum { PRESENCE_TEXT_MAX = 63 };

struct presence_doc {
	int state;			  /* enum presence_state */
	char note[PRESENCE_TEXT_MAX + 1]; /* cut at 63 characters */
};

/*
 * Reads a PIDF body by text patterns, without regard to case: Offline unless
 * a <status> directly holding <basic>open</basic> says Online; the first
 * <note> is the note; an rpid "away" makes it Offline, else an rpid/ep
 * "busy" or rpid "on-the-phone" makes it Busy.
 * A body that carries a document type declaration or an entity declaration
 * is refused (EBADMSG) and doc is left untouched: no well-formed presence
 * document needs one, and a contact's state must not come from such text.
 * EINVAL without doc.
 */
int presence_doc_read(const char *body, size_t len, struct presence_doc *doc);

/* "Online", "Offline", "Busy"; anything else "Unknown". */
const char *presence_state_name(int state);

/*
 * Appends the PIDF document of our own status (1 "open", otherwise
 * "closed") for the address of record aor, lines ended by CR LF. The
 * address is escaped for XML.
 */
int presence_doc_print(struct mbuf *mb, const char *aor, int status);
