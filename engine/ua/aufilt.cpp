/*
 * Keeps one process-wide list of audio filters, linked through each filter's own element, so
 * registering allocates nothing and copies nothing.
 */
#include "engine/ua/aufilt.h"

#include "engine/print.h"

namespace {
struct list filterl = LIST_INIT;
}

void aufilt_register(struct aufilt *af)
{
	if (!af)
		return;

	list_append(&filterl, &af->le, af);
	eng_info("aufilt: %s\n", af->name);
}

void aufilt_unregister(struct aufilt *af)
{
	if (!af)
		return;

	list_unlink(&af->le);
}

struct list *aufilt_list(void)
{
	return &filterl;
}
