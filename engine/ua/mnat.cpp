/*
 * Keeps a linked list of media-NAT modules and forwards session, media and update calls to the
 * function pointers a module registered. A caller looks a module up by name, allocates a session
 * through it, then hands that session to the media and update calls. The session belongs to the
 * module's own code: nothing here inspects or releases it. The lookup for encryption modules is a
 * stub that finds none.
 */
#include "engine/ua/mnat.h"

#include "engine/print.h"

extern "C" {
#include <re.h>
}

struct mnat {
	struct le le;
	char *name;
	mnat_sess_h *sessh;
	mnat_media_h *mediah;
	mnat_update_h *updateh;
};

namespace {

struct list mnatl; /* registered media-NAT modules, in registration order */

void mnat_destructor(void *arg)
{
	auto *mnat = static_cast<struct mnat *>(arg);

	// Also runs for a record whose name could not be copied: it was never linked, and unlinking it
	// then does nothing.
	list_unlink(&mnat->le);
	mem_deref(mnat->name);
}

} // namespace

int medianat_register(struct mnat **mnatp, const char *name,
		      mnat_sess_h *sessh, mnat_media_h *mediah,
		      mnat_update_h *updateh)
{
	struct mnat *mnat;
	int err;

	if (!mnatp || !name || !sessh || !mediah)
		return EINVAL;

	mnat = static_cast<struct mnat *>(
		mem_zalloc(sizeof(*mnat), mnat_destructor));
	if (!mnat)
		return ENOMEM;

	err = str_dup(&mnat->name, name);
	if (err) {
		mem_deref(mnat);
		return err;
	}
	mnat->sessh = sessh;
	mnat->mediah = mediah;
	mnat->updateh = updateh;
	// Linked only after the name and handlers are set, so a search never meets a half-filled
	// record.
	list_append(&mnatl, &mnat->le, mnat);

	eng_info("medianat: %s\n", name);

	*mnatp = mnat;

	return 0;
}

const struct mnat *medianat_find(const char *name)
{
	if (!name)
		return nullptr;

	for (struct le *le = mnatl.head; le; le = le->next) {
		auto *mnat = static_cast<const struct mnat *>(le->data);
		if (0 == str_casecmp(mnat->name, name))
			return mnat;
	}

	return nullptr;
}

const char *medianat_name(const struct mnat *mnat)
{
	return mnat ? mnat->name : nullptr;
}

int medianat_sess_alloc(struct mnat_sess **sessp, const struct mnat *mnat,
			struct dnsc *dnsc, const char *host, uint16_t port,
			const char *user, const char *pass,
			struct sdp_session *sdp, bool offerer,
			mnat_estab_h *estabh, void *arg)
{
	if (!mnat)
		return EINVAL;

	return mnat->sessh(sessp, dnsc, host, port, user, pass, sdp, offerer,
			   estabh, arg);
}

int medianat_media_alloc(struct mnat_media **mp, const struct mnat *mnat,
			 struct mnat_sess *sess, int proto, void *sock1,
			 void *sock2, struct sdp_media *sdpm)
{
	if (!mnat)
		return EINVAL;

	return mnat->mediah(mp, sess, proto, sock1, sock2, sdpm);
}

int medianat_update(const struct mnat *mnat, struct mnat_sess *sess)
{
	if (!mnat || !mnat->updateh)
		return 0;

	return mnat->updateh(sess);
}

const struct menc *mediaenc_find(const char *name)
{
	(void)name;
	return nullptr;
}
