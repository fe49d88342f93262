#include "engine/modules/aufile_wav.h"

#include <cerrno>

extern "C" {
#include <re.h>
#include <rem.h>
}

/* Opaque wrapper: the handle is librem's reader itself. */
struct aufile_wav;

int aufile_wav_open(struct aufile_wav **wp, struct aufile_wav_info *info,
		    const char *path)
{
	struct aufile_prm prm = {0, 0, AUFMT_S16LE};
	struct aufile *af = nullptr;
	int err;

	if (!wp || !info || !path)
		return EINVAL;

	err = aufile_open(&af, &prm, path, AUFILE_READ);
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
	return aufile_read(reinterpret_cast<struct aufile *>(w), p, sz);
}
