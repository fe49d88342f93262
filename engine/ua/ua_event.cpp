/*
 * Keeps one process-wide list of event handlers and passes raised events on to it. Raising formats
 * the text once into a local buffer and calls the handlers directly, so they run before the raiser
 * continues and must not keep the text pointer. Each list node unlinks itself in its destructor.
 */
#include "engine/ua/ua_event.h"

#include <cstdarg>

extern "C" {
#include <re.h>
}

namespace {

struct ua_eh {
	struct le le;
	ua_event_h *h;
	void *arg;
};

struct list ehl = LIST_INIT;

void eh_destructor(void *arg)
{
	list_unlink(&static_cast<struct ua_eh *>(arg)->le);
}

// Indexed by the enum value, so the order must match ua_event exactly; the "?" holds place 13, the
// reserved number.
const char *const names[UA_EVENT_MAX] = {
	"UA_EVENT_REGISTERING",
	"UA_EVENT_REGISTER_OK",
	"UA_EVENT_REGISTER_FAIL",
	"UA_EVENT_UNREGISTERING",
	"UA_EVENT_UNREGISTER_OK",
	"UA_EVENT_UNREGISTER_FAIL",
	"UA_EVENT_CALL_INCOMING",
	"UA_EVENT_CALL_OUTGOING",
	"UA_EVENT_CALL_TRYING",
	"UA_EVENT_CALL_RINGING",
	"UA_EVENT_CALL_PROGRESS",
	"UA_EVENT_CALL_ESTABLISHED",
	"UA_EVENT_CALL_CLOSED",
	"?",
	"UA_EVENT_CALL_DTMF_START",
	"UA_EVENT_CALL_DTMF_END",
	"UA_EVENT_CALL_TRANSFER",
	"UA_EVENT_CALL_TRANSFER_OOD",
	"UA_EVENT_CALL_REINVITE_RECEIVED",
	"UA_EVENT_AUDIO_ERROR",
};

}

int uag_event_register(ua_event_h *h, void *arg)
{
	if (!h)
		return EINVAL;

	auto *eh = static_cast<struct ua_eh *>(
		mem_zalloc(sizeof(struct ua_eh), eh_destructor));
	if (!eh)
		return ENOMEM;

	eh->h = h;
	eh->arg = arg;
	list_append(&ehl, &eh->le, eh);

	return 0;
}

void uag_event_unregister_all(void)
{
	list_flush(&ehl);
}

void ua_event_raise(struct ua *ua, enum ua_event ev, struct call *call,
		    const char *fmt, ...)
{
	char buf[256] = "";

	if (!ua)
		return;

	if (fmt) {
		va_list ap;
		va_start(ap, fmt);
		/* A text that does not fit is cut, not dropped. */
		char *full = nullptr;
		if (0 == re_vsdprintf(&full, fmt, ap))
			str_ncpy(buf, full, sizeof(buf));
		mem_deref(full);
		va_end(ap);
	}

	// The next link is read after the handler returns, so a handler must not flush the list.
	for (struct le *le = ehl.head; le; le = le->next) {
		auto *eh = static_cast<struct ua_eh *>(le->data);
		eh->h(ua, ev, call, buf, eh->arg);
	}
}

const char *ua_event_name(enum ua_event ev)
{
	// The cast turns a negative number into a large one, so one comparison covers both ends of the
	// range.
	if ((unsigned)ev >= UA_EVENT_MAX)
		return "?";
	return names[ev];
}
