#pragma once

/*
 * Media-NAT modules: a module that finds the public addresses of a call's
 * RTP and RTCP sockets registers itself here by name; an account names one
 * ("medianat"). A registry of the same form exists for media encryption,
 * but no module of that kind is built, so a lookup always finds none.
 * Engine thread only.
 */

#include <cstdint>

struct dnsc;
struct mnat;
struct mnat_media;
struct mnat_sess;
struct sdp_media;
struct sdp_session;

/* All media of a session have their public addresses (err 0), or the
 * media NAT failed (err set). scode and reason: 0 and NULL unless a server
 * answered with an error status. */
typedef void(mnat_estab_h)(int err, uint16_t scode, const char *reason,
			   void *arg);

/* One session per call; user and pass are credentials for the server. */
typedef int(mnat_sess_h)(struct mnat_sess **sessp, struct dnsc *dnsc,
			 const char *host, uint16_t port, const char *user,
			 const char *pass, struct sdp_session *sdp,
			 bool offerer, mnat_estab_h *estabh, void *arg);

/* One media state per media line; sock1 is the RTP socket, sock2 the RTCP
 * socket or NULL (both struct udp_sock for proto IPPROTO_UDP). */
typedef int(mnat_media_h)(struct mnat_media **mp, struct mnat_sess *sess,
			  int proto, void *sock1, void *sock2,
			  struct sdp_media *sdpm);

typedef int(mnat_update_h)(struct mnat_sess *sess);

/* Appends a module record (a mem object: releasing it unregisters) and
 * prints "medianat: <name>". updateh may be NULL. */
int medianat_register(struct mnat **mnatp, const char *name,
		      mnat_sess_h *sessh, mnat_media_h *mediah,
		      mnat_update_h *updateh);
/* The first registered module of that name, compared without regard to
 * case; NULL when there is none. */
const struct mnat *medianat_find(const char *name);
const char *medianat_name(const struct mnat *mnat);

/* Calls the module's session and media allocation. EINVAL without module. */
int medianat_sess_alloc(struct mnat_sess **sessp, const struct mnat *mnat,
			struct dnsc *dnsc, const char *host, uint16_t port,
			const char *user, const char *pass,
			struct sdp_session *sdp, bool offerer,
			mnat_estab_h *estabh, void *arg);
int medianat_media_alloc(struct mnat_media **mp, const struct mnat *mnat,
			 struct mnat_sess *sess, int proto, void *sock1,
			 void *sock2, struct sdp_media *sdpm);
/* Calls the module's update function; 0 when it has none. */
int medianat_update(const struct mnat *mnat, struct mnat_sess *sess);

struct menc;
/* Media encryption: nothing is ever registered, so always NULL. */
const struct menc *mediaenc_find(const char *name);
