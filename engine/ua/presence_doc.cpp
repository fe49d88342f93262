/*
 * Turns a presence body into a state and a note by pattern matching, without an XML parser, and
 * prints our own document from a fixed template. The reader collects into a local result and
 * copies it out at the end, with the activity overriding the basic status. The printer escapes the
 * address because it lands in both an attribute and an element.
 */
#include "engine/ua/presence_doc.h"

#include <cerrno>
#include <cstring>

extern "C" {
#include <re.h>
}

namespace {

bool has(const char *body, size_t len, const char *pattern)
{
	return re_regex(body, len, pattern) == 0;
}

// dst must hold PRESENCE_TEXT_MAX + 1 bytes: of a 100-byte note the first 63 are kept, then the
// terminator.
void copy_cut(char *dst, const struct pl *src)
{
	size_t n = src->l < (size_t)PRESENCE_TEXT_MAX
			   ? src->l
			   : (size_t)PRESENCE_TEXT_MAX;
	if (n)
		memcpy(dst, src->p, n);
	dst[n] = '\0';
}

/* Bytes that would end the attribute or start markup are written as
 * character references. */
int print_escaped(struct mbuf *mb, const char *text)
{
	int err = 0;
	for (const char *p = text; *p && !err; p++) {
		switch (*p) {
		case '&':
			err = mbuf_write_str(mb, "&amp;");
			break;
		case '<':
			err = mbuf_write_str(mb, "&lt;");
			break;
		case '>':
			err = mbuf_write_str(mb, "&gt;");
			break;
		case '"':
			err = mbuf_write_str(mb, "&quot;");
			break;
		default:
			err = mbuf_write_u8(mb, (uint8_t)*p);
			break;
		}
	}
	return err;
}

} // namespace

int presence_doc_read(const char *body, size_t len, struct presence_doc *doc)
{
	struct pl basic = PL_INIT, note = PL_INIT;
	struct presence_doc out;

	if (!doc)
		return EINVAL;
	// A missing body counts as empty: no pattern matches, which gives Offline and no note.
	if (!body)
		len = 0;

	if (has(body, len, "<!DOCTYPE") || has(body, len, "<!ENTITY"))
		return EBADMSG;

	memset(&out, 0, sizeof(out));
	out.state = PRESENCE_OFFLINE;

	// Each bracket group is a capture; the NULLs discard the text around the basic element. No
	// group can run across a tag, so basic must be the only element inside status.
	if (!re_regex(body, len,
		      "<status>[^<]*<basic>[^<]*</basic>[^<]*</status>", NULL,
		      &basic, NULL) &&
	    !pl_strcasecmp(&basic, "open"))
		out.state = PRESENCE_ONLINE;

	if (!re_regex(body, len, "<note>[^<]*</note>", &note))
		copy_cut(out.note, &note);

	// Tested last, so open together with busy gives Busy, while away wins over busy.
	if (has(body, len, "<rpid:away/>") || has(body, len, "<rpid:away />"))
		out.state = PRESENCE_OFFLINE;
	else if (has(body, len, "<rpid:busy/>") ||
		 has(body, len, "<rpid:busy />") ||
		 has(body, len, "<ep:busy/>") ||
		 has(body, len, "<ep:busy />") ||
		 has(body, len, "<rpid:on-the-phone/>") ||
		 has(body, len, "<rpid:on-the-phone />"))
		out.state = PRESENCE_BUSY;

	*doc = out;
	return 0;
}

const char *presence_state_name(int state)
{
	switch (state) {
	case PRESENCE_ONLINE:
		return "Online";
	case PRESENCE_OFFLINE:
		return "Offline";
	case PRESENCE_BUSY:
		return "Busy";
	default:
		return "Unknown";
	}
}

// Appends at the current position; after an error mb may hold part of the document.
int presence_doc_print(struct mbuf *mb, const char *aor, int status)
{
	int err;

	if (!mb || !aor)
		return EINVAL;

	err = mbuf_write_str(
		mb,
		"<?xml version=\"1.0\" encoding=\"UTF-8\" "
		"standalone=\"no\"?>\r\n"
		"<presence xmlns=\"urn:ietf:params:xml:ns:pidf\"\r\n"
		"    xmlns:dm=\"urn:ietf:params:xml:ns:pidf:data-model\"\r\n"
		"    xmlns:rpid=\"urn:ietf:params:xml:ns:pidf:rpid\"\r\n"
		"    entity=\"");
	err |= print_escaped(mb, aor);
	err |= mbuf_printf(mb,
			   "\">\r\n"
			   "  <dm:person id=\"p4159\">\r\n"
			   "    <rpid:activities/>\r\n"
			   "  </dm:person>\r\n"
			   "  <tuple id=\"t4109\">\r\n"
			   "    <status>\r\n"
			   "      <basic>%s</basic>\r\n"
			   "    </status>\r\n"
			   "    <contact>",
			   status == 1 ? "open" : "closed");
	err |= print_escaped(mb, aor);
	err |= mbuf_write_str(mb, "</contact>\r\n"
				  "  </tuple>\r\n"
				  "</presence>\r\n");

	// Codes joined by OR can form a number that means nothing, so every failure is reported as
	// ENOMEM.
	return err ? ENOMEM : 0;
}
