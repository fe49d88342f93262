/*
 * Keeps one process-wide list of codec records and searches it in registration order. Each
 * registration allocates a list element pointing at the caller's record, so the record must stay
 * valid until aucodec_unregister.
 */
#include "engine/ua/aucodec.h"

#include "engine/print.h"

extern "C" {
#include <re.h>
}

/* The registry links its own elements, so a codec record never has to
 * carry a list element of the engine's layout. */
namespace {

struct list codecl = LIST_INIT;

// Compares record pointers, not names: two records with the same name can both be registered, and
// aucodec_find returns the earlier one.
struct le *find_le(const struct aucodec *ac)
{
	for (struct le *le = codecl.head; le; le = le->next) {
		if (le->data == ac)
			return le;
	}
	return nullptr;
}

void entry_destructor(void *arg)
{
	list_unlink(static_cast<struct le *>(arg));
}

}

void aucodec_register(struct aucodec *ac)
{
	if (!ac || find_le(ac))
		return;

	auto *le = static_cast<struct le *>(
		mem_zalloc(sizeof(struct le), entry_destructor));
	if (!le)
		return;

	list_append(&codecl, le, ac);
	eng_info("aucodec: %s/%u/%u\n", ac->name, ac->srate, (unsigned)ac->ch);
}

void aucodec_unregister(struct aucodec *ac)
{
	// Dropping the only reference runs entry_destructor, which unlinks the element before it is
	// freed; an unregistered codec gives null and nothing happens.
	mem_deref(find_le(ac));
}

const struct aucodec *aucodec_find(const char *name, uint32_t srate,
				   uint32_t ch)
{
	for (struct le *le = codecl.head; le; le = le->next) {
		const auto *ac = static_cast<const struct aucodec *>(le->data);

		if (name && (!ac->name || 0 != str_casecmp(name, ac->name)))
			continue;
		if (srate && ac->srate != srate)
			continue;
		if (ch && ac->ch != ch)
			continue;
		return ac;
	}
	return nullptr;
}

const struct list *aucodec_list(void)
{
	return &codecl;
}
