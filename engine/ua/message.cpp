/*
 * Receives and sends SIP MESSAGE requests for one registered application. An incoming request
 * passes the checks for method, local user, media type and repetition before the receive handler
 * sees it, and the handler decides the reply or asks for none. An outgoing text is addressed, sent
 * through sip_req_send and reported back by its message number. Both directions use the handlers
 * in one global registration, set by message_init and cleared by message_close.
 */
#include "engine/ua/message.h"

#include <cerrno>
#include <cstring>
#include <deque>
#include <string>

extern "C" {
#include <re.h>
}

#include "engine/print.h"
#include "engine/ua/account.h"
#include "engine/ua/custom_req.h"
#include "engine/ua/ua.h"

namespace {

const char ctype_text[] = "text/plain";

/* A MESSAGE left without an answer is sent again by the peer's
 * transaction (over UDP up to about ten times in 32 seconds). Those copies
 * must not reach the application as new messages, so the requests left
 * unanswered are remembered for as long as the peer may repeat them. */
enum {
	// 32000 ms, which is 64 times SIP's default T1 of 500 ms, the life of a non-INVITE client
	// transaction.
	UNANSWERED_KEEP_MS = 64 * 500,
	UNANSWERED_MAX = 64,
};

struct unanswered {
	std::string key;
	uint64_t until;
};

struct message_reg {
	struct sip_lsnr *lsnr = nullptr;
	message_recv_h *recvh = nullptr;
	message_resp_h *resph = nullptr;
	void *arg = nullptr;
	// Oldest first. Each entry lives equally long, so the expiry times ascend too and expired
	// entries are found at the front.
	std::deque<unanswered> quiet;
};

message_reg reg;

// A retransmission repeats all four values, while a new transaction has a new branch. The line
// breaks keep neighbours apart: "a1" with 2 and "a" with 12 would otherwise both read "a12".
std::string request_key(const struct sip_msg *msg)
{
	std::string k;
	k.append(msg->callid.p, msg->callid.l);
	k += '\n';
	k += std::to_string(msg->cseq.num);
	k += '\n';
	k.append(msg->from.tag.p, msg->from.tag.l);
	k += '\n';
	k.append(msg->via.branch.p, msg->via.branch.l);
	return k;
}

bool is_repeat_of_unanswered(const struct sip_msg *msg)
{
	const uint64_t now = tmr_jiffies();
	while (!reg.quiet.empty() && reg.quiet.front().until <= now)
		reg.quiet.pop_front();

	const std::string key = request_key(msg);
	for (const unanswered &u : reg.quiet)
		if (u.key == key)
			return true;
	return false;
}

void remember_unanswered(const struct sip_msg *msg)
{
	// When full, the oldest entry gives way, so a later copy of that request would reach the
	// application again.
	if (reg.quiet.size() >= UNANSWERED_MAX)
		reg.quiet.pop_front();
	reg.quiet.push_back(
		{request_key(msg), tmr_jiffies() + UNANSWERED_KEEP_MS});
}

/* The media type: the value up to its first ';', blanks around it
 * dropped. */
bool is_text_plain(const struct pl *value)
{
	// A copy of pointer and length, so the trimming leaves the message's header alone. "text/plain
	// ; charset=utf-8" is cut to "text/plain " and then to "text/plain".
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

	return 0 == pl_strcasecmp(&type, ctype_text);
}

// Returning true claims the request, even where no reply is sent; false leaves other methods to
// other listeners.
bool request_handler(const struct sip_msg *msg, void *)
{
	struct sip *sip = uag_sip();
	const struct sip_hdr *ctype;
	// These defaults stand if the receive handler changes nothing, giving 200 OK.
	uint16_t scode = 200;
	const char *reason = "OK";
	bool no_reply = false;

	if (pl_strcmp(&msg->met, "MESSAGE"))
		return false;

	if (!uag_find(&msg->uri.user)) {
		(void)sip_treply(nullptr, sip, msg, 404, "Not Found");
		return true;
	}

	ctype = sip_msg_hdr(msg, SIP_HDR_CONTENT_TYPE);
	if (!ctype || !is_text_plain(&ctype->val) || !reg.recvh) {
		(void)sip_treplyf(nullptr, nullptr, sip, msg, false, 415,
				  "Unsupported Media Type",
				  "Accept: %s\r\nContent-Length: 0\r\n\r\n",
				  ctype_text);
		return true;
	}

	// Stays silent again, as the application chose for the first copy.
	if (is_repeat_of_unanswered(msg))
		return true;

	reg.recvh(&msg->from.auri, &ctype->val, msg->mb, reg.arg, &scode,
		  &reason, &no_reply);

	if (no_reply)
		remember_unanswered(msg);
	else
		(void)sip_treply(nullptr, sip, msg, scode,
				 reason ? reason : "");

	return true;
}

// The message number travels inside the pointer argument itself, so there is nothing to free.
// After message_close a late response is still logged but goes no further.
void response_handler(int err, const struct sip_msg *msg, void *arg)
{
	const int msgid = (int)(intptr_t)arg;

	if (err)
		eng_warning("MESSAGE response handler: error = %d\n", err);
	else if (msg && msg->scode >= 300)
		eng_warning("MESSAGE response: code %u, reason: %r\n",
			    msg->scode, &msg->reason);

	if (reg.resph)
		reg.resph(err, msg, msgid);
}

} // namespace

int message_init(message_recv_h *recvh, message_resp_h *resph, void *arg)
{
	int err;

	// The listener doubles as the sign that a registration exists.
	if (reg.lsnr)
		return EALREADY;
	if (!uag_sip())
		return EINVAL;

	err = sip_listen(&reg.lsnr, uag_sip(), true, request_handler, nullptr);
	if (err)
		return err;

	reg.recvh = recvh;
	reg.resph = resph;
	reg.arg = arg;
	reg.quiet.clear();
	return 0;
}

void message_close(void)
{
	// mem_deref returns null, which lets message_init register again.
	reg.lsnr = static_cast<struct sip_lsnr *>(mem_deref(reg.lsnr));
	reg.recvh = nullptr;
	reg.resph = nullptr;
	reg.arg = nullptr;
	reg.quiet.clear();
}

int message_send(struct ua *ua, const char *peer, const char *text, int msgid)
{
	struct account *acc;
	struct sip_addr addr;
	struct pl pl;
	char *uri = nullptr;
	char *target = nullptr;
	int err;

	if (!ua || !peer || !text)
		return EINVAL;

	acc = ua_account(ua);
	if (!acc)
		return EINVAL;

	pl_set_str(&pl, peer);
	if (re_regex(peer, strlen(peer), "sip:") == 0) {
		err = str_dup(&uri, peer);
	}
	else {
		const struct uri *luri = account_luri(acc);
		const bool v6 = luri->af == AF_INET6;

		if (luri->port != 0 && luri->port != 5060)
			err = re_sdprintf(&uri, "sip:%s@%s%r%s:%u", peer,
					  v6 ? "[" : "", &luri->host,
					  v6 ? "]" : "", luri->port);
		else
			err = re_sdprintf(&uri, "sip:%s@%s%r%s", peer,
					  v6 ? "[" : "", &luri->host,
					  v6 ? "]" : "");
	}
	if (err)
		goto out;

	pl_set_str(&pl, uri);
	err = sip_addr_decode(&addr, &pl);
	if (err)
		goto out;

	// The decoded address only points into uri and is not terminated, while sip_req_send needs a C
	// string. Decoding also strips a display name and angle brackets.
	err = pl_strdup(&target, &addr.auri);
	if (err)
		goto out;

	// The text is an argument, not part of the format, so percent signs in it stay as they are.
	// The length counts bytes, not characters.
	err = sip_req_send(ua, "MESSAGE", target, response_handler,
			   (void *)(intptr_t)msgid,
			   "Accept: text/plain\r\n"
			   "Content-Type: text/plain\r\n"
			   "Content-Length: %zu\r\n"
			   "\r\n%s",
			   strlen(text), text);

out:
	mem_deref(target);
	mem_deref(uri);
	return err;
}
