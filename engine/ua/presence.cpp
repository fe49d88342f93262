/*
 * Handles both directions of SIP presence. Outgoing subscriptions are run by the shared
 * subscription code, which gets a table of callbacks that parse a body and store the outcome on
 * the contact. An incoming SUBSCRIBE reaches a listener that finds the addressed user agent,
 * accepts the subscription and sends a NOTIFY with our status. Accepted subscriptions are
 * reference-counted records in a list, released by their close handler or at module shutdown. The
 * lists and flags have no lock, so the code depends on running on one thread.
 */
#include "engine/ua/presence.h"

#include <cerrno>

extern "C" {
#include <re.h>
}

#include "engine/print.h"
#include "engine/ua/account.h"
#include "engine/ua/contact.h"
#include "engine/ua/presence_doc.h"
#include "engine/ua/subscr.h"
#include "engine/ua/ua.h"

namespace {

const char pidf_ctype[] = "application/pidf+xml";

/* Our own status, which nothing changes: open. */
const int own_status = 1;

/* Anyone may subscribe to our presence: without a limit strangers could
 * make us keep and notify any number of subscriptions. */
const uint32_t max_notifiers = 32;
/* Set while refusing, so a flood of SUBSCRIBEs logs one line. */
bool refusing;

struct list subl = LIST_INIT;
struct list notifiers = LIST_INIT;
struct sip_lsnr *lsnr;

/* One accepted incoming presence subscription. */
struct notifier {
	struct le le;
	struct sipnot *not_;
	struct account *acc;
	char *aor;
	// Source address and port of the SUBSCRIBE, kept to decide later whether a challenge to our
	// NOTIFY may be answered.
	char hop_host[64];
	uint16_t hop_port;
};

int read_doc(const char *body, size_t len, void *doc)
{
	return presence_doc_read(body, len,
				 static_cast<struct presence_doc *>(doc));
}

void apply(struct contact *c, const void *doc)
{
	auto *d = static_cast<const struct presence_doc *>(doc);
	contact_set_presence(c, d->state, d->note);
}

// Clears state and note, so that a contact does not keep showing what an ended subscription last
// said.
void lost(struct contact *c)
{
	contact_set_presence(c, PRESENCE_UNKNOWN, "");
}

const struct subscr_pkg pkg = {
	"presence",
	"presence",
	pidf_ctype,
	"presence",
	read_doc,
	apply,
	sizeof(struct presence_doc),
	lost,
};

// Also runs for a record that failed halfway: the memory starts zeroed, and unlinking or releasing
// an unset member does nothing.
void notifier_destructor(void *arg)
{
	auto *n = static_cast<struct notifier *>(arg);

	list_unlink(&n->le);
	mem_deref(n->not_);
	mem_deref(n->acc);
	mem_deref(n->aor);
}

// Dropping the reference runs the destructor, which also takes the record off the list.
void notifier_close_handler(int err, const struct sip_msg *msg, void *arg)
{
	(void)err;
	(void)msg;
	mem_deref(arg);
}

/* A NOTIFY of ours that is challenged: the credentials go only to the
 * account's own registrar or proxies. */
int notifier_auth_handler(char **user, char **pass, const char *realm,
			  void *arg)
{
	auto *n = static_cast<struct notifier *>(arg);
	struct pl host;

	pl_set_str(&host, n->hop_host);
	if (!account_hop_trusted(n->acc, &host, n->hop_port)) {
		eng_warning("presence: challenge (realm \"%s\") from %s:%u "
			    "refused:"
			    " not the account's registrar or proxy\n",
			    realm ? realm : "", n->hop_host, n->hop_port);
		return EPERM;
	}
	return account_auth(user, pass, realm, n->acc);
}

int notify(struct notifier *n)
{
	struct mbuf *mb = mbuf_alloc(1024);
	int err;

	if (!mb)
		return ENOMEM;

	err = presence_doc_print(mb, n->aor, own_status);
	if (!err) {
		mb->pos = 0;
		// The reason and the retry delay count only for a terminated subscription; this one is
		// active.
		err = sipevent_notify(n->not_, mb, SIPEVENT_ACTIVE,
				      SIPEVENT_DEACTIVATED, 0);
	}
	mem_deref(mb);
	return err;
}

void accept_subscription(struct ua *ua, const struct sip_msg *msg)
{
	struct sip *sip = uag_sip();
	const struct sip_hdr *hdr = sip_msg_hdr(msg, SIP_HDR_EVENT);
	struct sipevent_event se;
	struct notifier *n = nullptr;
	int err;

	if (!hdr || sipevent_event_decode(&se, &hdr->val) ||
	    pl_strcmp(&se.event, "presence")) {
		(void)sip_treply(nullptr, sip, msg, 400, "Bad Presence");
		return;
	}

	// Tested before anything is allocated: with 32 records in the list the next request gets a
	// 503.
	if (list_count(&notifiers) >= max_notifiers) {
		if (!refusing)
			eng_warning("presence: %u subscribers, SUBSCRIBE from "
				    "%J and more refused\n",
				    max_notifiers, &msg->src);
		refusing = true;
		(void)sip_treplyf(nullptr, nullptr, sip, msg, false, 503,
				  "Service Unavailable",
				  "Retry-After: %u\r\n"
				  "Content-Length: 0\r\n\r\n",
				  (unsigned)SUBSCR_EXPIRES);
		return;
	}

	// There is room again, so the next time the limit is reached gets its own log line.
	refusing = false;

	n = static_cast<struct notifier *>(
		mem_zalloc(sizeof(struct notifier), notifier_destructor));
	if (!n) {
		(void)sip_treply(nullptr, sip, msg, 500, "Server Error");
		return;
	}

	// The record holds its own reference because a challenge may need the account long after this
	// request.
	n->acc = static_cast<struct account *>(mem_ref(ua_account(ua)));
	(void)re_snprintf(n->hop_host, sizeof(n->hop_host), "%j", &msg->src);
	n->hop_port = sa_port(&msg->src);
	err = str_dup(&n->aor, ua_aor(ua) ? ua_aor(ua) : "");
	if (err)
		goto out;

	// Minimum, default and maximum expiry are the same value. The false tells libre to take no
	// reference to n for the auth handler; with one, n and not_ would keep each other alive.
	err = sipevent_accept(&n->not_, uag_sipevent_sock(), msg, nullptr, &se,
			      200, "OK", SUBSCR_EXPIRES, SUBSCR_EXPIRES,
			      SUBSCR_EXPIRES, ua_cuser(ua), pidf_ctype,
			      notifier_auth_handler, n, false,
			      notifier_close_handler, n, "");
	if (err) {
		eng_warning("presence: sipevent_accept failed: %m\n", err);
		(void)sip_treply(nullptr, sip, msg, 400, "Bad Presence");
		goto out;
	}

	// Listed only once accepted, so the limit counts real subscriptions and not failed attempts.
	list_append(&notifiers, &n->le, n);

	err = notify(n);
	if (err)
		eng_warning("presence: notify to %s failed (%m)\n", n->aor,
			    err);
	/* The subscription stays; its close handler releases the record. */
	return;

out:
	mem_deref(n);
}

bool request_handler(const struct sip_msg *msg, void *)
{
	struct ua *ua;

	// A To tag means the request belongs to an existing dialog; returning false leaves it to the
	// other listeners.
	if (pl_strcmp(&msg->met, "SUBSCRIBE") || pl_isset(&msg->to.tag))
		return false;

	ua = uag_find(&msg->uri.user);
	if (!ua) {
		eng_warning("presence: no UA found for %r\n", &msg->uri.user);
		(void)sip_treply(nullptr, uag_sip(), msg, 404, "Not Found");
		return true;
	}

	accept_subscription(ua, msg);
	return true;
}

int module_init_h(void)
{
	int err = subscr_start_all(&subl, &pkg);
	if (err)
		return err;

	// Without a SIP stack there is nothing to listen on, which is not an error.
	if (!uag_sip())
		return 0;
	return sip_listen(&lsnr, uag_sip(), true, request_handler, nullptr);
}

int module_close_h(void)
{
	// The listener goes first, so that no new subscription can arrive once the list has been
	// emptied.
	lsnr = static_cast<struct sip_lsnr *>(mem_deref(lsnr));
	list_flush(&notifiers);
	refusing = false;
	presence_unsubscribe_all();
	return 0;
}

} // namespace

void presence_unsubscribe_all(void)
{
	subscr_flush(&subl);
}

int presence_failures(const struct contact *c)
{
	return subscr_failures(&subl, c);
}

uint64_t presence_wait_ms(const struct contact *c)
{
	return subscr_wait_ms(&subl, c);
}

const struct vorn_mod_export exports_presence = {
	VORN_MODULE_ABI_VERSION, "presence",	 "application",
	module_init_h,		 module_close_h,
};
