#include "engine/modules/aufile_core.h"

#include <cerrno>
#include <cstring>

#include <speex/speex_resampler.h>

#include "engine/modules/aufile_wav.h"
#include "engine/modules/pacer.h"
#include "engine/print.h"
#include "engine/ua/eaubuf.h"

namespace {

constexpr int resampler_quality = 1;
constexpr uint64_t eof_check_ms = 100;
constexpr size_t read_chunk = 131072;

/* Reads the whole file into one buffer object, so that no file access
 * happens while frames are paced. */
int load_samples(struct aufile_wav *w, struct mbuf **mbp)
{
	struct mbuf *mb = mbuf_alloc(read_chunk);
	int err = 0;

	if (!mb)
		return ENOMEM;

	for (;;) {
		size_t n = read_chunk;

		err = mbuf_resize(mb, mb->end + read_chunk);
		if (err)
			break;
		err = aufile_wav_read(w, mb->buf + mb->end, &n);
		if (err)
			break;
		if (n == 0) {
			eng_printf("aufile: end of file\n");
			break;
		}
		mb->end += n;
	}

	if (err)
		mem_deref(mb);
	else
		*mbp = mb;
	return err;
}

void eof_check(void *arg)
{
	auto *c = static_cast<struct aufile_core *>(arg);

	if (eaubuf_cur_size(c->aubuf) < c->file_sampc * 2) {
		eng_printf("aufile: end of file, calling errh\n");
		if (c->errh)
			c->errh(0, "end of file", c->arg);
		return;
	}
	tmr_start(&c->eof_tmr, eof_check_ms, eof_check, c);
}

}

int aufile_core_load(struct aufile_core *c, const struct ausrc *as,
		     struct audev_prm *prm, const char *path, ausrc_read_h *rh,
		     ausrc_error_h *errh, void *arg)
{
	struct aufile_wav *w = nullptr;
	struct aufile_wav_info info = {0, 0, false};
	struct mbuf *mb = nullptr;
	int err;

	memset(c, 0, sizeof(*c));
	tmr_init(&c->eof_tmr);

	eng_printf("aufile: loading input file '%s'\n", path);

	c->as = static_cast<const struct ausrc *>(
		mem_ref(const_cast<struct ausrc *>(as)));
	c->rh = rh;
	c->errh = errh;
	c->arg = arg;
	prm->fmt = AUFMT_S16LE;

	err = aufile_wav_open(&w, &info, path);
	if (err) {
		eng_printf("aufile: failed to open file '%s' (%m)\n", path,
			   err);
		goto out;
	}

	eng_printf("aufile: %s: %u Hz, %d channels\n", path, info.srate,
		   (int)info.channels);

	if (info.channels != prm->ch) {
		eng_printf("aufile: input file (%s) must have channels = %d\n",
			   path, (int)prm->ch);
		err = ENODEV;
		goto out;
	}
	if (!info.s16le) {
		eng_printf("aufile: input file must have format S16LE\n");
		err = ENODEV;
		goto out;
	}

	c->ch = prm->ch;
	c->sampc = prm->frame_size;
	c->file_sampc =
		(size_t)((uint64_t)prm->frame_size * info.srate / prm->srate);
	/* Whole sample frames only: a file frame that ends inside one would
	 * swap the channels of every other frame. */
	c->file_sampc -= c->file_sampc % prm->ch;

	if (info.srate != prm->srate) {
		int rerr = 0;

		eng_printf("aufile: using speex resampler\n");
		c->rsmp = speex_resampler_init(prm->ch, info.srate, prm->srate,
					       resampler_quality, &rerr);
		if (!c->rsmp || rerr != RESAMPLER_ERR_SUCCESS) {
			err = ENOMEM;
			goto out;
		}
	}

	c->ptime =
		(uint32_t)((uint64_t)c->sampc * 1000u / prm->srate / prm->ch);
	c->frame_ns = pacer_frame_ns(prm);
	eng_printf("aufile: audio ptime=%u sampc=%zu aubuf=[%u:%u]\n",
		   c->ptime, c->sampc, (unsigned)(prm->ch * prm->srate * 2),
		   (unsigned)(prm->ch * prm->srate * 40));

	err = load_samples(w, &mb);
	if (err)
		goto out;

	/* The whole file is in memory, so the buffer has nothing left to wait
	 * for: it delivers from the first frame and drains to the end, also
	 * for a file shorter than the usual one-second fill. */
	err = eaubuf_alloc(&c->aubuf, c->file_sampc * 2, 0);
	if (err)
		goto out;
	err = eaubuf_append(c->aubuf, mb);
	if (err)
		goto out;

	eng_printf("aufile: loaded %zu bytes\n", eaubuf_cur_size(c->aubuf));

out:
	mem_deref(mb);
	mem_deref(w);
	return err;
}

void aufile_core_eof_start(struct aufile_core *c)
{
	tmr_start(&c->eof_tmr, eof_check_ms, eof_check, c);
}

void aufile_core_frame(struct aufile_core *c, int16_t *file_buf,
		       int16_t *stream_buf)
{
	if (c->rsmp) {
		/* speexdsp counts interleaved lengths per channel */
		spx_uint32_t in_len = (spx_uint32_t)(c->file_sampc / c->ch);
		spx_uint32_t out_len = (spx_uint32_t)(c->sampc / c->ch);

		const spx_uint32_t want = out_len;
		spx_uint32_t done;

		eaubuf_read_samp(c->aubuf, file_buf, c->file_sampc);
		speex_resampler_process_interleaved_int(c->rsmp, file_buf,
							&in_len, stream_buf,
							&out_len);
		done = out_len;

		/* When the rates have no whole ratio per frame (11025 Hz at
		 * 20 ms is 220.5 samples), the file frame falls short of a
		 * stream frame now and then: take the rest from the file,
		 * one sample frame at a time, instead of leaving a gap. */
		for (int extra = 0; done < want && extra < 4; extra++) {
			spx_uint32_t in1 = 1;
			spx_uint32_t out1 = want - done;

			eaubuf_read_samp(c->aubuf, file_buf, c->ch);
			speex_resampler_process_interleaved_int(
				c->rsmp, file_buf, &in1,
				stream_buf + done * c->ch, &out1);
			done += out1;
		}
		if (done * c->ch < c->sampc)
			memset(stream_buf + done * c->ch, 0,
			       (c->sampc - done * c->ch) * 2);
	}
	else {
		eaubuf_read_samp(c->aubuf, stream_buf, c->sampc);
	}

	c->rh(reinterpret_cast<const uint8_t *>(stream_buf), c->sampc * 2,
	      c->arg);
}

void aufile_core_close(struct aufile_core *c)
{
	tmr_cancel(&c->eof_tmr);
	if (c->rsmp) {
		speex_resampler_destroy(c->rsmp);
		c->rsmp = nullptr;
	}
	c->aubuf = static_cast<struct eaubuf *>(mem_deref(c->aubuf));
	c->as = static_cast<const struct ausrc *>(
		mem_deref(const_cast<struct ausrc *>(c->as)));
}
