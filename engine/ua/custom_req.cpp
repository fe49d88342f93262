/*
 * Sends a SIP request of a given method to a URI and reports the final outcome through a callback.
 * sip_req_send gathers what the exchange needs in one sip_req, which response_handler keeps alive
 * across a resend with credentials and finish releases after the callback. If sip_req_send itself
 * fails, the record is freed at once and the callback is not called.
 */
#include "engine/ua/custom_req.h"

#include <cerrno>

extern "C" {
#include <re.h>
}

#include "engine/print.h"
#include "engine/ua/account.h"
#include "engine/ua/req_target.h"
#include "engine/ua/ua.h"

namespace {

struct sip_req {
	// Kept across resends, so that repeated challenges are recognised as a loop.
	struct sip_loopstate ls;
	struct sip_request *req;
	struct sip_auth *auth;
	struct sip_dialog *dlg;
	struct account *acc;
	char *method;
	char *txt;
	char *hop_host; /* the next hop, for the challenge check */
	uint16_t hop_port;
	sip_req_resp_h *resph;
	void *arg;
};

void destructor(void *arg)
{
	auto *sr = static_cast<struct sip_req *>(arg);

	mem_deref(sr->req);
	mem_deref(sr->auth);
	mem_deref(sr->dlg);
	mem_deref(sr->acc);
	mem_deref(sr->method);
	mem_deref(sr->txt);
	mem_deref(sr->hop_host);
}

/* The account's credentials go only to its own servers: a request to any
 * other peer must not hand out a digest of the account's password. */
int auth_handler(char **username, char **password, const char *realm,
		 void *arg)
{
	auto *sr = static_cast<struct sip_req *>(arg);
	struct pl host;

	// The empty text gives the check a defined host when none is set.
	pl_set_str(&host, sr->hop_host ? sr->hop_host : "");
	if (!account_hop_trusted(sr->acc, &host, sr->hop_port)) {
		eng_warning("%s: challenge (realm \"%s\") from %s:%u refused:"
			    " not the account's registrar or proxy\n",
			    sr->method, realm ? realm : "",
			    sr->hop_host ? sr->hop_host : "?", sr->hop_port);
		return EPERM;
	}

	return account_auth(username, password, realm, sr->acc);
}

int send_request(struct sip_req *sr);

void finish(struct sip_req *sr, int err, const struct sip_msg *msg)
{
	// The callback comes first because msg and the record are still valid then. No caller may
	// touch sr after finish.
	sr->resph(err, msg, sr->arg);
	mem_deref(sr);
}

void response_handler(int err, const struct sip_msg *msg, void *arg)
{
	auto *sr = static_cast<struct sip_req *>(arg);

	if (err || !msg) {
		finish(sr, err ? err : EPROTO, nullptr);
		return;
	}

	// A provisional response leaves the transaction running, so req must stay set.
	if (msg->scode < 200)
		return;

	/* The finished transaction is gone with its response. */
	sr->req = nullptr;

	// A challenge that loops is not answered again; the 401 or 407 itself goes to the callback as
	// the result.
	if ((msg->scode == 401 || msg->scode == 407) &&
	    !sip_request_loops(&sr->ls, msg->scode)) {
		err = sip_auth_authenticate(sr->auth, msg);
		if (err) {
			/* Credentials already tried for this realm: the
			 * challenge itself is the answer. */
			finish(sr, err == EAUTH ? 0 : err, msg);
			return;
		}
		// On success the record lives on and the next response comes back to this handler; only a
		// failed send finishes here.
		err = send_request(sr);
		if (err)
			finish(sr, err, msg);
		return;
	}

	if (msg->scode == 403)
		sip_auth_reset(sr->auth);

	finish(sr, 0, msg);
}

int send_request(struct sip_req *sr)
{
	// The text goes through "%s", so a percent sign in it is not taken as a format.
	return sip_drequestf(&sr->req, uag_sip(), true, sr->method, sr->dlg, 0,
			     sr->auth, nullptr, response_handler, sr, "%s",
			     sr->txt ? sr->txt : "");
}

/* Host and port of the next hop: the outbound proxy, else the target. */
int hop_set(struct sip_req *sr, const char *outbound, const char *target)
{
	struct pl pl;
	struct uri uri;
	int err;

	pl_set_str(&pl, outbound ? outbound : target);
	err = uri_decode(&uri, &pl);
	if (err)
		return err;

	sr->hop_port = uri.port;
	// Copied because uri.host points into the caller's string, while a challenge arrives after
	// sip_req_send has returned.
	return pl_strdup(&sr->hop_host, &uri.host);
}

} // namespace

int sip_req_send(struct ua *ua, const char *method, const char *uri,
		 sip_req_resp_h *resph, void *arg, const char *fmt, ...)
{
	struct sip_req *sr;
	const char *routev[1];
	const char *outbound;
	va_list ap;
	int err;

	if (!ua || !method || !uri || !resph || !fmt)
		return EINVAL;

	err = req_target_check(method, uri);
	if (err)
		return err;

	sr = static_cast<struct sip_req *>(
		mem_zalloc(sizeof(*sr), destructor));
	if (!sr)
		return ENOMEM;

	sr->resph = resph;
	sr->arg = arg;
	// The reference keeps the account alive until the last response has been handled.
	sr->acc = static_cast<struct account *>(mem_ref(ua_account(ua)));

	err = str_dup(&sr->method, method);
	if (err)
		goto out;

	va_start(ap, fmt);
	err = re_vsdprintf(&sr->txt, fmt, ap);
	va_end(ap);
	if (err)
		goto out;

	outbound = ua_outbound(ua);
	routev[0] = outbound;

	err = sip_dialog_alloc(&sr->dlg, uri, uri, nullptr, ua_aor(ua),
			       outbound ? routev : nullptr, outbound ? 1 : 0);
	if (err)
		goto out;

	err = hop_set(sr, outbound, uri);
	if (err)
		goto out;

	// False means sr is passed without a reference. As sr owns auth, a reference back would form a
	// cycle and neither would ever be freed.
	err = sip_auth_alloc(&sr->auth, auth_handler, sr, false);
	if (err)
		goto out;

	err = send_request(sr);

out:
	if (err)
		mem_deref(sr);

	return err;
}
