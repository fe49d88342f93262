/*
 * Builds an audio stream and manages what it owns: the RTP stream with its SDP formats, the codec
 * states, and the devices with their filters and buffers. An alloc call prepares the object
 * without opening a device; the codec setters, used once formats are negotiated, store codec and
 * payload type and call audio_start, which opens whatever is missing. A change of sample rate or
 * channel count closes the affected side first, so that it reopens in the new format. The source's
 * thread shares the send side, so its fields are changed under tx.lock or after the source has
 * stopped.
 */
#include "engine/ua/audio_int.h"

#include <cerrno>
#include <new>

#include "engine/print.h"
#include "engine/ua/eaubuf.h"
#include "engine/ua/pl_num.h"
#include "engine/ua/rtp_stream.h"

/*
 * Audio stream: creation, codec choice, devices and filters. The packet
 * paths are in audio_tx.cpp and audio_rx.cpp.
 */

namespace {

/* Packet times taken from a peer's "ptime", ms. */
const uint32_t peer_ptime_min = 10;
// The longest time whose packet still fits AUDIO_SAMPC_MAX at 48 kHz mono: 48000 * 120 / 1000 =
// 5760 samples.
const uint32_t peer_ptime_max = 120;

// Runs on the last mem_deref, also for an object whose creation failed halfway: pointers not set
// yet are NULL, which mem_deref accepts.
void audio_destructor(void *arg)
{
	auto *a = static_cast<struct audio *>(arg);

	// The devices go first: their threads use the encoder, the packet buffer, the event coder and
	// the stream released below.
	audio_stop(a);

	mem_deref(a->tx.enc);
	mem_deref(a->rx.dec);
	mem_deref(a->tx.mb);
	mem_deref(a->telev);
	mem_deref(a->strm);

	// The object was built with placement new, so its mutex needs an explicit destructor call; the
	// memory itself is freed by mem_deref.
	a->~audio();
}

// Compares sampling rates, not RTP clocks: G.722 and PCMU both have an 8000 clock, but 16000
// against 8000 samples per second, so a switch between them needs the devices reopened.
bool same_format(const struct aucodec *a, const struct aucodec *b)
{
	return audio_codec_srate(a) == audio_codec_srate(b) && a->ch == b->ch;
}

bool in_range(uint32_t v, const struct conf_range &r)
{
	return r.min <= v && v <= r.max;
}

void stop_source(struct audio *a)
{
	/* The module's release joins its thread: after this no packet path
	 * runs any more. */
	a->tx.ausrc = static_cast<struct ausrc_st *>(mem_deref(a->tx.ausrc));
}

// mem_deref returns NULL, which clears the field, and start_player takes that as "no player
// running". The release also joins the player's thread, so the receive buffer may go afterwards.
void stop_player(struct audio *a)
{
	a->rx.auplay =
		static_cast<struct auplay_st *>(mem_deref(a->rx.auplay));
}

// The order matters: the source's thread walks the filter list and fills the buffer, so both can
// be freed only once it has ended.
void stop_tx(struct audio *a)
{
	stop_source(a);
	list_flush(&a->tx.filtl);
	a->tx.aubuf = static_cast<struct eaubuf *>(mem_deref(a->tx.aubuf));
}

void stop_rx(struct audio *a)
{
	stop_player(a);
	list_flush(&a->rx.filtl);
	a->rx.aubuf = static_cast<struct eaubuf *>(mem_deref(a->rx.aubuf));
}

/* Source, player, both filter lists and both buffers. */
void stop_devices(struct audio *a)
{
	stop_tx(a);
	stop_rx(a);
}

/*
 * One side changes its format: its device, filters and buffer go, so the
 * next start opens them in the new format. Filters are set up for both
 * sides together (an echo canceller pairs them), so when the other side
 * has filters it is rebuilt too; without filters it keeps running.
 */
void stop_for_format(struct audio *a, bool tx_side)
{
	// Decided before anything is stopped, because stop_tx empties one of the two lists tested
	// here.
	const bool paired =
		!list_isempty(&a->tx.filtl) || !list_isempty(&a->rx.filtl);

	if (tx_side || paired)
		stop_tx(a);
	if (!tx_side || paired)
		stop_rx(a);
}

// Common part of both alloc functions: an object with its settings and packet buffer, but no
// stream, codec or device yet. Returns NULL when memory runs out.
struct audio *audio_new(const struct config *cfg, uint32_t ptime,
			audio_event_h *eventh, audio_err_h *errh, void *arg)
{
	auto *a = static_cast<struct audio *>(
		mem_zalloc(sizeof(struct audio), audio_destructor));
	if (!a)
		return nullptr;
	// Constructs the mutex and the atomic flag in the raw memory and zeroes the other fields, so
	// from here on the destructor can run at any point.
	new (a) audio();

	a->cfg = cfg->audio;
	a->tx.mb = mbuf_alloc(AUDIO_PRESZ + AUDIO_PAYLOAD_MAX);
	if (!a->tx.mb) {
		mem_deref(a);
		return nullptr;
	}

	str_ncpy(a->tx.device, a->cfg.src_dev, sizeof(a->tx.device));
	str_ncpy(a->rx.device, a->cfg.play_dev, sizeof(a->rx.device));
	a->tx.ptime = ptime;
	a->rx.ptime = ptime;
	a->tx.ts = rand_u16();
	a->tx.marker = true;
	a->tx.pt = -1;
	a->tx.telev_pt = -1;
	// No received payload type equals -1, so the first audio packet goes through the decoder
	// switch unless audio_decoder_set has already stored a number.
	a->rx.pt = -1;
	a->rx.pt_tel = -1;
	a->eventh = eventh;
	a->errh = errh;
	a->arg = arg;

	return a;
}

// Each codec is attached to its format as data, which lets the receive path get from a payload
// number back to the codec. The telephone-event entry carries no data and so is never picked as a
// decoder.
int add_formats(struct audio *a, const struct list *aucodecl)
{
	struct sdp_media *m = stream_sdpmedia(a->strm);
	struct sdp_format *fmt = nullptr;
	int err = 0;

	for (struct le *le = aucodecl ? aucodecl->head : nullptr; le;
	     le = le->next) {
		auto *ac = static_cast<struct aucodec *>(le->data);

		if (!ac || !in_range(ac->srate, a->cfg.srate) ||
		    !in_range(ac->ch, a->cfg.channels))
			continue;

		/* No fmtp text: no parameters at all, not an empty "a=fmtp".
		 */
		err = sdp_format_add(nullptr, m, false, ac->pt, ac->name,
				     ac->srate, ac->ch, ac->fmtp_ench,
				     ac->fmtp_cmph, ac, false,
				     ac->fmtp ? "%s" : nullptr, ac->fmtp);
		if (err)
			return err;
	}

	// Checked after the codecs are added, since one of them may hold 101; a NULL id lets the
	// library assign a dynamic number.
	const char *id =
		sdp_media_lformat(m, AUDIO_TELEV_PT) ? nullptr : "101";
	err = sdp_format_add(&fmt, m, false, id, telev_rtpfmt, 8000, 1,
			     nullptr, nullptr, nullptr, false, "0-15");
	if (err)
		return err;

	// Read back from the format rather than assumed to be 101, so the receive path recognises
	// events under an assigned number too.
	a->rx.pt_tel = fmt->pt;
	return 0;
}

/*
 * Filter states for the current formats: for each registered filter, in
 * registration order, the encoder side and then the decoder side, sharing
 * one context slot. The slot belongs to the filter: its states keep what
 * they put there.
 */
void setup_filters(struct audio *a)
{
	// Both codecs must be known, as the two sides of a filter are created together; until then
	// audio_start runs without filters.
	if (!a->tx.ac || !a->rx.ac)
		return;
	// A filled list means the filters are already set up; a repeated audio_start must not append
	// them twice.
	if (!list_isempty(&a->tx.filtl) || !list_isempty(&a->rx.filtl))
		return;

	struct aufilt_prm prm_tx, prm_rx;

	prm_tx.srate = audio_codec_srate(a->tx.ac);
	prm_tx.ch = a->tx.ac->ch;
	// Samples over all channels: 8000 Hz mono at 20 ms gives 160, G.722 at 16000 Hz gives 320.
	prm_tx.frame_size =
		audio_frame_size(prm_tx.srate, prm_tx.ch, a->tx.ptime);
	prm_rx.srate = audio_codec_srate(a->rx.ac);
	prm_rx.ch = a->rx.ac->ch;
	prm_rx.frame_size =
		audio_frame_size(prm_rx.srate, prm_rx.ch, a->rx.ptime);

	for (struct le *le = list_head(aufilt_list()); le; le = le->next) {
		auto *af = static_cast<struct aufilt *>(le->data);
		void *ctx = nullptr;

		if (af->encupdh) {
			struct aufilt_enc_st *st = nullptr;

			// An error, or success without a state, skips the filter's decoder side as well. A
			// failure on the decoder side further down leaves the encoder side in the list.
			if (af->encupdh(&st, &ctx, af, &prm_tx) || !st)
				continue;
			st->af = af;
			/* The source may already run (it starts with the
			 * encoder, the filters only once the decoder is set
			 * too): its thread walks this list for each packet. */
			std::lock_guard<std::mutex> g(a->tx.lock);
			list_append(&a->tx.filtl, &st->le, st);
		}

		if (af->decupdh) {
			struct aufilt_dec_st *st = nullptr;

			if (af->decupdh(&st, &ctx, af, &prm_rx) || !st)
				continue;
			st->af = af;
			// No lock is needed here: the receive list is walked on the engine thread only, unlike
			// the send list.
			list_append(&a->rx.filtl, &st->le, st);
		}
	}
}

// Does nothing, and returns 0, without a decoder, without a registered player module or with a
// player already running, so audio_start may call it repeatedly.
int start_player(struct audio *a)
{
	struct audio_rx *rx = &a->rx;
	int err;

	eng_info("start_player\n");

	if (!rx->ac)
		return 0;

	if (!rx->auplay && list_head(auplay_list())) {
		struct audev_prm prm;
		const char *mod =
			str_isset(rx->module) ? rx->module : a->cfg.play_mod;

		prm.fmt = AUFMT_S16LE;
		prm.srate = audio_codec_srate(rx->ac);
		prm.ch = rx->ac->ch;
		prm.frame_size =
			audio_frame_size(prm.srate, prm.ch, rx->ptime);

		if (!rx->aubuf) {
			// Two bytes per sample: 160 samples make a 320-byte packet, and the buffer is
			// allocated with 320 and 2560 bytes, one packet and eight. It exists before the player
			// opens, because the player's thread may ask for data at once. If opening fails, the
			// buffer stays for the next attempt.
			const size_t frame = prm.frame_size * 2;

			err = eaubuf_alloc(&rx->aubuf, frame, frame * 8);
			if (err)
				return err;
		}

		eng_info("auplay_alloc\n");
		err = auplay_alloc(&rx->auplay, mod, &prm, rx->device,
				   audio_play_write_handler, a);
		eng_info("auplay_alloc status = %d\n", err);
		if (err) {
			eng_warning("start_player failed (%s.%s): %m\n",
				    a->cfg.play_mod, rx->device, err);
			return err;
		}
		// Kept so that audio_set_player can open another module in the same format.
		rx->play_prm = prm;
		str_ncpy(rx->play_name, auplay_name(auplay_find(mod)),
			 sizeof(rx->play_name));
	}

	eng_info("start_player: end\n");
	return 0;
}

// The counterpart of start_player, with the same conditions for doing nothing: no encoder, no
// registered source module or a source already running.
int start_source(struct audio *a)
{
	struct audio_tx *tx = &a->tx;
	int err;

	eng_info("start_source\n");

	if (!tx->ac)
		return 0;

	if (!tx->ausrc && list_head(ausrc_list())) {
		struct audev_prm prm;

		prm.fmt = AUFMT_S16LE;
		prm.srate = audio_codec_srate(tx->ac);
		prm.ch = tx->ac->ch;
		prm.frame_size =
			audio_frame_size(prm.srate, prm.ch, tx->ptime);

		{
			std::lock_guard<std::mutex> g(tx->lock);
			// Bytes the send path takes per packet, set before the source can deliver: 160 samples
			// give 320.
			tx->psize = 2 * prm.frame_size;
		}

		if (!tx->aubuf) {
			// For 320-byte packets the sizes are 640 and 9600 bytes. The buffer has to exist
			// before the source opens, since the read handler drops whatever arrives without one.
			const size_t frame = prm.frame_size * 2;

			err = eaubuf_alloc(&tx->aubuf, frame * 2, frame * 30);
			if (err)
				return err;
		}

		eng_info("ausrc_alloc\n");
		err = ausrc_alloc(&tx->ausrc, a->cfg.src_mod, &prm, tx->device,
				  audio_src_read_handler,
				  audio_src_error_handler, a);
		eng_info("ausrc_alloc status = %d\n", err);
		if (err) {
			eng_warning("start_source failed: %m\n", err);
			return err;
		}
		tx->src_prm = prm;
		str_ncpy(tx->src_name, ausrc_name(ausrc_find(a->cfg.src_mod)),
			 sizeof(tx->src_name));
	}

	eng_info("start_source: end\n");
	return 0;
}

// Passes on RTP clock rates, hence ac->srate and not audio_codec_srate. While only one direction
// has a codec, its rate serves for both.
void set_stream_srate(struct audio *a)
{
	const uint32_t tx = a->tx.ac ? a->tx.ac->srate : 0;
	const uint32_t rx = a->rx.ac ? a->rx.ac->srate : 0;

	stream_set_srate(a->strm, tx ? tx : rx, rx ? rx : tx);
}

}

uint32_t audio_codec_srate(const struct aucodec *ac)
{
	if (!ac)
		return 0;
	if (ac->name && 0 == str_casecmp(ac->name, "G722"))
		return 16000;
	return ac->srate;
}

uint32_t audio_frame_size(uint32_t srate, uint8_t ch, uint32_t ptime)
{
	// The product is formed in 64 bits, so a high rate does not wrap at 32 before the division.
	// 48000 Hz stereo at 120 ms gives 11520, cut to 5760; fractions are dropped, so 11025 Hz mono
	// at 20 ms gives 220.
	const uint64_t n = (uint64_t)srate * ch * ptime / 1000u;

	return n > AUDIO_SAMPC_MAX ? (uint32_t)AUDIO_SAMPC_MAX : (uint32_t)n;
}

int audio_remote_telev_pt(const struct audio *a)
{
	const struct sdp_format *fmt =
		sdp_media_rformat(stream_sdpmedia(a->strm), telev_rtpfmt);

	return fmt ? fmt->pt : -1;
}

int audio_alloc(struct audio **ap, const struct config *cfg,
		struct list *streaml, int af, const char *rtpkeep,
		struct sdp_session *sdp_sess, const struct mnat *mnat,
		struct mnat_sess *mnat_sess, uint32_t ptime,
		const struct list *aucodecl, audio_event_h *eventh,
		audio_err_h *errh, void *arg)
{
	struct audio *a;
	int err;

	if (!ap || !cfg || !sdp_sess)
		return EINVAL;

	a = audio_new(cfg, ptime, eventh, errh, arg);
	if (!a)
		return ENOMEM;

	err = stream_alloc(&a->strm, &cfg->avt, streaml, af, rtpkeep, sdp_sess,
			   "audio", 0, mnat, mnat_sess,
			   audio_stream_recv_handler, nullptr, a);
	if (err)
		goto out;

	stream_set_bw(a->strm, AUDIO_BANDWIDTH);

	err = sdp_media_set_lattr(stream_sdpmedia(a->strm), true, "ptime",
				  "%u", ptime);
	if (err)
		goto out;

	err = add_formats(a, aucodecl);
	if (err)
		goto out;

	err = telev_alloc(&a->telev, TELEV_PTIME);

out:
	// Releasing the object also undoes what was already created. The caller's pointer is written
	// on success only.
	if (err)
		mem_deref(a);
	else
		*ap = a;

	return err;
}

int audio_alloc_tx(struct audio **ap, const struct config *cfg,
		   const char *src_mod, const char *src_dev,
		   struct sdp_media *sdpm, uint32_t ptime,
		   audio_event_h *eventh, audio_err_h *errh, void *arg)
{
	struct audio *a;
	int af;
	int err;

	if (!ap || !cfg || !sdpm)
		return EINVAL;

	a = audio_new(cfg, ptime, eventh, errh, arg);
	if (!a)
		return ENOMEM;

	// Changes the stream's own copy of the configuration, so other streams keep the configured
	// source.
	if (src_mod)
		str_ncpy(a->cfg.src_mod, src_mod, sizeof(a->cfg.src_mod));
	if (src_dev)
		str_ncpy(a->tx.device, src_dev, sizeof(a->tx.device));

	// The socket family follows the remote address; anything other than IPv6, an unset address
	// included, becomes IPv4.
	af = sa_af(sdp_media_raddr(sdpm));
	err = stream_alloc_tx(&a->strm, &cfg->avt, sdpm,
			      af == AF_INET6 ? AF_INET6 : AF_INET, "audio", 0,
			      audio_stream_recv_handler, a);
	if (err)
		goto out;

	stream_set_bw(a->strm, AUDIO_BANDWIDTH);

	err = sdp_media_set_lattr(stream_sdpmedia(a->strm), true, "ptime",
				  "%u", ptime);

out:
	if (err)
		mem_deref(a);
	else
		*ap = a;

	return err;
}

int audio_start(struct audio *a)
{
	int err, err_play, err_src;

	if (!a)
		return EINVAL;

	// Comes before the devices, because the source's thread sends as soon as it has a full packet.
	err = stream_start(a->strm);
	if (err) {
		eng_warning("stream_start failed: %m\n", err);
		return err;
	}

	if (list_head(aufilt_list()))
		setup_filters(a);

	eng_info("starting player...\n");
	err_play = start_player(a);
	if (err_play)
		eng_warning("start_player failed: %m\n", err_play);

	eng_info("starting source...\n");
	err_src = start_source(a);

	// Both devices are tried even if the player fails, so a missing speaker does not silence the
	// microphone. The player's error is the one returned when both fail.
	err = err_play ? err_play : err_src;

	if (!err && a->tx.ac && a->rx.ac && !a->pipeline_printed) {
		audio_print_tx_pipeline(a);
		audio_print_rx_pipeline(a);
		a->pipeline_printed = true;
	}

	return err;
}

void audio_stop(struct audio *a)
{
	if (!a)
		return;

	stop_devices(a);
}

// With an unchanged codec only the encoder parameters, payload types and stream rates are renewed;
// a running source is left alone.
int audio_encoder_set(struct audio *a, const struct aucodec *ac, int pt_tx,
		      const char *params)
{
	struct audio_tx *tx;
	int err = 0;

	if (!a || !ac)
		return EINVAL;

	tx = &a->tx;

	if (ac != tx->ac) {
		eng_info("Set audio encoder: %s %uHz %dch\n", ac->name,
			 audio_codec_srate(ac), (int)ac->ch);

		/* The source is stopped before anything its thread reads
		 * changes. */
		if (!tx->ac || !same_format(tx->ac, ac))
			stop_for_format(a, true);

		// In the same format, as from PCMU to PCMA, the source keeps running, so codec, G.722 flag
		// and old state change under one lock: no packet meets the new codec with the old codec's
		// state.
		std::lock_guard<std::mutex> g(tx->lock);
		tx->is_g722 = 0 == str_casecmp(ac->name, "G722");
		tx->enc =
			static_cast<struct auenc_state *>(mem_deref(tx->enc));
		tx->ac = ac;
	}

	if (ac->encupdh) {
		struct auenc_param prm;

		prm.ptime = tx->ptime;

		std::lock_guard<std::mutex> g(tx->lock);
		err = ac->encupdh(&tx->enc, ac, &prm, params);
	}
	if (err) {
		eng_warning("alloc encoder: %m\n", err);
		return err;
	}

	set_stream_srate(a);
	stream_update_encoder(a->strm, pt_tx);

	{
		std::lock_guard<std::mutex> g(tx->lock);
		tx->pt = pt_tx;
		tx->telev_pt = audio_remote_telev_pt(a);
	}

	// The source is missing at first use and after a format change; only then are the devices
	// started.
	if (!tx->ausrc)
		err = audio_start(a);

	return err;
}

int audio_decoder_set(struct audio *a, const struct aucodec *ac, int pt_rx,
		      const char *params)
{
	struct audio_rx *rx;
	const struct aucodec *prev;
	int err = 0;

	if (!a || !ac)
		return EINVAL;

	rx = &a->rx;
	// Remembered before rx->ac is overwritten, since the format comparison at the end needs the
	// old codec.
	prev = rx->ac;

	if (ac == rx->ac) {
		eng_info("Set audio decoder: %s %uHz %dch (not changed)\n",
			 ac->name, audio_codec_srate(ac), (int)ac->ch);
	}
	else {
		eng_info("Set audio decoder: %s %uHz %dch\n", ac->name,
			 audio_codec_srate(ac), (int)ac->ch);
		rx->ac = ac;
		rx->dec =
			static_cast<struct audec_state *>(mem_deref(rx->dec));
	}
	/* Also for the same codec under a new number, or every packet of
	 * that number would look like a switch again. */
	rx->pt = pt_rx;

	if (ac->decupdh) {
		eng_info("ac: decupdh\n");
		err = ac->decupdh(&rx->dec, ac, params);
		eng_info("ac: decupdh done\n");
		if (err) {
			eng_warning("alloc decoder: %m\n", err);
			return err;
		}
	}
	else {
		eng_info("ac: no decupdh\n");
	}

	set_stream_srate(a);

	// The first decoder also counts as a new format. The player's thread reads only the buffer, so
	// within one format the decoder can be replaced under a running player.
	if (!prev || !same_format(prev, ac)) {
		stop_for_format(a, false);
		eng_info("audio_decoder_set: audio_start\n");
		err = audio_start(a);
	}

	eng_info("audio_decoder_set: status = %d\n", err);
	return err;
}

int audio_sdp_attr_decode(struct audio *a)
{
	struct audio_tx *tx;
	struct pl pl;

	if (!a)
		return EINVAL;

	tx = &a->tx;

	{
		std::lock_guard<std::mutex> g(tx->lock);
		// A new session description can renumber or drop the peer's event type, so it is read
		// again each time.
		tx->telev_pt = audio_remote_telev_pt(a);
	}

	const char *v = sdp_media_rattr(stream_sdpmedia(a->strm), "ptime");
	if (!v)
		return 0;

	/* Outside 10-120 ms it is no packet time a peer really sends (a
	 * number that would wrap, 0, hours): keep ours. */
	uint32_t ptime;
	pl_set_str(&pl, v);
	if (pl_num_u32(&pl, peer_ptime_max, &ptime) || ptime < peer_ptime_min)
		return 0;

	if (ptime == tx->ptime)
		return 0;

	eng_info("peer changed ptime_tx %u -> %u\n", tx->ptime, ptime);

	std::lock_guard<std::mutex> g(tx->lock);
	tx->ptime = ptime;
	if (tx->ac) {
		// The running source keeps its own frame size and the buffer evens it out: from 20 to 40
		// ms at 8000 Hz mono, psize goes from 320 to 640, so reads of 320 bytes complete a packet
		// every second time. Without an encoder, start_source computes the size later.
		tx->psize = 2 * audio_frame_size(audio_codec_srate(tx->ac),
						 tx->ac->ch, ptime);
	}

	return 0;
}

void audio_mute(struct audio *a, bool muted)
{
	if (a)
		a->tx.muted = muted;
}

int audio_set_source(struct audio *a, const char *mod, const char *device)
{
	struct audio_tx *tx;
	int err;

	if (!a)
		return EINVAL;

	tx = &a->tx;
	// The old source ends before the new one opens, so two threads never feed the same buffer. It
	// is therefore gone even when the new one fails to open. Buffer and filters stay.
	stop_source(a);

	err = ausrc_alloc(&tx->ausrc, mod, &tx->src_prm, device,
			  audio_src_read_handler, audio_src_error_handler, a);
	if (err) {
		eng_warning("audio: set_source failed (%s.%s): %m\n", mod,
			    device, err);
		return err;
	}

	str_ncpy(tx->src_name, ausrc_name(ausrc_find(mod)),
		 sizeof(tx->src_name));
	audio_print_tx_pipeline(a);
	return 0;
}

int audio_set_player(struct audio *a, const char *mod, const char *device)
{
	struct audio_rx *rx;
	int err;

	if (!a)
		return EINVAL;

	rx = &a->rx;
	// Stopped first so that two players never drain one buffer; as with the source, a failed open
	// does not bring the old one back.
	stop_player(a);

	err = auplay_alloc(&rx->auplay, mod, &rx->play_prm, device,
			   audio_play_write_handler, a);
	if (err) {
		eng_warning("audio: set_player failed (%s.%s): %m\n", mod,
			    device, err);
		return err;
	}

	str_ncpy(rx->play_name, auplay_name(auplay_find(mod)),
		 sizeof(rx->play_name));
	audio_print_rx_pipeline(a);
	return 0;
}

void audio_set_player_dev(struct audio *a, const char *mod, const char *device)
{
	if (!a)
		return;

	// Only stores the names; a running player is not touched. NULL is stored as an empty string.
	str_ncpy(a->rx.module, mod ? mod : "", sizeof(a->rx.module));
	str_ncpy(a->rx.device, device ? device : "", sizeof(a->rx.device));
}

const char *audio_codec_name(const struct audio *a)
{
	if (!a || !a->rx.ac || !a->rx.ac->name)
		return "";

	return a->rx.ac->name;
}

// Lends the pointer without adding a reference: the stream lives only as long as the audio object,
// unless the caller takes its own.
struct stream *audio_strm(const struct audio *a)
{
	return a ? a->strm : nullptr;
}

int audio_print_tx_pipeline(const struct audio *a)
{
	struct mbuf *mb = mbuf_alloc(256);
	int err;

	if (!mb)
		return ENOMEM;

	err = mbuf_printf(mb, "audio tx pipeline:  %10s",
			  str_isset(a->tx.src_name) ? a->tx.src_name : "src");
	for (struct le *le = list_head(&a->tx.filtl); le; le = le->next) {
		auto *st = static_cast<struct aufilt_enc_st *>(le->data);

		// A filter without a packet handler is left out, as packets pass it by.
		if (st->af->ench)
			err |= mbuf_printf(mb, " ---> %s", st->af->name);
	}
	err |= mbuf_printf(mb, " ---> %s\n",
			   a->tx.ac ? a->tx.ac->name : "encoder");
	if (!err)
		eng_info("%b", mb->buf, mb->end);

	mem_deref(mb);
	return err;
}

int audio_print_rx_pipeline(const struct audio *a)
{
	struct mbuf *mb = mbuf_alloc(256);
	int err;

	if (!mb)
		return ENOMEM;

	err = mbuf_printf(mb, "audio rx pipeline:  %10s",
			  str_isset(a->rx.play_name) ? a->rx.play_name
						     : "play");
	// Listed in set-up order, with the decoder at the right: read from right to left, the line
	// shows the order in which a received packet passes the filters.
	for (struct le *le = list_head(&a->rx.filtl); le; le = le->next) {
		auto *st = static_cast<struct aufilt_dec_st *>(le->data);

		if (st->af->dech)
			err |= mbuf_printf(mb, " <--- %s", st->af->name);
	}
	err |= mbuf_printf(mb, " <--- %s\n",
			   a->rx.ac ? a->rx.ac->name : "decoder");
	if (!err)
		eng_info("%b", mb->buf, mb->end);

	mem_deref(mb);
	return err;
}
