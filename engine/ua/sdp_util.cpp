#include "engine/ua/sdp_util.h"

#include <cstring>

extern "C" {
#include <re.h>
}

bool sdp_media_has_media(const struct sdp_media *m)
{
	if (!m)
		return false;
	return sdp_media_rformat(m, nullptr) != nullptr &&
	       sdp_media_rport(m) != 0;
}

namespace {

/* First occurrence of needle in [p, end), or nullptr. */
const char *find(const char *p, const char *end, const char *needle,
		 size_t nlen)
{
	if (nlen == 0 || p > end || (size_t)(end - p) < nlen)
		return nullptr;
	for (const char *last = end - nlen; p <= last; ++p) {
		if (p[0] == needle[0] && 0 == memcmp(p, needle, nlen))
			return p;
	}
	return nullptr;
}

bool is_blank(char c)
{
	return c == ' ' || c == '\t';
}

/* The boundary after "multipart/mixed;" [blanks] "boundary=". */
int boundary_decode(struct pl *bnd, const struct pl *ctype)
{
	static const char prefix[] = "multipart/mixed;";
	static const char key[] = "boundary=";
	const char *p = ctype->p;
	const char *end = ctype->p + ctype->l;

	if (ctype->l < sizeof(prefix) - 1 ||
	    0 != memcmp(p, prefix, sizeof(prefix) - 1))
		return EBADMSG;
	p += sizeof(prefix) - 1;
	while (p < end && is_blank(*p))
		++p;
	if ((size_t)(end - p) < sizeof(key) - 1 ||
	    0 != memcmp(p, key, sizeof(key) - 1))
		return EBADMSG;
	p += sizeof(key) - 1;

	/* A quoted boundary (needed when it holds characters such as '=')
	 * is the text between the quotes. */
	if (p < end && *p == '"') {
		const char *q = static_cast<const char *>(
			memchr(p + 1, '"', end - p - 1));
		if (!q)
			return EBADMSG;
		bnd->p = p + 1;
		bnd->l = q - p - 1;
	}
	else {
		while (end > p && is_blank(end[-1]))
			--end;
		bnd->p = p;
		bnd->l = end - p;
	}

	return bnd->l ? 0 : EBADMSG;
}

} // namespace

int sdp_decode_multipart(const struct pl *ctype, struct mbuf *mb)
{
	struct pl bnd;
	char *delim = nullptr;
	size_t dlen;
	int err;

	if (!ctype || !ctype->p || !mb)
		return EINVAL;

	err = boundary_decode(&bnd, ctype);
	if (err)
		return err;

	err = re_sdprintf(&delim, "--%r", &bnd);
	if (err)
		return err;
	dlen = strlen(delim);

	const char *base = (const char *)mb->buf;
	const char *end = base + mb->end;
	const char *pos = find(base + mb->pos, end, delim, dlen);
	size_t sdp_pos = 0, sdp_end = 0;
	bool found = false;

	while (pos) {
		const char *p = pos + dlen;
		if (end - p <= 2)
			break;

		/* A part starts after the line end that follows its delimiter.
		 */
		const char *lf =
			static_cast<const char *>(memchr(p, '\n', end - p));
		if (!lf)
			break;
		const char *part = lf + 1;

		const char *next = find(part, end, delim, dlen);
		if (!next)
			break;

		/* ... and ends before the line end that precedes the next one.
		 */
		const char *part_end = next;
		if (part_end > part && part_end[-1] == '\n')
			--part_end;
		if (part_end > part && part_end[-1] == '\r')
			--part_end;

		/* Its header section runs up to the first empty line. */
		const char *body = part_end;
		const char *hdr_end = part_end;
		const char *crlf = find(part, part_end, "\r\n\r\n", 4);
		const char *lflf = find(part, part_end, "\n\n", 2);
		if (crlf && (!lflf || crlf < lflf)) {
			hdr_end = crlf;
			body = crlf + 4;
		}
		else if (lflf) {
			hdr_end = lflf;
			body = lflf + 2;
		}

		static const char sdp[] = "application/sdp";
		if (find(part, hdr_end, sdp, sizeof(sdp) - 1)) {
			sdp_pos = body - base;
			sdp_end = part_end - base;
			found = true;
		}

		pos = next;
	}

	if (found) {
		mb->pos = sdp_pos;
		mb->end = sdp_end;
	}

	mem_deref(delim);

	return 0;
}

struct sdp_peer_media {
	struct sdp_session *sess;
	struct sdp_media *m;
};

namespace {

void peer_media_destructor(void *arg)
{
	auto *pm = static_cast<struct sdp_peer_media *>(arg);

	pm->m = nullptr;
	mem_deref(pm->sess);
}

} // namespace

int sdp_peer_media_alloc(struct sdp_peer_media **pmp, const char *name,
			 const struct sa *peer)
{
	struct sdp_peer_media *pm;
	struct mbuf *mb = nullptr;
	struct sa laddr;
	int err;

	if (!pmp || !name || !peer || !sa_isset(peer, SA_ALL))
		return EINVAL;

	pm = static_cast<struct sdp_peer_media *>(
		mem_zalloc(sizeof(*pm), peer_media_destructor));
	if (!pm)
		return ENOMEM;

	sa_init(&laddr, sa_af(peer));
	err = sdp_session_alloc(&pm->sess, &laddr);
	if (err)
		goto out;

	err = sdp_media_add(&pm->m, pm->sess, name, 0, sdp_proto_rtpavp);
	if (err)
		goto out;

	/* The only way into libre's remote half of a line is a decoded
	 * description: describe the peer as if it had offered to receive. */
	mb = mbuf_alloc(256);
	if (!mb) {
		err = ENOMEM;
		goto out;
	}
	{
		const char *ip = sa_af(peer) == AF_INET6 ? "IP6" : "IP4";
		err = mbuf_printf(mb,
				  "v=0\r\n"
				  "o=- 0 0 IN %s %j\r\n"
				  "s=-\r\n"
				  "c=IN %s %j\r\n"
				  "t=0 0\r\n"
				  "m=%s %u RTP/AVP 0\r\n",
				  ip, peer, ip, peer, name, sa_port(peer));
	}
	if (err)
		goto out;
	mb->pos = 0;
	err = sdp_decode(pm->sess, mb, true);

out:
	mem_deref(mb);
	if (err)
		mem_deref(pm);
	else
		*pmp = pm;

	return err;
}

struct sdp_media *sdp_peer_media_line(const struct sdp_peer_media *pm)
{
	return pm ? pm->m : nullptr;
}
