#include "engine/modules/recorder.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "engine/modules/filter_pair.h"
#include "engine/print.h"
#include "engine/ua/aufilt.h"
#include "engine/ua/eaubuf.h"

extern "C" {
#include <re.h>
}

namespace {

constexpr auto PASS_INTERVAL = std::chrono::milliseconds(50);
constexpr size_t BLOCK_BYTES = 8000;  /* most taken from a side per pass */
constexpr size_t BUFFER_FRAMES = 250; /* a side's buffer holds this much */

/* The start request, shared by the engine thread and every stream's
 * worker. Exists while the module is loaded. */
struct start_request {
	std::mutex lock;
	bool requested = false;
	unsigned channels = 1;
	uint8_t side = 0;
	char file[RECORDER_FILE_MAX + 1] = {};
};

start_request *request = nullptr;
std::atomic<bool> paused{false};
std::atomic<recorder_state_h *> state_handler{nullptr};

}

/* One stream's recording, reached by both sides through the filter
 * context. */
struct recorder {
	std::atomic<bool> run{false};
	bool last_paused = false;
	FILE *file = nullptr;
	std::thread *worker = nullptr;
	uint32_t frame_size = 0; /* samples per packet */
	uint32_t srate = 0;
	unsigned channels = 1; /* of the file being written */
	uint8_t side = 0;
	bool write_failed = false;
	struct eaubuf *tx = nullptr; /* sent audio */
	struct eaubuf *rx = nullptr; /* received audio */
	int16_t sent[BLOCK_BYTES / 2] = {};
	int16_t received[BLOCK_BYTES / 2] = {};
	int16_t out[BLOCK_BYTES] = {}; /* a stereo block is twice a side */
};

namespace {

void report(struct recorder *rec, uint8_t state)
{
	recorder_state_h *h = state_handler.load();

	if (h)
		h(rec, state);
}

void clear_request(void)
{
	if (!request)
		return;

	std::lock_guard<std::mutex> guard(request->lock);
	request->requested = false;
}

void put_le16(uint8_t *p, uint16_t v)
{
	p[0] = (uint8_t)v;
	p[1] = (uint8_t)(v >> 8);
}

void put_le32(uint8_t *p, uint32_t v)
{
	for (int i = 0; i < 4; i++)
		p[i] = (uint8_t)(v >> (8 * i));
}

bool write_header(FILE *f, unsigned channels, uint32_t srate)
{
	uint8_t h[RECORDER_HEADER_SIZE] = {};

	memcpy(h, "RIFF", 4);
	memcpy(h + 8, "WAVEfmt ", 8);
	put_le32(h + 16, 16);
	put_le16(h + 20, 1);
	put_le16(h + 22, (uint16_t)channels);
	put_le32(h + 24, srate);
	put_le32(h + 28, srate * channels * 2);
	put_le16(h + 32, (uint16_t)(channels * 2));
	put_le16(h + 34, 16);
	memcpy(h + 36, "data", 4);

	return fwrite(h, sizeof(h), 1, f) == 1 && fflush(f) == 0;
}

/* The sizes are known only now; a reader takes them from the header. */
void close_file(FILE *f)
{
	uint8_t v[4];
	long len;

	if (fseek(f, 0, SEEK_END) == 0 && (len = ftell(f)) >= 0) {
		put_le32(v, (uint32_t)(len - RECORDER_HEADER_SIZE));
		if (fseek(f, 40, SEEK_SET) == 0)
			(void)fwrite(v, 4, 1, f);
		put_le32(v, (uint32_t)(len - 8));
		if (fseek(f, 4, SEEK_SET) == 0)
			(void)fwrite(v, 4, 1, f);
	}

	if (fclose(f) != 0)
		eng_warning("recorder: failed to close file\n");
}

/* Takes the pending start request, if any, and opens its file. false
 * when the file cannot be created: nothing is recorded on this stream. */
bool open_requested(struct recorder *rec)
{
	if (!request)
		return true;

	{
		std::lock_guard<std::mutex> guard(request->lock);

		if (!request->requested)
			return true;

		FILE *f = fopen(request->file, "wb");
		if (f && write_header(f, request->channels, rec->srate)) {
			rec->file = f;
			rec->channels = request->channels;
			rec->side = request->side;
		}
		else {
			if (f)
				fclose(f);
			eng_warning("recorder: failed to create file\n");
			return false;
		}
	}

	report(rec, RECORDER_RECORDING);
	return true;
}

void write_block(struct recorder *rec, size_t n)
{
	const size_t sampc = n / 2;
	const void *data = nullptr;
	size_t bytes = 0;

	if (rec->channels == 1) {
		if (rec->side == RECORDER_SIDE_SENT) {
			data = rec->sent;
		}
		else if (rec->side == RECORDER_SIDE_RECEIVED) {
			data = rec->received;
		}
		else {
			for (size_t i = 0; i < sampc; i++)
				rec->out[i] = recorder_mix(rec->sent[i],
							   rec->received[i]);
			data = rec->out;
		}
		bytes = n;
	}
	else if (rec->channels == 2) {
		for (size_t i = 0; i < sampc; i++) {
			rec->out[2 * i] = rec->sent[i];
			rec->out[2 * i + 1] = rec->received[i];
		}
		data = rec->out;
		bytes = 2 * n;
	}

	if (!bytes)
		return;

	/* Flushed every pass, so what was said is on disk even when the
	 * program ends without closing the file. */
	if (fwrite(data, 1, bytes, rec->file) != bytes ||
	    fflush(rec->file) != 0) {
		if (!rec->write_failed)
			eng_warning("recorder: failed to write file\n");
		rec->write_failed = true;
	}
}

/* A side gives the part of the block it holds (held: its size when the
 * pass began; only the worker takes from it, so it holds that much still)
 * and silence for the rest. */
void take_block(struct eaubuf *ab, int16_t *block, size_t n, size_t held)
{
	const size_t have = std::min(n, held);
	auto *bytes = reinterpret_cast<uint8_t *>(block);

	if (have && !eaubuf_read_complete(ab, bytes, have)) {
		memset(bytes, 0, n);
		return;
	}

	memset(bytes + have, 0, n - have);
}

void drain_pass(struct recorder *rec)
{
	const size_t t = eaubuf_cur_size(rec->tx);
	const size_t r = eaubuf_cur_size(rec->rx);
	size_t d = t > r ? t - r : r - t;

	/* A side ahead by a frame or more catches up by half the lead per
	 * pass; the other side gives what it has and silence for that part.
	 * (Were its audio held back for silence instead, the lead would turn
	 * to the other side and the next pass put silence into that one.) */
	if (d < 2 * (size_t)rec->frame_size)
		d = 0;

	size_t n = std::min({t, r, BLOCK_BYTES}) + d / 2;
	n = std::min(n, BLOCK_BYTES);
	/* Whole samples only: half a sample would shift every later one. */
	n &= ~(size_t)1;

	if (n) {
		take_block(rec->tx, rec->sent, n, t);
		take_block(rec->rx, rec->received, n, r);
	}

	const bool p = paused.load();
	if (p != rec->last_paused) {
		rec->last_paused = p;
		report(rec, p ? RECORDER_PAUSED : RECORDER_RECORDING);
	}

	if (!p && n)
		write_block(rec, n);
}

void worker_main(struct recorder *rec)
{
	while (rec->run.load()) {

		if (!rec->file) {
			if (!open_requested(rec))
				break;
		}
		else {
			drain_pass(rec);
		}

		std::this_thread::sleep_for(PASS_INTERVAL);
	}

	clear_request();
}

void recorder_destructor(void *arg)
{
	auto *rec = static_cast<struct recorder *>(arg);

	eng_info("Unloading recorder\n");

	rec->run.store(false);
	if (rec->worker) {
		rec->worker->join();
		delete rec->worker;
	}

	mem_deref(rec->tx);
	mem_deref(rec->rx);

	if (rec->file) {
		close_file(rec->file);
		rec->file = nullptr;
		report(rec, RECORDER_STOPPED);
	}

	clear_request();
	rec->~recorder();
}

int recorder_alloc(struct recorder **recp, const struct aufilt_prm *prm)
{
	void *mem = mem_zalloc(sizeof(struct recorder), recorder_destructor);
	int err;

	if (!mem)
		return ENOMEM;

	/* The destructor ends the object's life as well. */
	auto *rec = new (mem) recorder();

	rec->srate = prm->srate;
	rec->frame_size = prm->frame_size;

	err = eaubuf_alloc(&rec->tx, prm->frame_size,
			   BUFFER_FRAMES * prm->frame_size);
	err |= eaubuf_alloc(&rec->rx, prm->frame_size,
			    BUFFER_FRAMES * prm->frame_size);
	if (err) {
		err = ENOMEM;
		goto out;
	}

	rec->run.store(true);
	try {
		rec->worker = new std::thread(worker_main, rec);
	}
	catch (const std::exception &) {
		rec->worker = nullptr;
		eng_warning("recorder: failed to create worker thread\n");
		err = ENOMEM;
		goto out;
	}

	eng_info("Recorder loaded: enc=%uHz\n", prm->srate);

out:
	if (err)
		mem_deref(rec);
	else
		*recp = rec;
	return err;
}

int recorder_attach(struct recorder **recp, void **ctx,
		    const struct aufilt_prm *prm)
{
	/* Audio of a new stream: a request made before it belongs to no
	 * call. */
	clear_request();

	if (prm->ch != 1)
		return EINVAL;

	if (*ctx) {
		*recp = static_cast<struct recorder *>(mem_ref(*ctx));
		return 0;
	}

	int err = recorder_alloc(recp, prm);
	if (!err)
		*ctx = *recp;
	return err;
}

int encupd(struct aufilt_enc_st **stp, void **ctx, const struct aufilt *af,
	   struct aufilt_prm *prm)
{
	return filter_pair_update(stp, ctx, af, prm, recorder_attach);
}

int decupd(struct aufilt_dec_st **stp, void **ctx, const struct aufilt *af,
	   struct aufilt_prm *prm)
{
	return filter_pair_update(stp, ctx, af, prm, recorder_attach);
}

int encode(struct aufilt_enc_st *st, int16_t *sampv, size_t *sampc)
{
	if (st && sampc && *sampc && sampv)
		(void)eaubuf_write_samp(filter_pair_shared<struct recorder>(st)
						->tx,
					sampv, *sampc);
	return 0;
}

int decode(struct aufilt_dec_st *st, int16_t *sampv, size_t *sampc)
{
	if (st && sampc && *sampc && sampv)
		(void)eaubuf_write_samp(filter_pair_shared<struct recorder>(st)
						->rx,
					sampv, *sampc);
	return 0;
}

struct aufilt recorder_filter = {
	LE_INIT, "recorder", encupd, encode, decupd, decode,
};

int recorder_init(void)
{
	if (!request) {
		request = new (std::nothrow) start_request();
		if (!request)
			return ENOMEM;
	}

	aufilt_register(&recorder_filter);
	return 0;
}

int recorder_close(void)
{
	aufilt_unregister(&recorder_filter);
	delete request;
	request = nullptr;
	return 0;
}

}

void recorder_set_state_handler(recorder_state_h *h)
{
	state_handler.store(h);
}

int recorder_start(const char *file, unsigned channels, uint8_t side)
{
	if (!request)
		return -1;

	{
		std::lock_guard<std::mutex> guard(request->lock);

		if (!request->requested) {
			request->channels = channels;
			request->side = side;
			str_ncpy(request->file, file ? file : "",
				 sizeof(request->file));
			request->requested = true;
		}
	}

	paused.store(false);
	return 0;
}

void recorder_pause(void)
{
	paused.store(true);
}

int16_t recorder_mix(int16_t sent, int16_t received)
{
	const int32_t sum = (int32_t)sent + (int32_t)received;

	return (int16_t)std::clamp<int32_t>(sum, INT16_MIN, INT16_MAX);
}

size_t recorder_pending(const struct aufilt_enc_st *st)
{
	if (!st)
		return 0;

	const struct recorder *rec = filter_pair_shared<struct recorder>(st);

	return eaubuf_cur_size(rec->tx) + eaubuf_cur_size(rec->rx);
}

const struct vorn_mod_export exports_recorder = {
	VORN_MODULE_ABI_VERSION, "recorder",	 "filter",
	recorder_init,		 recorder_close,
};
