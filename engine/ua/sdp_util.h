#pragma once

/*
 * SDP helpers of the calls and the paging transmitter. Engine thread only.
 */

struct mbuf;
struct pl;
struct sa;
struct sdp_media;

/* True when the remote side offers a format and a port on this line. */
bool sdp_media_has_media(const struct sdp_media *m);

/*
 * Narrows a multipart body to its SDP part. ctype is the whole value of the
 * Content-Type header; it must read "multipart/mixed;", optional blanks,
 * "boundary=" and the boundary (double quotes around it are dropped). mb's
 * position and end are moved to enclose the body of the last part whose
 * headers name "application/sdp"; without such a part mb stays as it was.
 * Returns 0 when the content type matched (SDP part or not), EINVAL without
 * arguments, EBADMSG when the content type is not such a multipart.
 */
int sdp_decode_multipart(const struct pl *ctype, struct mbuf *mb);

/*
 * A media line that belongs to no call: for sending RTP to a fixed peer
 * (paging). Its local and remote directions are send-receive and its remote
 * RTP address is peer. libre keeps media lines only inside an SDP session,
 * so the holder owns a private session that nothing else sees; the line
 * lives as long as the holder (a mem object: release it with mem_deref).
 */
struct sdp_peer_media;

int sdp_peer_media_alloc(struct sdp_peer_media **pmp, const char *name,
			 const struct sa *peer);
struct sdp_media *sdp_peer_media_line(const struct sdp_peer_media *pm);
