/* DTMF of a call: sending by the account's method, receiving by SIP INFO
 * and by RTP telephone events. */

#include <cstring>

#include "engine/print.h"
#include "engine/ua/account.h"
#include "engine/ua/audio.h"
#include "engine/ua/call_priv.h"
#include "engine/ua/pl_num.h"

namespace {

const char info_ctype[] = "application/dtmf-relay";

/* Bounds of the time a key received by INFO stays pressed, ms. */
const uint32_t dtmf_duration_min = 40;
const uint32_t dtmf_duration_max = 5000;

void dtmfend_handler(void *arg)
{
	auto *call = static_cast<struct call *>(arg);

	if (call->dtmfh)
		call->dtmfh(call, 0, call->arg);
}

/* A signal value as a key: 0-15 as numbers ("10" is '*'), or the key
 * character itself. 0 when it is neither. */
char signal_key(const struct pl *sig)
{
	static const char keys[] = "0123456789*#ABCD";

	if (sig->l == 1) {
		const char c = sig->p[0];
		if (strchr("0123456789*#ABCD", c))
			return c;
		if (c >= 'a' && c <= 'd')
			return (char)(c - 'a' + 'A');
		return 0;
	}

	uint32_t v;
	if (pl_num_u32(sig, 15, &v))
		return 0;
	return keys[v];
}

}

int call_send_digit(struct call *call, char key)
{
	int err = 0;

	if (!call)
		return EINVAL;

	switch (account_dtmf_tx_format(call->acc)) {
	case DTMF_FORMAT_RFC2833:
		err = audio_send_digit(call->audio, key);
		break;

	case DTMF_FORMAT_INBAND:
		err = audio_send_digit_inband(call->audio, key);
		break;

	case DTMF_FORMAT_SIP_INFO: {
		if (!call->sess)
			return EINVAL;
		if (key == 0)
			return 0;
		if (key == 'R')
			return EINVAL;

		struct mbuf *body = mbuf_alloc(64);
		if (!body)
			return ENOMEM;
		err = mbuf_printf(body, "Signal=%c\r\nDuration=%d", key, 160);
		if (!err) {
			body->pos = 0;
			/* The answer is not awaited. */
			err = sipsess_info(call->sess, info_ctype, body,
					   nullptr, nullptr);
		}
		mem_deref(body);
		break;
	}

	default:
		eng_warning("Unhandled DTMF format configured!\n");
		err = EINVAL;
		break;
	}

	return err;
}

void call_info_handler(struct sip *sip, const struct sip_msg *msg, void *arg)
{
	auto *call = static_cast<struct call *>(arg);
	struct pl sig, dur;

	if (!msg_ctype_cmp(&msg->ctyp, "application", "dtmf-relay")) {
		(void)sip_reply(sip, msg, 488, "Not Acceptable Here");
		return;
	}

	/* Signal is a number 0-15 or a key character ("*", "#", "A"-"D"). */
	const char *body = (const char *)mbuf_buf(msg->mb);
	const size_t len = mbuf_get_left(msg->mb);
	if (re_regex(body, len, "Signal=[ ]*[0-9*#A-Da-d]+", nullptr, &sig) ||
	    re_regex(body, len, "Duration=[ ]*[0-9]+", nullptr, &dur)) {
		(void)sip_reply(sip, msg, 400, "Bad Request");
		return;
	}

	const char key = signal_key(&sig);
	if (!key) {
		(void)sip_reply(sip, msg, 400, "Bad Request");
		return;
	}

	eng_info("received DTMF: '%c' (duration=%r)\n", key, &dur);
	(void)sip_reply(sip, msg, 200, "OK");

	if (call->dtmfh) {
		/* The peer's duration holds the key down: a few milliseconds
		 * would lose it, hours would keep it. */
		const uint32_t ms =
			pl_num_clamp(&dur, dtmf_duration_min,
				     dtmf_duration_max, dtmf_duration_min);
		tmr_start(&call->tmr_dtmf, ms, dtmfend_handler, call);
		call->dtmfh(call, key, call->arg);
	}
}

void call_audio_event_handler(int key, bool end, void *arg)
{
	auto *call = static_cast<struct call *>(arg);

	eng_info("received event: '%c' (end=%d)\n", key, end);

	if (call->dtmfh)
		call->dtmfh(call, end ? 0 : (char)key, call->arg);
}
