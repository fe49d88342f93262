/*
 * Reads a dialog-info body in two independent passes. A word search over the raw bytes gives the
 * state; an expat run then fills in direction, identity and display name. The expat callbacks
 * share a reader whose flags record where the parser stands and which elements were already taken,
 * and they stop the parser once the first remote identity is complete. Results gather in a local
 * document that reaches the caller only if nothing was refused.
 */
#include "engine/ua/dialog_info_doc.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <strings.h>

#include <expat.h>

extern "C" {
#include <re.h>
}

namespace {

// The in_ flags tell where the parser stands; the _seen flags stay set, so a second dialog, remote
// or identity cannot overwrite the first.
struct reader {
	XML_Parser parser;
	bool refused;
	bool is_dialog_info;
	bool in_dialog_info;
	bool dialog_seen; /* the first dialog was entered */
	bool in_dialog;
	bool remote_seen;
	bool in_remote;
	bool identity_seen;
	bool in_identity;
	struct dialog_info_doc *doc;
};

bool name_is(const XML_Char *name, const char *want)
{
	return strcasecmp(name, want) == 0;
}

// Appends because expat may deliver one text in several pieces. dst must already be terminated.
// With 60 bytes held and 10 arriving, room is 3, so 3 are copied and the terminator lands at index
// 63, the last of the array.
void append_cut(char *dst, const char *src, size_t n)
{
	size_t have = strlen(dst);
	size_t room = (size_t)DIALOG_TEXT_MAX - have;
	if (n > room)
		n = room;
	memcpy(dst + have, src, n);
	dst[have + n] = '\0';
}

// The flag is what tells this stop from the ordinary one in on_end; both make XML_Parse return an
// error.
void refuse(struct reader *r)
{
	r->refused = true;
	XML_StopParser(r->parser, XML_FALSE);
}

void XMLCALL on_doctype(void *arg, const XML_Char *, const XML_Char *,
			const XML_Char *, int)
{
	refuse(static_cast<struct reader *>(arg));
}

void XMLCALL on_entity_decl(void *arg, const XML_Char *, int, const XML_Char *,
			    int, const XML_Char *, const XML_Char *,
			    const XML_Char *, const XML_Char *)
{
	refuse(static_cast<struct reader *>(arg));
}

/* Never resolve an external entity: returning 0 makes it an error. */
int XMLCALL on_external_entity(XML_Parser, const XML_Char *, const XML_Char *,
			       const XML_Char *, const XML_Char *)
{
	return XML_STATUS_ERROR;
}

// Expat passes names and values alternately, ended by a null pointer, hence the step of two.
const char *attr(const XML_Char **atts, const char *name)
{
	for (int i = 0; atts[i] && atts[i + 1]; i += 2)
		if (name_is(atts[i], name))
			return atts[i + 1];
	return nullptr;
}

void XMLCALL on_start(void *arg, const XML_Char *name, const XML_Char **atts)
{
	struct reader *r = static_cast<struct reader *>(arg);

	if (name_is(name, "dialog-info")) {
		r->is_dialog_info = true;
		r->in_dialog_info = true;
	}
	else if (name_is(name, "dialog")) {
		if (r->in_dialog_info && !r->dialog_seen) {
			const char *dir = attr(atts, "direction");
			r->dialog_seen = true;
			r->in_dialog = true;
			if (dir && !strcmp(dir, "initiator"))
				r->doc->direction = DIALOG_DIR_INITIATOR;
			else if (dir && !strcmp(dir, "recipient"))
				r->doc->direction = DIALOG_DIR_RECIPIENT;
			else
				r->doc->direction = DIALOG_DIR_NONE;
		}
	}
	else if (name_is(name, "remote")) {
		if (r->in_dialog && !r->remote_seen) {
			r->remote_seen = true;
			r->in_remote = true;
		}
	}
	else if (name_is(name, "identity")) {
		// An identity outside remote, such as the one under local, is passed over here and does
		// not end the parse in on_end either.
		if (r->in_remote && !r->identity_seen) {
			const char *display = attr(atts, "display");
			r->identity_seen = true;
			r->in_identity = true;
			r->doc->remote_display[0] = '\0';
			if (display)
				append_cut(r->doc->remote_display, display,
					   strlen(display));
		}
	}
}

// Nothing after the first remote identity is needed, so its end tag stops the parser. The end of
// an enclosing remote, dialog or dialog-info stops it too, which covers documents without an
// identity.
void XMLCALL on_end(void *arg, const XML_Char *name)
{
	struct reader *r = static_cast<struct reader *>(arg);

	if (name_is(name, "dialog-info") || name_is(name, "dialog") ||
	    name_is(name, "remote") ||
	    (r->in_remote && name_is(name, "identity"))) {
		r->in_identity = false;
		XML_StopParser(r->parser, XML_FALSE);
	}
}

void XMLCALL on_text(void *arg, const XML_Char *s, int len)
{
	struct reader *r = static_cast<struct reader *>(arg);

	if (r->in_identity && len > 0)
		append_cut(r->doc->remote_identity, s, (size_t)len);
}

bool contains(const char *body, size_t len, const char *word)
{
	return re_regex(body, len, word) == 0;
}

} // namespace

int dialog_info_doc_read(const char *body, size_t len,
			 struct dialog_info_doc *doc)
{
	struct dialog_info_doc out;
	struct reader r;
	int err = 0;

	if (!doc)
		return EINVAL;
	if (!body)
		len = 0;
	// XML_Parse takes the length as an int.
	if (len > INT_MAX)
		return EOVERFLOW;

	// All zero means DIALOG_UNKNOWN, DIALOG_DIR_NONE and two empty strings, which append_cut
	// relies on.
	memset(&out, 0, sizeof(out));
	memset(&r, 0, sizeof(r));
	r.doc = &out;

	// The first match wins: a body with one confirmed and one early dialog yields DIALOG_EARLY.
	if (contains(body, len, "early"))
		out.state = DIALOG_EARLY;
	else if (contains(body, len, "confirmed"))
		out.state = DIALOG_CONFIRMED;
	else if (contains(body, len, "terminated"))
		out.state = DIALOG_TERMINATED;

	r.parser = XML_ParserCreate(NULL);
	if (!r.parser)
		return ENOMEM;

	XML_SetUserData(r.parser, &r);
	XML_SetParamEntityParsing(r.parser, XML_PARAM_ENTITY_PARSING_NEVER);
	XML_SetStartDoctypeDeclHandler(r.parser, on_doctype);
	XML_SetEntityDeclHandler(r.parser, on_entity_decl);
	XML_SetExternalEntityRefHandler(r.parser, on_external_entity);
	XML_SetElementHandler(r.parser, on_start, on_end);
	XML_SetCharacterDataHandler(r.parser, on_text);

	/* A parse error or a stop keeps what was read so far. */
	if (XML_Parse(r.parser, body ? body : "", (int)len, XML_TRUE) ==
	    XML_STATUS_ERROR) {
		/* A reference to an entity that no one declared is refused
		 * like a declared one rather than read past. */
		enum XML_Error code = XML_GetErrorCode(r.parser);
		// A stop from on_end reports another code (aborted), so it is not mistaken for a refusal.
		if (code == XML_ERROR_UNDEFINED_ENTITY ||
		    code == XML_ERROR_EXTERNAL_ENTITY_HANDLING)
			r.refused = true;
	}
	XML_ParserFree(r.parser);

	if (r.refused) {
		err = EBADMSG;
		goto out;
	}

	// A list without any dialog carries none of the three words and means that the contact is
	// idle.
	if (out.state == DIALOG_UNKNOWN && r.is_dialog_info)
		out.state = DIALOG_TERMINATED;

	*doc = out;
out:
	return err;
}

const char *dialog_state_name(int state)
{
	switch (state) {
	case DIALOG_UNKNOWN:
		return "Unknown";
	case DIALOG_TERMINATED:
		return "Terminated";
	case DIALOG_EARLY:
		return "Early";
	case DIALOG_CONFIRMED:
		return "Confirmed";
	default:
		return "???";
	}
}
