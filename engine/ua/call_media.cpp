/* A call's media steps after each offer/answer, and the guard on the
 * account's credentials. */

#include "engine/print.h"
#include "engine/ua/account.h"
#include "engine/ua/audio.h"
#include "engine/ua/call_priv.h"
#include "engine/ua/mnat.h"
#include "engine/ua/rtp_stream.h"

namespace {

// Both media functions read the result in two stages: null means the call has no usable audio
// stream, and a format whose data is null means no codec was agreed. Only with data set may it be
// cast to an aucodec.
const struct sdp_format *first_rformat(const struct call *call)
{
	struct stream *strm = audio_strm(call->audio);
	if (!strm)
		return nullptr;

	return sdp_media_rformat(stream_sdpmedia(strm), nullptr);
}

// On success host points into uri_text and is no copy, so the text must outlive it. On failure
// neither output is written.
bool uri_hop(const struct pl *uri_text, struct pl *host, uint16_t *port)
{
	struct sip_addr addr;
	struct uri uri;

	/* A route is a name-addr; a request URI a bare URI. */
	if (0 == sip_addr_decode(&addr, uri_text))
		uri = addr.uri;
	else if (uri_decode(&uri, uri_text))
		return false;

	*host = uri.host;
	*port = uri.port;
	// A URI without a port decodes to port 0. "sip:host;transport=tls" then gives 5061, while
	// "sip:host" or any other transport gives 5060.
	if (!*port) {
		struct pl tp;
		*port = (0 == msg_param_decode(&uri.params, "transport",
					       &tp) &&
			 0 == pl_strcasecmp(&tp, "tls"))
				? 5061
				: 5060;
	}
	return true;
}

// A text that does not decode leaves the previous hop as it was. Setting routed makes
// call_hop_update ignore later messages.
void hop_set(struct call_hop *hop, const struct pl *text, bool routed)
{
	struct pl host;
	uint16_t port;

	if (!hop || !uri_hop(text, &host, &port))
		return;

	// mem_deref returns null, so a failed copy leaves host null and not pointing at freed memory.
	hop->host = static_cast<char *>(mem_deref(hop->host));
	(void)pl_strdup(&hop->host, &host);
	hop->port = port;
	hop->routed = routed;
}

void hop_destructor(void *arg)
{
	auto *hop = static_cast<struct call_hop *>(arg);

	mem_deref(hop->host);
	mem_deref(hop->acc);
}

// Returning false keeps sip_msg_hdr_apply going, so each match overwrites the one before. With
// entries A, B and C the caller ends up with C; with none its pointer stays null.
bool hdr_keep(const struct sip_hdr *hdr, const struct sip_msg *msg, void *arg)
{
	(void)msg;
	*static_cast<const struct sip_hdr **>(arg) = hdr;
	return false;
}

}

bool call_has_common_codec(const struct call *call)
{
	struct stream *strm = call ? audio_strm(call->audio) : nullptr;
	const struct list *lst;

	if (!strm)
		return false;

	/* telephone-event is ours too, but it carries no codec. */
	lst = sdp_media_format_lst(stream_sdpmedia(strm), false);
	// Walks the remote formats. One counts only if it was matched with a local format (sup) and
	// carries that format's codec in data.
	for (struct le *le = lst ? lst->head : nullptr; le; le = le->next) {
		auto *fmt = static_cast<const struct sdp_format *>(le->data);
		if (fmt->sup && fmt->data)
			return true;
	}

	return false;
}

// Failures are only logged, as nothing is returned. The encoder is set before the decoder, and the
// first error skips the steps after it.
void call_media_start(struct call *call, bool active)
{
	const struct sdp_format *sc = first_rformat(call);
	int err = 0;

	if (!sc) {
		eng_info("call: audio stream is disabled..\n");
	}
	else if (!sc->data) {
		eng_warning("no common audio-codecs..\n");
	}
	else {
		const auto *ac = static_cast<const struct aucodec *>(sc->data);

		err = audio_encoder_set(call->audio, ac, sc->pt, sc->params);
		if (err) {
			eng_warning("call: start: audio_encoder_set error: "
				    "%m\n",
				    err);
		}
		else {
			err = audio_decoder_set(call->audio, ac, sc->pt,
						sc->params);
			if (err)
				eng_warning("call: start: audio_decoder_set "
					    "error: %m\n",
					    err);
		}

		// Audio starts only when both directions have their codec.
		if (!err)
			err = audio_start(call->audio);
		if (err)
			eng_warning("audio stream: %m\n", err);
	}

	// Runs whatever became of the audio: a call without a common codec still gets its start time
	// and must no longer time out as unanswered.
	if (active) {
		tmr_cancel(&call->tmr_inv);
		call->time_start = time(nullptr);
		for (struct le *le = call->streaml.head; le; le = le->next)
			stream_reset(static_cast<struct stream *>(le->data));
	}
}

void call_media_stop(struct call *call)
{
	if (!call)
		return;

	// Each call stamps the stop time anew. The timer is cancelled here too, for a call that ends
	// before an active start has done it.
	call->time_stop = time(nullptr);
	audio_stop(call->audio);
	tmr_cancel(&call->tmr_inv);
}

// Disabled audio or no common codec is logged but returns 0; only a failed codec change is an
// error. Unlike in call_media_start, a decoder failure does not keep the encoder from being set.
int call_update_media(struct call *call)
{
	int err = 0;

	(void)audio_sdp_attr_decode(call->audio);

	for (struct le *le = call->streaml.head; le; le = le->next)
		stream_update(static_cast<struct stream *>(le->data),
			      call->local_uri);

	if (call->acc->mnat && call->mnats)
		(void)medianat_update(call->acc->mnat, call->mnats);

	const struct sdp_format *sc = first_rformat(call);
	if (!sc) {
		eng_info("audio stream is disabled..\n");
		return 0;
	}
	if (!sc->data) {
		eng_warning("no common audio-codecs..\n");
		return 0;
	}

	const auto *ac = static_cast<const struct aucodec *>(sc->data);
	int e = audio_decoder_set(call->audio, ac, sc->pt, sc->params);
	if (e)
		eng_warning("call: update_media: audio_decoder_set error: "
			    "%m\n",
			    e);
	err |= e;

	e = audio_encoder_set(call->audio, ac, sc->pt, sc->params);
	if (e)
		eng_warning("call: update_media: audio_encoder_set error: "
			    "%m\n",
			    e);
	// Two different error codes may be merged here, so only zero or nonzero has a meaning for the
	// caller.
	err |= e;

	return err;
}

void call_stream_error_handler(struct stream *strm, int err, void *arg)
{
	auto *call = static_cast<struct call *>(arg);
	(void)strm;
	(void)err;

	call->scode = 701;
	call->state = CALL_STATE_TERMINATED;
	call_media_stop(call);
	// Raised last, so that the event's handler finds the call already terminated, its status code
	// set and its audio stopped.
	call_event_raise(call, CALL_EVENT_CLOSED, "rtp stream error");
}

void call_hop_set_uri(struct call *call, const char *uri)
{
	struct pl pl;

	if (!call || !uri)
		return;

	pl_set_str(&pl, uri);
	hop_set(call->hop, &pl, false);
}

void call_hop_update(struct call *call, const struct sip_msg *msg, bool uac)
{
	// A hop taken from a route set is final for the call. One taken from a URI or a Contact may
	// still be replaced by a later message.
	if (!call || !msg || !call->hop || call->hop->routed)
		return;

	/* The route set: a UAC uses the Record-Route of the answer in
	 * reverse, so its first hop is the last entry; a UAS the first. */
	const struct sip_hdr *rr = nullptr;
	if (uac)
		(void)sip_msg_hdr_apply(msg, true, SIP_HDR_RECORD_ROUTE,
					hdr_keep, &rr);
	else
		rr = sip_msg_hdr(msg, SIP_HDR_RECORD_ROUTE);

	if (rr) {
		hop_set(call->hop, &rr->val, true);
		return;
	}

	// Without a route set, requests go straight to the peer's Contact. A message that has neither
	// header changes nothing.
	const struct sip_hdr *contact = sip_msg_hdr(msg, SIP_HDR_CONTACT);
	if (contact)
		hop_set(call->hop, &contact->val, false);
}

int call_hop_alloc(struct call_hop **hopp, struct account *acc)
{
	auto *hop = static_cast<struct call_hop *>(
		mem_zalloc(sizeof(struct call_hop), hop_destructor));
	if (!hop)
		return ENOMEM;

	// The hop holds its own account reference, released by hop_destructor. Host is still null and
	// port 0 until a hop is set.
	hop->acc = static_cast<struct account *>(mem_ref(acc));
	*hopp = hop;
	return 0;
}

int call_auth_handler(char **username, char **password, const char *realm,
		      void *arg)
{
	auto *hop = static_cast<struct call_hop *>(arg);
	struct pl host;

	pl_set_str(&host, hop->host);
	// Tested before account_auth, so a refused challenge ends with EPERM and no credentials are
	// fetched.
	if (!account_hop_trusted(hop->acc, &host, hop->port)) {
		eng_warning("call: challenge (realm \"%s\") from %s:%u "
			    "refused:"
			    " not the account's registrar or proxy\n",
			    realm, hop->host ? hop->host : "?", hop->port);
		return EPERM;
	}

	return account_auth(username, password, realm, hop->acc);
}
