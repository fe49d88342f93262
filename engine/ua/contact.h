#pragma once

/*
 * The monitored contacts (the programmable buttons' busy lamps and
 * presence), in the order added, with their last known presence and dialog
 * state. The subscribers set the states; every report goes to the
 * contact's handler. Engine thread only.
 */

#include <cstdint>

extern "C" {
#include <re.h>
}

enum { CONTACT_TEXT_MAX = 63 };

typedef void(contact_dlginfo_h)(int id, int state, int direction,
				const char *remote_identity,
				const char *remote_display);
typedef void(contact_presence_h)(int id, int state, const char *note);

struct contact {
	struct le le;
	char *buf;	      /* the contact line */
	struct sip_addr addr; /* decoded; points into buf */
	int id;
	contact_dlginfo_h *dlginfoh;
	contact_presence_h *presenceh;
	uint8_t presence; /* enum presence_state */
	char note[CONTACT_TEXT_MAX + 1];
	uint8_t dlg_state;     /* enum dialog_state */
	uint8_t dlg_direction; /* enum dialog_direction */
	char remote_identity[CONTACT_TEXT_MAX + 1];
	char remote_display[CONTACT_TEXT_MAX + 1];
};

/* Decodes the line like a From header and appends the contact (the list
 * holds it; contactp may be NULL). A line that does not decode prints
 * "contact: decode error '<line>'" and is not added. */
int contact_add(struct contact **contactp, const char *line, int id,
		contact_dlginfo_h *dlginfoh, contact_presence_h *presenceh);

/* The process-wide list; the start-up empties it (list_flush) after each
 * engine run. */
struct list *contact_list(void);

/* Stores the state and note (cut at 63 characters), logs a change from a
 * known state, and calls the presence handler, changed or not. */
void contact_set_presence(struct contact *c, int state, const char *note);

/* The same for the dialog state, direction, remote identity and display. */
void contact_set_dialog_info(struct contact *c, int state, int direction,
			     const char *identity, const char *display);

/* True when the address parameter name has the value "p2p" (compared
 * without regard to case). */
bool contact_wants(const struct contact *c, const char *param);
