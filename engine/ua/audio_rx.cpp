#include "engine/ua/audio_int.h"

#include <cerrno>
#include <cstring>

#include "engine/print.h"
#include "engine/ua/eaubuf.h"
#include "engine/ua/rtp_stream.h"

/*
 * Receive path of the audio stream: the RTP stream's handler decodes on
 * the engine thread into the receive buffer; the player's thread only
 * reads that buffer.
 */

namespace {

constexpr uint8_t pt_comfort_noise = 13;

void recv_telev(struct audio *a, struct mbuf *mb)
{
	static const char keys[] = "0123456789*#ABCD";
	int event = -1;
	bool end = false;
	int err;

	if (!mb || !a->telev)
		return;

	{
		std::lock_guard<std::mutex> g(a->tx.lock);
		err = telev_recv(a->telev, mb, &event, &end);
	}
	if (err || event < 0 || event > 15)
		return;

	if (a->eventh)
		a->eventh(keys[event], end, a->arg);
}

/* Follows the peer to another of the offered formats. */
int switch_decoder(struct audio *a, uint8_t pt)
{
	const struct sdp_format *fmt =
		sdp_media_lformat(stream_sdpmedia(a->strm), pt);

	if (!fmt || !fmt->data)
		return ENOENT;

	if (a->rx.pt != -1) {
		eng_info("Audio decoder changed payload %u -> %u\n",
			 (unsigned)a->rx.pt, (unsigned)pt);
	}

	return audio_decoder_set(a, static_cast<struct aucodec *>(fmt->data),
				 fmt->pt, fmt->rparams);
}

}

void audio_stream_recv_handler(const struct rtp_header *hdr, struct mbuf *mb,
			       void *arg)
{
	auto *a = static_cast<struct audio *>(arg);
	struct audio_rx *rx = &a->rx;
	size_t sampc = AUDIO_SAMPC_MAX;
	int err;

	if (!hdr)
		return;

	if (rx->pt_tel >= 0 && hdr->pt == rx->pt_tel) {
		recv_telev(a, mb);
		return;
	}

	if (hdr->pt == pt_comfort_noise)
		return;

	/* A loss report carries no format of its own (a jitter buffer's
	 * empty header reads payload type 0): conceal with the codec in use.
	 */
	if (mb && hdr->pt != rx->pt) {
		if (switch_decoder(a, hdr->pt))
			return;
	}

	if (!rx->ac)
		return;

	if (mb) {
		const size_t len = mbuf_get_left(mb);

		err = rx->ac->dech(rx->dec, rx->sampv, &sampc, mbuf_buf(mb),
				   len);
		if (err) {
			eng_warning("%s codec decode %u bytes: %m\n",
				    rx->ac->name, (unsigned)len, err);
			return;
		}
	}
	else if (rx->ac->plch) {
		err = rx->ac->plch(rx->dec, rx->sampv, &sampc);
		if (err)
			return;
	}
	else {
		sampc = 0;
	}

	if (!sampc)
		return;
	if (sampc > AUDIO_SAMPC_MAX)
		sampc = AUDIO_SAMPC_MAX;

	/* Last set up, first to run: the mirror of the sending side. */
	for (struct le *le = list_tail(&rx->filtl); le; le = le->prev) {
		auto *st = static_cast<struct aufilt_dec_st *>(le->data);
		size_t n = sampc;

		if (st->af->dech)
			(void)st->af->dech(st, rx->sampv, &n);
	}

	if (rx->aubuf)
		eaubuf_write_samp(rx->aubuf, rx->sampv, sampc);
}

bool audio_play_write_handler(uint8_t *buf, size_t sz, void *arg)
{
	auto *a = static_cast<struct audio *>(arg);

	/* A player set after a stop runs before any buffer exists again:
	 * it plays silence, not whatever its memory held. */
	if (a->rx.aubuf)
		eaubuf_read(a->rx.aubuf, buf, sz);
	else
		memset(buf, 0, sz);
	return true;
}
