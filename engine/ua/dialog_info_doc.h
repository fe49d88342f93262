#pragma once

/*
 * Dialog-info documents (the busy lamp of a watched contact). Pure
 * function; any thread.
 */

#include <cstddef>

enum dialog_state {
	DIALOG_UNKNOWN = 0,
	DIALOG_TERMINATED = 1,
	DIALOG_EARLY = 2,
	DIALOG_CONFIRMED = 3,
};

enum dialog_direction {
	DIALOG_DIR_NONE = 0,
	DIALOG_DIR_INITIATOR = 1,
	DIALOG_DIR_RECIPIENT = 2,
};

enum { DIALOG_TEXT_MAX = 63 };

struct dialog_info_doc {
	int state;				   /* enum dialog_state */
	int direction;				   /* enum dialog_direction */
	char remote_identity[DIALOG_TEXT_MAX + 1]; /* cut at 63 characters */
	char remote_display[DIALOG_TEXT_MAX + 1];
};

/*
 * The state comes from the words in the body, without regard to case, in
 * this order: "early", "confirmed", "terminated"; without any of them it is
 * Terminated for a dialog-info document and Unknown otherwise. The XML
 * reader then takes the first dialog's direction and its first remote
 * identity (text and display attribute); element names are compared
 * without regard to case. A document that is not well-formed keeps what was
 * read before the fault.
 * A body with a document type declaration (and so any entity declaration)
 * is refused with EBADMSG and doc is left untouched: expanding entities or
 * loading external ones from a peer's NOTIFY could read local files or
 * exhaust memory. EINVAL without doc.
 */
int dialog_info_doc_read(const char *body, size_t len,
			 struct dialog_info_doc *doc);

/* "Unknown", "Terminated", "Early", "Confirmed"; anything else "???". */
const char *dialog_state_name(int state);
