/*
 * Keeps the process-wide list of monitored contacts and passes state reports on to their handlers.
 * contact_add decodes an address from the contact's own copy of the line and links the contact
 * into the list. The two setters store a report first and then call the handler with the stored
 * values, so it sees texts already cut to size.
 */
#include "engine/ua/contact.h"

#include <cerrno>

#include "engine/print.h"
#include "engine/ua/dialog_info_doc.h"
#include "engine/ua/presence_doc.h"

namespace {

struct list contacts = LIST_INIT;

void destructor(void *arg)
{
	auto *c = static_cast<struct contact *>(arg);

	// Also runs for a contact that failed to decode and was never linked; list_unlink ignores such
	// an entry.
	list_unlink(&c->le);
	mem_deref(c->buf);
}

} // namespace

int contact_add(struct contact **contactp, const char *line, int id,
		contact_dlginfo_h *dlginfoh, contact_presence_h *presenceh)
{
	struct contact *c;
	struct pl pl;
	int err;

	if (!line)
		return EINVAL;

	c = static_cast<struct contact *>(mem_zalloc(sizeof(*c), destructor));
	if (!c)
		return ENOMEM;

	err = str_dup(&c->buf, line);
	if (err)
		goto out;

	pl_set_str(&pl, c->buf);
	err = sip_addr_decode(&c->addr, &pl);
	if (err) {
		eng_warning("contact: decode error '%r'\n", &pl);
		goto out;
	}

	c->id = id;
	c->dlginfoh = dlginfoh;
	c->presenceh = presenceh;
	list_append(&contacts, &c->le, c);

out:
	// The list takes over the only reference, so the pointer handed out is borrowed. On an error
	// contactp is not written.
	if (err)
		mem_deref(c);
	else if (contactp)
		*contactp = c;

	return err;
}

struct list *contact_list(void)
{
	return &contacts;
}

void contact_set_presence(struct contact *c, int state, const char *note)
{
	if (!c)
		return;

	// The first report after PRESENCE_UNKNOWN is not logged, nor is a repeated state.
	if (c->presence != PRESENCE_UNKNOWN && c->presence != state) {
		struct pl n;
		pl_set_str(&n, note ? note : "");
		eng_info("<%r> changed status from %s to %s (note: %r)\n",
			 &c->addr.auri, presence_state_name(c->presence),
			 presence_state_name(state), &n);
	}

	c->presence = (uint8_t)state;
	str_ncpy(c->note, note ? note : "", sizeof(c->note));

	if (c->presenceh)
		c->presenceh(c->id, c->presence, c->note);
}

void contact_set_dialog_info(struct contact *c, int state, int direction,
			     const char *identity, const char *display)
{
	if (!c)
		return;

	if (c->dlg_state != DIALOG_UNKNOWN && c->dlg_state != state)
		eng_info("<%r> changed status from %s to %s\n", &c->addr.auri,
			 dialog_state_name(c->dlg_state),
			 dialog_state_name(state));

	c->dlg_state = (uint8_t)state;
	c->dlg_direction = (uint8_t)direction;
	str_ncpy(c->remote_identity, identity ? identity : "",
		 sizeof(c->remote_identity));
	str_ncpy(c->remote_display, display ? display : "",
		 sizeof(c->remote_display));

	if (c->dlginfoh)
		c->dlginfoh(c->id, c->dlg_state, c->dlg_direction,
			    c->remote_identity, c->remote_display);
}

bool contact_wants(const struct contact *c, const char *param)
{
	struct pl val;

	if (!c || !param)
		return false;
	// An absent parameter counts as not wanted. "<sip:bob@host>;presence=P2P" gives true for
	// "presence".
	if (msg_param_decode(&c->addr.params, param, &val))
		return false;
	return 0 == pl_strcasecmp(&val, "p2p");
}
