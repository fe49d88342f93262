#include "engine/ua/paging.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <re.h>
}

#include "engine/main_loop.h"
#include "engine/print.h"
#include "engine/ua/aucodec.h"
#include "engine/ua/audio.h"
#include "engine/ua/conf.h"
#include "engine/ua/pl_num.h"
#include "engine/ua/sdp_util.h"

struct paging_tx {
	struct sa target;
	char codec[PAGING_CODEC_MAX + 1];
	uint32_t srate;
	uint8_t ch;
	const struct aucodec *ac;
	struct sdp_peer_media *pm;
	struct audio *audio;
	struct mqueue *mq; /* stop asked for by a source report */
	bool ended;
};

namespace {

enum { MQ_STOP = 1 };

paging_tx_end_h *end_handler;
std::atomic<bool> stop_requested{false};

void stop(struct paging_tx *tx)
{
	if (tx->ended)
		return;

	tx->ended = true;
	audio_stop(tx->audio);

	/* The handler may release tx: nothing touches it afterwards. */
	if (end_handler)
		end_handler(0);
}

void destructor(void *arg)
{
	auto *tx = static_cast<struct paging_tx *>(arg);

	eng_info("Terminating paging TX...\n");
	/* A transmission released before it ended (its start failed) ends
	 * quietly: the end handler is for the stop alone, and it would be
	 * told of an object that is already going away. */
	if (!tx->ended) {
		tx->ended = true;
		audio_stop(tx->audio);
	}
	/* The audio first: it ends the source's thread, which may still be
	 * posting to the queue. */
	mem_deref(tx->audio);
	mem_deref(tx->mq);
	mem_deref(tx->pm);
	eng_info("Paging TX terminated\n");
}

void mq_handler(int id, void *, void *arg)
{
	auto *tx = static_cast<struct paging_tx *>(arg);

	if (id == MQ_STOP)
		stop(tx);
}

void audio_event_handler(int key, bool end, void *)
{
	eng_info("received event: '%c' (end=%d)\n", key, end);
}

/*
 * A source's error or the end of its file. It may run on the source's
 * thread and from inside the audio stream's own report, so the stop (and
 * with it the release of that stream by the end handler) is queued to the
 * engine thread and happens once this report has returned.
 */
void audio_error_handler(int err, const char *str, void *arg)
{
	auto *tx = static_cast<struct paging_tx *>(arg);

	if (err)
		eng_warning("Audio error: %m (%s)\n", err, str ? str : "");

	if (mqueue_push(tx->mq, MQ_STOP, nullptr))
		eng_warning("paging: could not queue the stop\n");
}

/* "name/rate[/channels]" or just a name. */
void read_codec_text(struct paging_tx *tx, const char *codec)
{
	struct pl name, rate, ch;

	str_ncpy(tx->codec, codec, sizeof(tx->codec));

	if (re_regex(tx->codec, strlen(tx->codec), "[^/]+/[0-9]+[/]*[0-9]*",
		     &name, &rate, nullptr, &ch))
		return;

	/* The name is everything before the first '/'. */
	const char *slash = strchr(tx->codec, '/');
	uint32_t srate, chn = tx->ch;
	if (!slash || pl_num_u32(&rate, UINT32_MAX, &srate) || srate == 0)
		return;
	if (pl_isset(&ch) && pl_num_u32(&ch, UINT8_MAX, &chn))
		return;

	tx->srate = srate;
	tx->ch = (uint8_t)chn;
	tx->codec[slash - tx->codec] = '\0';
}

} // namespace

int paging_tx_alloc(struct paging_tx **txp, const struct config *cfg,
		    const struct sa *target, const char *src_mod,
		    const char *src_dev, const char *codec, uint32_t ptime)
{
	struct paging_tx *tx;
	int err;

	if (!txp || !cfg || !target || !codec)
		return EINVAL;

	tx = static_cast<struct paging_tx *>(
		mem_zalloc(sizeof(*tx), destructor));
	if (!tx)
		return ENOMEM;

	/* Until the audio exists a release must not report an end. */
	tx->ended = true;
	sa_cpy(&tx->target, target);
	tx->srate = 8000;
	tx->ch = 1;
	read_codec_text(tx, codec);

	err = mqueue_alloc(&tx->mq, mq_handler, tx);
	if (err)
		goto out;

	err = sdp_peer_media_alloc(&tx->pm, "audio", &tx->target);
	if (err)
		goto out;

	err = audio_alloc_tx(&tx->audio, cfg, src_mod, src_dev,
			     sdp_peer_media_line(tx->pm), ptime,
			     audio_event_handler, audio_error_handler, tx);
	if (err)
		goto out;

	tx->ended = false;
	eng_info("PAGING_TX allocated, src_mod %s, src_dev %s\n",
		 src_mod ? src_mod : "null", src_dev ? src_dev : "null");

out:
	if (err)
		mem_deref(tx);
	else
		*txp = tx;

	return err;
}

int paging_tx_start(struct paging_tx *tx)
{
	int err;

	if (!tx)
		return EINVAL;

	tx->ac = aucodec_find(tx->codec, tx->srate, tx->ch);
	if (!tx->ac) {
		eng_warning("Could not find codec %s/%d\n", tx->codec,
			    (int)tx->srate);
		return EINVAL;
	}

	if (!tx->ac->pt || !str_isset(tx->ac->pt)) {
		eng_warning("Could not use dynamic PT codec for paging!\n");
		return EINVAL;
	}

	err = audio_encoder_set(tx->audio, tx->ac, atoi(tx->ac->pt), nullptr);
	if (!err)
		err = audio_start(tx->audio);
	if (err)
		eng_warning("audio stream: %m\n", err);

	return err;
}

int paging_tx_hangup(struct paging_tx *tx)
{
	if (!tx)
		return EINVAL;

	stop(tx);
	return 0;
}

int paging_tx_set_handler(paging_tx_end_h *endh)
{
	end_handler = endh;
	return 0;
}

struct audio *paging_tx_audio(const struct paging_tx *tx)
{
	return tx ? tx->audio : nullptr;
}

const char *paging_tx_codec_name(const struct paging_tx *tx)
{
	return tx ? tx->codec : nullptr;
}

uint32_t paging_tx_srate(const struct paging_tx *tx)
{
	return tx ? tx->srate : 0;
}

uint8_t paging_tx_channels(const struct paging_tx *tx)
{
	return tx ? tx->ch : 0;
}

void paging_tx_request_stop(void)
{
	stop_requested.store(true, std::memory_order_release);
	eng_main_wake(); /* the loop sleeps between timers: it must look now */
}

bool paging_tx_handle_requests(struct paging_tx *tx)
{
	if (!stop_requested.exchange(false, std::memory_order_acq_rel))
		return false;

	if (tx)
		(void)paging_tx_hangup(tx);
	return true;
}
