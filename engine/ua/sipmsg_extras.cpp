#include "engine/ua/sipmsg_extras.h"

#include "engine/print.h"

#include <cstring>

namespace {

bool is_blank(char c)
{
	return c == ' ' || c == '\t';
}

// A parameter value ends at a blank, a ';' or a ',' (the next element of a
// line that is read as a whole).
bool ends_value(char c)
{
	return is_blank(c) || c == ';' || c == ',';
}

// At p: name, blanks, '=', blanks and the value, which may be empty. An
// empty value still counts as the place where the parameter is, so a later
// one of the same name cannot stand in for it.
bool param_at(const char *p, const char *end, const char *name, struct pl *val)
{
	size_t n = strlen(name);
	if (static_cast<size_t>(end - p) < n || strncasecmp(p, name, n) != 0)
		return false;
	p += n;
	while (p < end && is_blank(*p))
		p++;
	if (p >= end || *p != '=')
		return false;
	p++;
	while (p < end && is_blank(*p))
		p++;
	const char *v = p;
	while (p < end && !ends_value(*p))
		p++;
	val->p = v;
	val->l = static_cast<size_t>(p - v);
	return true;
}

// ";" blanks name blanks "=" blanks value, at the first place it fits.
int msg_param_decode_semi(const struct pl *text, const char *name,
			  struct pl *val)
{
	if (!pl_isset(text) || !name)
		return ENOENT;
	const char *end = text->p + text->l;
	for (const char *p = text->p; p < end; p++) {
		if (*p != ';')
			continue;
		const char *q = p + 1;
		while (q < end && is_blank(*q))
			q++;
		if (param_at(q, end, name, val))
			return 0;
	}
	return ENOENT;
}

// Plain decimal digits below 2^31, else -1.
int32_t decimal_seconds(const struct pl *val)
{
	if (!val->l)
		return -1;
	uint64_t v = 0;
	for (size_t i = 0; i < val->l; i++) {
		char c = val->p[i];
		if (c < '0' || c > '9')
			return -1;
		v = v * 10 + static_cast<uint64_t>(c - '0');
		if (v > INT32_MAX)
			return -1;
	}
	return static_cast<int32_t>(v);
}

void read_element(struct sipmsg_extras *ex, enum sip_hdrid id,
		  const struct pl *val)
{
	switch (id) {
	case SIP_HDR_ALERT_INFO:
		ex->alert_info = *val;
		break;
	case SIP_HDR_CALL_INFO:
		ex->answer_after = answer_after_decode(val);
		break;
	case SIP_HDR_P_ASSERTED_IDENTITY: {
		struct sip_addr addr;
		if (sip_addr_decode(&addr, val) == 0) {
			ex->pai = addr;
			ex->pai_set = true;
		}
		else {
			eng_warning("Failed to decode P-Asserted-Identity "
				    "value (ignored)\n");
		}
		break;
	}
	default:
		break;
	}
}

struct line_reading {
	struct sipmsg_extras *ex;
	const struct sip_hdr *line;
	unsigned elements;
};

// libre keeps each comma-separated element as a header of its own beside the
// whole line; the elements of one line are those inside its text.
bool element_of_line(const struct sip_hdr *hdr, const struct sip_msg *msg,
		     void *arg)
{
	(void)msg;
	struct line_reading *r = static_cast<struct line_reading *>(arg);
	const char *lp = r->line->val.p;
	if (hdr->val.p >= lp &&
	    hdr->val.p + hdr->val.l <= lp + r->line->val.l) {
		read_element(r->ex, r->line->id, &hdr->val);
		r->elements++;
	}
	return false;
}

void read_list_line(struct sipmsg_extras *ex, const struct sip_msg *msg,
		    const struct sip_hdr *line)
{
	struct line_reading r = {ex, line, 0};
	sip_msg_hdr_apply(msg, true, line->id, element_of_line, &r);
	if (r.elements > 1)
		read_element(ex, line->id, &line->val);
}

} // namespace

int msg_param_decode_any(const struct pl *text, const char *name,
			 struct pl *val)
{
	if (!pl_isset(text) || !name || !val)
		return ENOENT;
	const char *end = text->p + text->l;
	for (const char *p = text->p; p < end; p++) {
		if (param_at(p, end, name, val))
			return 0;
	}
	return ENOENT;
}

int32_t answer_after_decode(const struct pl *callinfo)
{
	struct pl val;
	if (msg_param_decode_semi(callinfo, "answer-after", &val) != 0 &&
	    msg_param_decode_any(callinfo, "Answer-After", &val) != 0)
		return -1;
	// A value that is not a number says nothing: answering at once on a
	// malformed header would let any peer open the microphone.
	return decimal_seconds(&val);
}

int access_url_decode(struct sipmsg_access_url *au, const struct pl *name,
		      const struct pl *val)
{
	if (!au || !name || !val || pl_strcasecmp(name, "Access-URL") != 0)
		return ENOENT;

	const char *end = val->p + val->l;
	const char *open =
		static_cast<const char *>(memchr(val->p, '<', val->l));
	const char *close =
		open ? static_cast<const char *>(
			       memchr(open + 1, '>',
				      static_cast<size_t>(end - open - 1)))
		     : nullptr;
	if (!close || close == open + 1)
		return EINVAL;

	au->uri.p = open + 1;
	au->uri.l = static_cast<size_t>(close - open - 1);
	au->mode = ACCESS_URL_MODE_NONE;
	struct pl mode;
	if (msg_param_decode_semi(val, "mode", &mode) == 0) {
		if (pl_strcasecmp(&mode, "active") == 0)
			au->mode = ACCESS_URL_MODE_ACTIVE;
		else if (pl_strcasecmp(&mode, "passive") == 0)
			au->mode = ACCESS_URL_MODE_PASSIVE;
	}
	return 0;
}

void sipmsg_extras_decode(struct sipmsg_extras *ex, const struct sip_msg *msg)
{
	if (!ex)
		return;
	memset(ex, 0, sizeof(*ex));
	ex->answer_after = -1;
	if (!msg)
		return;

	for (struct le *le = msg->hdrl.head; le; le = le->next) {
		const struct sip_hdr *hdr =
			static_cast<const struct sip_hdr *>(le->data);
		switch (hdr->id) {
		case SIP_HDR_ALERT_INFO:
		case SIP_HDR_CALL_INFO:
		case SIP_HDR_P_ASSERTED_IDENTITY:
			read_list_line(ex, msg, hdr);
			break;
		default:
			// A malformed Access-URL only loses the URL, never the
			// call.
			(void)access_url_decode(&ex->access_url, &hdr->name,
						&hdr->val);
			break;
		}
	}
}
