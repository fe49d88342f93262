/*
 * Turns captured bytes into RTP packets and key presses into telephone events or tones. Each read
 * from the source fills the send buffer, then sends at most one audio packet and one event packet
 * under tx.lock. The digit functions run on the engine thread and only hand keys over, so both
 * kinds of digit go out only while the source delivers.
 */
#include "engine/ua/audio_int.h"

#include <cerrno>

#include "engine/print.h"
#include "engine/ua/eaubuf.h"
#include "engine/ua/rtp_stream.h"

/*
 * Send path of the audio stream: runs on the source module's thread, one
 * packet per read at most, and allocates nothing.
 */

namespace {

/* Enough zeros for the largest packet: muted bytes are written from here. */
const uint8_t silence[AUDIO_SAMPC_MAX * 2] = {};

/* RFC 4733 event codes: digits 0..9, '*' 10, '#' 11, 'A'..'D' 12..15 (also
 * lower case), 'R' (flash) 16; -1 for any other key. */
int key2event(char key)
{
	if (key >= '0' && key <= '9')
		return key - '0';
	if (key >= 'A' && key <= 'D')
		return key - 'A' + 12;
	if (key >= 'a' && key <= 'd')
		return key - 'a' + 12;
	switch (key) {
	case '*':
		return 10;
	case '#':
		return 11;
	case 'R':
		return 16;
	default:
		return -1;
	}
}

void write_muted(struct eaubuf *ab, size_t sz)
{
	while (sz) {
		// The zero block holds 11520 bytes, so a read of 20000 is written as 11520 and then 8480.
		const size_t n = sz < sizeof(silence) ? sz : sizeof(silence);

		eaubuf_write(ab, silence, n);
		sz -= n;
	}
}

/* Encodes and sends one packet when the send buffer holds one. */
void send_packet(struct audio *a)
{
	struct audio_tx *tx = &a->tx;
	struct mbuf *mb = tx->mb;
	const size_t sampc = tx->psize / 2;
	int err;

	// Keeps the read below within sampv, which holds AUDIO_SAMPC_MAX samples.
	if (!tx->ac || !sampc || sampc > AUDIO_SAMPC_MAX)
		return;

	if (!eaubuf_read_complete(tx->aubuf, (uint8_t *)tx->sampv, tx->psize))
		return;

	// Tones enter after muting was applied, so they are heard while muted. The loop stops when the
	// generator has nothing more, leaving the rest of the packet as captured.
	for (size_t i = 0; i < sampc; i++) {
		if (dtmf_gen_next_sample(&tx->gen, &tx->sampv[i]))
			break;
	}

	for (struct le *le = list_head(&tx->filtl); le; le = le->next) {
		auto *st = static_cast<struct aufilt_enc_st *>(le->data);
		// Each filter gets a fresh count, and a changed one is ignored: the packet keeps its
		// length.
		size_t n = sampc;

		if (st->af->ench)
			(void)st->af->ench(st, tx->sampv, &n);
	}

	// Passed in as the room for the payload, 4096 bytes, and returned as the bytes encoded. An
	// encoder may return 0: nothing is sent, but the timestamp still advances.
	size_t len = mb->size - AUDIO_PRESZ;

	err = tx->ac->ench(tx->enc, mb->buf + AUDIO_PRESZ, &len, tx->sampv,
			   sampc);
	if (err) {
		eng_warning("%s encode error: %d samples (%m)\n", tx->ac->name,
			    (int)sampc, err);
	}
	else {
		if (len) {
			mb->pos = AUDIO_PRESZ;
			mb->end = AUDIO_PRESZ + len;
			err = stream_send(a->strm, tx->marker, tx->pt, tx->ts,
					  mb);
		}
		/* The timestamp counts sampling instants: per channel, and
		 * G.722 samples at twice its RTP clock. */
		if (!err) {
			uint32_t step = (uint32_t)(sampc / tx->ac->ch);

			// At 20 ms PCMU adds 160; G.722 has 320 samples and also adds 160; 48 kHz stereo has
			// 1920 and adds 960.
			tx->ts += tx->is_g722 ? step / 2 : step;
		}
	}

	tx->marker = false;
}

void send_telev(struct audio *a)
{
	struct audio_tx *tx = &a->tx;
	struct mbuf *mb = tx->mb;
	bool marker = false;
	int err;

	if (!a->telev)
		return;

	// Reuses the audio packet's buffer, so this must run after send_packet has finished with it.
	mb->pos = AUDIO_PRESZ;
	mb->end = AUDIO_PRESZ;
	if (telev_poll(a->telev, &marker, mb) || mb->end == AUDIO_PRESZ)
		return;

	// All packets of one event carry the timestamp of its start, as RFC 4733 requires.
	if (marker)
		tx->ts_tel = tx->ts;

	// Tested after polling, so an event still runs its course when the peer accepts none.
	if (tx->telev_pt < 0)
		return;

	mb->pos = AUDIO_PRESZ;
	err = stream_send(a->strm, marker, tx->telev_pt, tx->ts_tel, mb);
	if (err)
		eng_warning("telev: stream_send %m\n", err);
}

}

void audio_src_read_handler(const uint8_t *buf, size_t sz, void *arg)
{
	auto *a = static_cast<struct audio *>(arg);
	struct audio_tx *tx = &a->tx;

	// A source set after a stop can run before a buffer exists; its data is dropped.
	if (!tx->aubuf)
		return;

	if (tx->muted)
		write_muted(tx->aubuf, sz);
	else
		eaubuf_write(tx->aubuf, buf, sz);

	std::lock_guard<std::mutex> g(tx->lock);

	send_packet(a);
	send_telev(a);
}

void audio_src_error_handler(int err, const char *str, void *arg)
{
	auto *a = static_cast<struct audio *>(arg);

	if (a->errh)
		a->errh(err, str, a->arg);
}

int audio_send_digit(struct audio *a, char key)
{
	struct audio_tx *tx;
	int err = 0;

	if (!a)
		return EINVAL;

	tx = &a->tx;

	if (key > 0) {
		const int event = key2event(key);

		eng_info("send DTMF digit: '%c'\n", key);
		if (event >= 0 && a->telev) {
			std::lock_guard<std::mutex> g(tx->lock);
			err = telev_send(a->telev, event, false);
		}
	}
	else if (tx->cur_key > 0) {
		const int event = key2event(tx->cur_key);

		eng_info("send DTMF digit end: '%c'\n", tx->cur_key);
		if (event >= 0 && a->telev) {
			std::lock_guard<std::mutex> g(tx->lock);
			err = telev_send(a->telev, event, true);
		}
	}

	// Remembers which event a later 0 has to end: '5' then 0 ends event 5, and another 0 sends
	// nothing.
	tx->cur_key = key;
	return err;
}

int audio_send_digit_inband(struct audio *a, char key)
{
	struct audio_tx *tx;
	int err = 0;

	if (!a)
		return EINVAL;

	tx = &a->tx;

	if (key > 0) {
		// Tone samples go straight into the packet, so they must be generated at the encoder's
		// sampling rate, 16000 for G.722.
		const uint32_t srate =
			tx->ac ? audio_codec_srate(tx->ac) : 8000;

		eng_info("send DTMF digit (inband): '%c'\n", key);
		err = dtmf_gen_put(&tx->gen, key, srate, 0, 0);
		if (err) {
			eng_warning("audio: invalid DTMF digit (0x%02x)\n",
				    (unsigned)(uint8_t)key);
			return err;
		}
	}

	// A key of 0 or below only updates this field; a tone already queued plays to its end.
	tx->cur_key = key;
	return err;
}
