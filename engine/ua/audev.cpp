/*
 * Keeps two registries of audio drivers, one for sources and one for players, and opens streams
 * through them. Registering links a named record with its allocation handler; the alloc functions
 * look a record up by name and pass the call on to that handler. The lists hold no reference of
 * their own, so the caller's reference keeps a driver registered.
 */
#include "engine/ua/audev.h"

#include <cerrno>

#include "engine/print.h"

struct ausrc {
	struct le le;
	char *name;
	ausrc_alloc_h *alloch;
};

struct auplay {
	struct le le;
	char *name;
	auplay_alloc_h *alloch;
};

namespace {

struct list srcl = LIST_INIT;
struct list playl = LIST_INIT;

// Dropping the last reference is how a source is unregistered: it leaves the list before its
// memory goes.
void ausrc_destructor(void *arg)
{
	auto *as = static_cast<struct ausrc *>(arg);
	list_unlink(&as->le);
	mem_deref(as->name);
}

void auplay_destructor(void *arg)
{
	auto *ap = static_cast<struct auplay *>(arg);
	list_unlink(&ap->le);
	mem_deref(ap->name);
}

/* Both records start with le and name, so one search serves both lists. */
template <class T> T *find_in(struct list *l, const char *name)
{
	for (struct le *le = l->head; le; le = le->next) {
		auto *rec = static_cast<T *>(le->data);
		// A null or empty name takes the first registered record, which makes it the default
		// device driver.
		if (!str_isset(name) || 0 == str_casecmp(name, rec->name))
			return rec;
	}
	return nullptr;
}

}

int ausrc_register(struct ausrc **asp, const char *name, ausrc_alloc_h *alloch)
{
	int err;

	if (!asp || !str_isset(name))
		return EINVAL;

	auto *as = static_cast<struct ausrc *>(
		mem_zalloc(sizeof(struct ausrc), ausrc_destructor));
	if (!as)
		return ENOMEM;

	err = str_dup(&as->name, name);
	if (err) {
		// The record is not linked yet; the destructor copes, since list_unlink ignores an element
		// that is in no list.
		mem_deref(as);
		return err;
	}
	// A null handler is accepted here; the record can be found by name, but ausrc_alloc then
	// returns ENOENT.
	as->alloch = alloch;
	list_append(&srcl, &as->le, as);
	eng_info("ausrc: %s\n", name);
	*asp = as;
	return 0;
}

int auplay_register(struct auplay **app, const char *name,
		    auplay_alloc_h *alloch)
{
	int err;

	if (!app || !str_isset(name))
		return EINVAL;

	auto *ap = static_cast<struct auplay *>(
		mem_zalloc(sizeof(struct auplay), auplay_destructor));
	if (!ap)
		return ENOMEM;

	err = str_dup(&ap->name, name);
	if (err) {
		mem_deref(ap);
		return err;
	}
	ap->alloch = alloch;
	list_append(&playl, &ap->le, ap);
	eng_info("auplay: %s\n", name);
	*app = ap;
	return 0;
}

const struct ausrc *ausrc_find(const char *name)
{
	return find_in<struct ausrc>(&srcl, name);
}

const struct auplay *auplay_find(const char *name)
{
	return find_in<struct auplay>(&playl, name);
}

const char *ausrc_name(const struct ausrc *as)
{
	return as ? as->name : nullptr;
}

const char *auplay_name(const struct auplay *ap)
{
	return ap ? ap->name : nullptr;
}

int ausrc_alloc(struct ausrc_st **stp, const char *name, struct audev_prm *prm,
		const char *device, ausrc_read_h *rh, ausrc_error_h *errh,
		void *arg)
{
	const struct ausrc *as = ausrc_find(name);

	if (!as || !as->alloch)
		return ENOENT;

	return as->alloch(stp, as, nullptr, prm, device, rh, errh, arg);
}

int auplay_alloc(struct auplay_st **stp, const char *name,
		 struct audev_prm *prm, const char *device, auplay_write_h *wh,
		 void *arg)
{
	const struct auplay *ap = auplay_find(name);

	if (!ap || !ap->alloch)
		return ENOENT;
	// A player needs a known rate and channel count before its handler is called. ausrc_alloc
	// makes no such check and leaves prm to the source's handler.
	if (!prm || !prm->srate || !prm->ch)
		return EINVAL;

	return ap->alloch(stp, ap, prm, device, wh, arg);
}

struct list *ausrc_list(void)
{
	return &srcl;
}

struct list *auplay_list(void)
{
	return &playl;
}
