/*
 * Decodes a WAV file into one memory buffer: the format is checked once after opening, then the
 * file is read in pieces that are each converted and appended. The caller's outputs are written
 * only after the last piece, so a failure leaves them as they were.
 */
#include "engine/ua/play_wav.h"

#include <cerrno>

extern "C" {
#include <re.h>
#include <rem.h>
}

namespace {

/* librem's reader hands out at most this many bytes at a time. */
constexpr size_t READ_PIECE = 4096;

int append_piece(struct mbuf *mb, enum aufmt fmt, const uint8_t *p, size_t sz)
{
	int err = 0;

	switch (fmt) {

	case AUFMT_S16LE:
		err = mbuf_write_mem(mb, p, sz);
		break;

	case AUFMT_PCMA:
		// Each byte expands to one 16-bit sample, so a full piece of 4096 bytes adds 8192.
		for (size_t i = 0; i < sz && !err; i++)
			err = mbuf_write_u16(mb,
					     (uint16_t)g711_alaw2pcm(p[i]));
		break;

	case AUFMT_PCMU:
		for (size_t i = 0; i < sz && !err; i++)
			err = mbuf_write_u16(mb,
					     (uint16_t)g711_ulaw2pcm(p[i]));
		break;

	default:
		err = ENOTSUP;
		break;
	}

	return err;
}

} // namespace

int play_wav_read(struct mbuf **mbp, uint32_t *srate, uint8_t *ch,
		  const char *path)
{
	struct aufile *af = NULL;
	struct aufile_prm prm = {0, 0, AUFMT_S16LE};
	struct mbuf *mb = NULL;
	uint8_t piece[READ_PIECE];
	int err;

	if (!mbp || !srate || !ch || !path)
		return EINVAL;

	err = aufile_open(&af, &prm, path, AUFILE_READ);
	if (err)
		goto out;

	if (prm.fmt != AUFMT_S16LE && prm.fmt != AUFMT_PCMA &&
	    prm.fmt != AUFMT_PCMU) {
		err = ENOTSUP;
		goto out;
	}
	if (prm.srate == 0 || prm.channels == 0) {
		err = EINVAL;
		goto out;
	}

	mb = mbuf_alloc(READ_PIECE);
	if (!mb) {
		err = ENOMEM;
		goto out;
	}

	for (;;) {
		size_t sz = sizeof(piece);

		err = aufile_read(af, piece, &sz);
		// No error and zero bytes marks the end of the file.
		if (err || sz == 0)
			break;
		err = append_piece(mb, prm.fmt, piece, sz);
		if (err)
			break;
	}
	if (err)
		goto out;

	mb->pos = 0;
	*srate = prm.srate;
	*ch = prm.channels;
	*mbp = mb;
	// The caller owns the buffer now; the shared exit must not release it.
	mb = NULL;

out:
	mem_deref(mb);
	mem_deref(af);
	return err;
}
