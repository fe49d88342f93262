/*
 * Routes NOTIFY requests by event package to handlers kept in a fixed array, ahead of libre's
 * event socket. The listener reduces the Event header to its package name, looks it up, checks
 * Subscription-State and calls the handler; returning false passes the request on to the next
 * listener, true ends its processing. Handlers can be added before or after the listener exists,
 * since the table is searched anew for each request.
 */
#include "engine/ua/notify_table.h"

#include <cstring>

namespace {

struct notify_entry {
	char event[SIPEVENT_NOTIFY_NAME_SIZE];
	sipevent_notify_h *h;
};

struct notify_entry entries[SIPEVENT_NOTIFY_HANDLERS_MAX];
unsigned entry_count = 0;

// Package name: the Event value up to the first ';' or blank.
struct pl event_package(const struct sipevent_event *event)
{
	// Copies only the pointer and length, so shortening it leaves the decoded header as it was:
	// "talk;x=1" gives a package of length 4.
	struct pl pkg = event->event;
	for (size_t i = 0; i < pkg.l; i++) {
		char c = pkg.p[i];
		if (c == ';' || c == ' ' || c == '\t') {
			pkg.l = i;
			break;
		}
	}
	return pkg;
}

const struct notify_entry *entry_find(const struct pl *pkg)
{
	for (unsigned i = 0; i < entry_count; i++) {
		if (pl_strcasecmp(pkg, entries[i].event) == 0)
			return &entries[i];
	}
	return nullptr;
}

bool notify_request(const struct sip_msg *msg, void *arg)
{
	struct sip *sip = static_cast<struct sip *>(arg);
	if (pl_strcmp(&msg->met, "NOTIFY") != 0)
		return false;

	const struct sip_hdr *hdr = sip_msg_hdr(msg, SIP_HDR_EVENT);
	struct sipevent_event event;
	if (!hdr || sipevent_event_decode(&event, &hdr->val) != 0)
		return false; // 489 from the event socket
	struct pl pkg = event_package(&event);
	if (!entry_find(&pkg))
		return false; // a subscription's NOTIFY, or a package nobody
			      // handles

	hdr = sip_msg_hdr(msg, SIP_HDR_SUBSCRIPTION_STATE);
	if (!hdr) {
		// A handler that does not take it leaves the event socket's
		// 400.
		return sipevent_notify_dispatch(sip, msg, &event) == 0;
	}
	struct sipevent_substate substate;
	if (sipevent_substate_decode(&substate, &hdr->val) != 0)
		return false; // 400 from the event socket

	// With a valid Subscription-State, a declined request is answered here and counts as taken, so
	// the event socket does not answer it again.
	if (sipevent_notify_dispatch(sip, msg, &event) != 0)
		(void)sip_reply(sip, msg, 481, "Subscription Does Not Exist");
	return true;
}

} // namespace

int sipevent_notify_handlers_clear(void)
{
	entry_count = 0;
	memset(entries, 0, sizeof(entries));
	return 0;
}

int sipevent_notify_handler_add(const char *event, sipevent_notify_h *h)
{
	// The longest name is 127 characters, which leaves one byte for the terminator copied below.
	if (!event || strlen(event) >= SIPEVENT_NOTIFY_NAME_SIZE)
		return -2;
	if (entry_count >= SIPEVENT_NOTIFY_HANDLERS_MAX)
		return -1;
	struct notify_entry *e = &entries[entry_count++];
	memcpy(e->event, event, strlen(event) + 1);
	e->h = h;
	return 0;
}

int sipevent_notify_dispatch(struct sip *sip, const struct sip_msg *msg,
			     const struct sipevent_event *event)
{
	if (!event)
		return ENOENT;
	struct pl pkg = event_package(event);
	const struct notify_entry *e = entry_find(&pkg);
	// An entry added with a null handler counts as not handled.
	if (!e || !e->h)
		return ENOENT;
	return e->h(sip, msg);
}

int sipevent_notify_listen(struct sip_lsnr **lsnrp, struct sip *sip)
{
	if (!lsnrp || !sip)
		return EINVAL;
	return sip_listen(lsnrp, sip, true, notify_request, sip);
}

int sipevent_notify_sock_alloc(struct sipevent_sock **sockp,
			       struct sip_lsnr **lsnrp, struct sip *sip,
			       uint32_t htsize_not, uint32_t htsize_sub,
			       sip_msg_h *subh, void *arg)
{
	if (!sockp || !lsnrp || !sip)
		return EINVAL;
	// Kept in a local until both steps succeed, so the caller's pointer is not set on failure.
	struct sip_lsnr *lsnr = nullptr;
	int err = sipevent_notify_listen(&lsnr, sip);
	if (err)
		return err;
	err = sipevent_listen(sockp, sip, htsize_not, htsize_sub, subh, arg);
	if (err) {
		// Removes the listener again, so a failed call leaves no table lookup active on the stack.
		mem_deref(lsnr);
		return err;
	}
	*lsnrp = lsnr;
	return 0;
}
