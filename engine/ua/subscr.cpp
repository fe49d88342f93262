/*
 * Each record alternates between a timer and a SIP subscription: the timer's end sends a
 * SUBSCRIBE, and a failed attempt or a closed subscription sets the timer again with a delay from
 * subscr_wait. While subscribed, NOTIFY bodies pass through the package's read and then its apply,
 * and the failure count starts over. The records belong to the caller's list and hold references
 * to their contact and to the account of the last attempt. Emptying the list is what ends them.
 */
#include "engine/ua/subscr.h"

#include <cerrno>
#include <cstring>
#include <vector>

extern "C" {
#include <re.h>
}

#include "engine/print.h"
#include "engine/ua/account.h"
#include "engine/ua/contact.h"
#include "engine/ua/subscr_wait.h"
#include "engine/ua/ua.h"

namespace {

struct subscr {
	struct le le;
	const struct subscr_pkg *pkg;
	struct contact *contact; /* held */
	struct sipsub *sipsub;
	struct tmr tmr;
	uint64_t wait_ms; /* the delay the timer was set to, 0: off */
	unsigned failc;
	struct account *acc; /* of the last attempt, for its challenges */
	char hop_host[256];
	uint16_t hop_port;
};

void destructor(void *arg)
{
	auto *sub = static_cast<struct subscr *>(arg);

	tmr_cancel(&sub->tmr);
	list_unlink(&sub->le);
	mem_deref(sub->sipsub);
	mem_deref(sub->acc);
	mem_deref(sub->contact);
}

void tmr_handler(void *arg);

void arm(struct subscr *sub, uint64_t ms)
{
	sub->wait_ms = ms;
	tmr_start(&sub->tmr, ms, tmr_handler, sub);
}

void wait_then_retry(struct subscr *sub, uint32_t seconds)
{
	// Widened first: in 32 bits the product would wrap above 4294967 s. A wait of 86400 s gives
	// 86400000 ms.
	arm(sub, (uint64_t)seconds * 1000);
}

void wait_after_failure(struct subscr *sub)
{
	// Counted before the delay is looked up, so the first failure waits 30 s and the second 300 s.
	sub->failc++;
	wait_then_retry(sub, subscr_wait_failures(sub->failc));
}

/* Credentials only for the account's own registrar or proxies. */
int auth_handler(char **user, char **pass, const char *realm, void *arg)
{
	auto *sub = static_cast<struct subscr *>(arg);
	struct pl host;

	pl_set_str(&host, sub->hop_host);
	if (!account_hop_trusted(sub->acc, &host, sub->hop_port)) {
		eng_warning("%s: challenge (realm \"%s\") from %s:%u refused:"
			    " not the account's registrar or proxy\n",
			    sub->pkg->name, realm ? realm : "", sub->hop_host,
			    sub->hop_port);
		return EPERM;
	}
	return account_auth(user, pass, realm, sub->acc);
}

/* The media type up to its first ';', blanks around it dropped, compared
 * without regard to case: a charset parameter does not make a document
 * unreadable. */
bool ctype_is(const struct pl *value, const char *want)
{
	// Only this copy's pointer and length move; the message stays as it is. "application/pidf+xml
	// ; charset=UTF-8" is cut at the ';' and then loses its last blank. The length is tested
	// before a character is read, so an all-blank value ends as an empty type.
	struct pl type = *value;
	const char *semi = pl_strchr(&type, ';');

	if (semi)
		type.l = (size_t)(semi - type.p);
	while (type.l && (type.p[0] == ' ' || type.p[0] == '\t')) {
		type.p++;
		type.l--;
	}
	while (type.l &&
	       (type.p[type.l - 1] == ' ' || type.p[type.l - 1] == '\t'))
		type.l--;

	return 0 == pl_strcasecmp(&type, want);
}

void notify_handler(struct sip *sip, const struct sip_msg *msg, void *arg)
{
	auto *sub = static_cast<struct subscr *>(arg);
	const struct subscr_pkg *pkg = sub->pkg;
	const struct sip_hdr *ctype = sip_msg_hdr(msg, SIP_HDR_CONTENT_TYPE);
	int err;

	// Even a NOTIFY refused below shows that the subscription exists, so the row of failures ends
	// here.
	sub->failc = 0;

	if (!ctype || !ctype_is(&ctype->val, pkg->ctype)) {
		if (ctype)
			eng_warning("%s: unsupported content-type: '%r'\n",
				    pkg->name, &ctype->val);
		(void)sip_treplyf(nullptr, nullptr, sip, msg, false, 415,
				  "Unsupported Media Type",
				  "Accept: %s\r\nContent-Length: 0\r\n\r\n",
				  pkg->ctype);
		return;
	}

	// Zero-filled and gone at return, so apply has to copy what it keeps. The reply waits for
	// read, whose result decides between 200 and 400.
	std::vector<unsigned char> doc(pkg->doc_size);
	err = pkg->read(reinterpret_cast<const char *>(mbuf_buf(msg->mb)),
			mbuf_get_left(msg->mb), doc.data());
	if (err) {
		/* A document type or entity declaration: not read at all. */
		eng_warning("%s: NOTIFY body refused (%m)\n", pkg->name, err);
		(void)sip_treply(nullptr, sip, msg, 400, "Bad Request");
		return;
	}

	(void)sip_treply(nullptr, sip, msg, 200, "OK");
	pkg->apply(sub->contact, doc.data());
}

void close_handler(int err, const struct sip_msg *msg,
		   const struct sipevent_substate *substate, void *arg)
{
	auto *sub = static_cast<struct subscr *>(arg);
	(void)err;
	(void)msg;

	sub->sipsub = static_cast<struct sipsub *>(mem_deref(sub->sipsub));

	// With a Subscription-State its reason sets the delay, e.g. 3600 s for "rejected", and no
	// failure is counted. Without one the attempt counts as failed and the delay grows with the
	// row.
	if (substate)
		wait_then_retry(sub, subscr_wait_substate(substate));
	else
		wait_after_failure(sub);

	sub->pkg->lost(sub->contact);
}

int hop_set(struct subscr *sub, const char *outbound, const char *target)
{
	struct pl pl;
	struct uri uri;

	// The outbound proxy is the first hop when there is one; otherwise the request goes to the
	// contact's own host. auth_handler later checks the stored host and port before it gives out
	// credentials.
	pl_set_str(&pl, outbound ? outbound : target);
	if (uri_decode(&uri, &pl))
		return EINVAL;
	sub->hop_port = uri.port;
	if (re_snprintf(sub->hop_host, sizeof(sub->hop_host), "%r",
			&uri.host) < 0)
		return EINVAL;
	return 0;
}

int subscribe(struct subscr *sub)
{
	const struct subscr_pkg *pkg = sub->pkg;
	struct ua *ua = uag_find_aor("");
	const char *routev[1];
	const char *outbound;
	char uri[256];
	int err;

	if (!ua) {
		eng_warning("%s: no UA found\n", pkg->name);
		return ENOENT;
	}

	if (re_snprintf(uri, sizeof(uri), "%r", &sub->contact->addr.auri) < 0)
		return ENOMEM;

	outbound = ua_outbound(ua);
	routev[0] = outbound;

	// The user agent still holds its account, so dropping our reference first cannot free it when
	// it is the same one.
	mem_deref(sub->acc);
	sub->acc = static_cast<struct account *>(mem_ref(ua_account(ua)));
	err = hop_set(sub, outbound, uri);
	if (err)
		return err;

	// The false after sub asks the stack for no reference to it: sub owns sipsub, and a reference
	// back would keep both alive.
	err = sipevent_subscribe(&sub->sipsub, uag_sipevent_sock(), uri,
				 nullptr, ua_aor(ua), pkg->event, nullptr,
				 SUBSCR_EXPIRES, ua_cuser(ua),
				 outbound ? routev : nullptr, outbound ? 1 : 0,
				 auth_handler, sub, false, nullptr,
				 notify_handler, close_handler, sub,
				 "Accept: %s\r\n%H", pkg->ctype,
				 ua_print_supported, ua);
	if (err)
		eng_warning("%s: sipevent_subscribe failed: %m\n", pkg->name,
			    err);

	return err;
}

void tmr_handler(void *arg)
{
	auto *sub = static_cast<struct subscr *>(arg);

	// On success the timer stays off until close_handler sets it.
	if (subscribe(sub))
		wait_after_failure(sub);
}

const struct subscr *find(const struct list *subl, const struct contact *c)
{
	for (struct le *le = list_head(subl); le; le = le->next) {
		auto *sub = static_cast<const struct subscr *>(le->data);
		if (sub->contact == c)
			return sub;
	}
	return nullptr;
}

} // namespace

int subscr_start_all(struct list *subl, const struct subscr_pkg *pkg)
{
	if (!subl || !pkg)
		return EINVAL;

	for (struct le *le = list_head(contact_list()); le; le = le->next) {
		auto *c = static_cast<struct contact *>(le->data);

		if (!contact_wants(c, pkg->param))
			continue;

		auto *sub = static_cast<struct subscr *>(
			mem_zalloc(sizeof(struct subscr), destructor));
		if (!sub)
			return ENOMEM;

		sub->pkg = pkg;
		sub->contact = static_cast<struct contact *>(mem_ref(c));
		tmr_init(&sub->tmr);
		// From here the list owns the record; if a later one cannot be allocated, the earlier ones
		// stay and run.
		list_append(subl, &sub->le, sub);
		arm(sub, SUBSCR_FIRST_MS);
	}

	return 0;
}

void subscr_flush(struct list *subl)
{
	list_flush(subl);
}

int subscr_failures(const struct list *subl, const struct contact *c)
{
	const struct subscr *sub = find(subl, c);
	return sub ? (int)sub->failc : -1;
}

uint64_t subscr_wait_ms(const struct list *subl, const struct contact *c)
{
	const struct subscr *sub = find(subl, c);
	return sub && tmr_isrunning(&sub->tmr) ? sub->wait_ms : 0;
}
