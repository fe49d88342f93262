/*
 * Feeds the dialog state of watched contacts from subscriptions. Module start hands the package
 * description to the shared subscription code; its callbacks turn a body into a dialog_info_doc
 * and copy that into the contact. The subscriptions hang in one list, which the flush and both
 * queries use.
 */
#include "engine/ua/dialog_info.h"

extern "C" {
#include <re.h>
}

#include "engine/ua/contact.h"
#include "engine/ua/dialog_info_doc.h"
#include "engine/ua/subscr.h"

namespace {

struct list subl = LIST_INIT;

int read_doc(const char *body, size_t len, void *doc)
{
	return dialog_info_doc_read(body, len,
				    static_cast<struct dialog_info_doc *>(
					    doc));
}

void apply(struct contact *c, const void *doc)
{
	auto *d = static_cast<const struct dialog_info_doc *>(doc);
	contact_set_dialog_info(c, d->state, d->direction, d->remote_identity,
				d->remote_display);
}

// Writes back the values of a zeroed document, so no earlier state or identity stays on the
// contact.
void lost(struct contact *c)
{
	contact_set_dialog_info(c, DIALOG_UNKNOWN, DIALOG_DIR_NONE, "", "");
}

// The size must be that of the type read_doc and apply cast to, since the void pointer between
// them carries no type.
const struct subscr_pkg pkg = {
	"dialog-info", "dialog", "application/dialog-info+xml",	 "dlginfo",
	read_doc,      apply,	 sizeof(struct dialog_info_doc), lost,
};

int module_init_h(void)
{
	return subscr_start_all(&subl, &pkg);
}

int module_close_h(void)
{
	dialog_info_unsubscribe_all();
	return 0;
}

} // namespace

void dialog_info_unsubscribe_all(void)
{
	subscr_flush(&subl);
}

int dialog_info_failures(const struct contact *c)
{
	return subscr_failures(&subl, c);
}

uint64_t dialog_info_wait_ms(const struct contact *c)
{
	return subscr_wait_ms(&subl, c);
}

const struct vorn_mod_export exports_dialog_info = {
	VORN_MODULE_ABI_VERSION, "dialog-info",	 "application",
	module_init_h,		 module_close_h,
};
