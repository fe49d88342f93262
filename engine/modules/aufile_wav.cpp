#include "engine/modules/aufile_wav.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

extern "C" {
#include <re.h>
#include <rem.h>
}

/* Opaque wrapper: the handle is librem's reader itself. */
struct aufile_wav;

namespace {

uint16_t get16(const uint8_t *p)
{
	return (uint16_t)(p[0] | (p[1] << 8));
}

uint32_t get32(const uint8_t *p)
{
	return (uint32_t)get16(p) | ((uint32_t)get16(p + 2) << 16);
}

/*
 * librem's reader refuses PCM of other than 16 bits and float samples
 * (ENOSYS) without saying what the file holds. Such a file is still a
 * WAV file of known rate and channels whose samples are just not S16LE,
 * and the user is told so; this reads no more than its fmt chunk.
 */
bool read_format(const char *path, struct aufile_wav_info *info)
{
	FILE *f = fopen(path, "rb");
	uint8_t h[16];
	bool found = false;

	if (!f)
		return false;

	if (fread(h, 12, 1, f) != 1 || memcmp(h, "RIFF", 4) ||
	    memcmp(h + 8, "WAVE", 4))
		goto out;

	for (;;) {
		if (fread(h, 8, 1, f) != 1)
			goto out;

		const uint32_t size = get32(h + 4);

		if (!memcmp(h, "fmt ", 4))
			break;
		/* Chunks are padded to an even length. */
		if (fseek(f, (long)size + (long)(size & 1), SEEK_CUR))
			goto out;
	}

	if (get32(h + 4) < 16 || fread(h, 16, 1, f) != 1)
		goto out;

	{
		const uint16_t tag = get16(h);
		const uint16_t channels = get16(h + 2);
		const uint32_t srate = get32(h + 4);
		const uint16_t bits = get16(h + 14);

		/* 16-bit PCM that the reader refused is a fault of another
		 * kind; its own error says more. */
		if (!channels || channels > 255 || !srate ||
		    (bits == 16 && (tag == 1 || tag == 0xfffe)))
			goto out;

		info->srate = srate;
		info->channels = (uint8_t)channels;
		info->s16le = false;
		found = true;
	}

out:
	fclose(f);
	return found;
}

}

int aufile_wav_open(struct aufile_wav **wp, struct aufile_wav_info *info,
		    const char *path)
{
	struct aufile_prm prm = {0, 0, AUFMT_S16LE};
	struct aufile *af = nullptr;
	int err;

	if (!wp || !info || !path)
		return EINVAL;

	err = aufile_open(&af, &prm, path, AUFILE_READ);
	if (err == ENOSYS && read_format(path, info)) {
		*wp = nullptr;
		return 0;
	}
	if (err)
		return err;

	info->srate = prm.srate;
	info->channels = prm.channels;
	info->s16le = prm.fmt == AUFMT_S16LE;
	*wp = reinterpret_cast<struct aufile_wav *>(af);
	return 0;
}

int aufile_wav_read(struct aufile_wav *w, uint8_t *p, size_t *sz)
{
	if (!w)
		return EINVAL;

	return aufile_read(reinterpret_cast<struct aufile *>(w), p, sz);
}
