#include "engine/ua/play.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>

#include "engine/print.h"
#include "engine/ua/audev.h"
#include "engine/ua/conf.h"
#include "engine/ua/play_wav.h"

extern "C" {
#include <re.h>
}

namespace {

constexpr size_t PATH_MAX_LEN = 511;
constexpr size_t FILE_PATH_MAX_LEN = 767;
/* The device is fed in frames of this length. */
constexpr uint32_t FRAME_MS = 100;
/* How often a playback checks whether it reached its end. */
constexpr uint64_t CHECK_MS = 1000;
/* Silence before a repetition starts (on top of the check's delay). */
constexpr uint64_t PAUSE_MS = 2000;

} // namespace

struct play {
	struct le le;
	struct play **playp; /* the caller's slot, cleared at the end */
	struct auplay_st *auplay;
	struct mbuf *what; /* 16-bit samples, pos: next to play */
	std::mutex *lock;  /* what->pos and eof, with the device */
	bool eof;
	int repeat; /* -1: without end */
	struct tmr tmr;
};

namespace {

struct list playl;
char sound_path[PATH_MAX_LEN + 1];
bool sound_path_ok = true;
struct config_audio cfg_audio;

void check_timeout(void *arg);

void play_destructor(void *arg)
{
	struct play *play = (struct play *)arg;

	list_unlink(&play->le);
	tmr_cancel(&play->tmr);

	if (play->lock) {
		std::lock_guard<std::mutex> g(*play->lock);
		play->eof = true;
	}

	/* Stops and joins the device's thread: nothing reads the samples
	 * after this. */
	play->auplay = (struct auplay_st *)mem_deref(play->auplay);
	play->what = (struct mbuf *)mem_deref(play->what);
	delete play->lock;

	if (play->playp && *play->playp == play)
		*play->playp = NULL;
}

/* The device's thread, for each frame it wants. */
bool write_handler(uint8_t *buf, size_t sz, void *arg)
{
	struct play *play = (struct play *)arg;
	size_t n = 0;

	{
		std::lock_guard<std::mutex> g(*play->lock);

		if (!play->eof) {
			size_t left = mbuf_get_left(play->what);

			/* The last piece shorter than a frame is played
			 * too, padded with silence. */
			n = left < sz ? left : sz;
			memcpy(buf, mbuf_buf(play->what), n);
			play->what->pos += n;
			if (left <= sz)
				play->eof = true;
		}
	}

	if (n < sz)
		memset(buf + n, 0, sz - n);

	return true;
}

void end_timeout(void *arg)
{
	mem_deref(arg);
}

void rewind_timeout(void *arg)
{
	struct play *play = (struct play *)arg;

	{
		std::lock_guard<std::mutex> g(*play->lock);
		play->what->pos = 0;
		play->eof = false;
	}
	tmr_start(&play->tmr, CHECK_MS, check_timeout, play);
}

void check_timeout(void *arg)
{
	struct play *play = (struct play *)arg;
	std::lock_guard<std::mutex> g(*play->lock);

	tmr_start(&play->tmr, CHECK_MS, check_timeout, play);

	if (!play->eof)
		return;

	if (play->repeat > 0)
		--play->repeat;

	if (play->repeat != 0)
		tmr_start(&play->tmr, PAUSE_MS, rewind_timeout, play);
	else
		tmr_start(&play->tmr, 1, end_timeout, play);
}

/* Takes the reference to what (released on failure too). */
int play_start(struct play **playp, const char *play_mod, const char *play_dev,
	       struct mbuf *what, uint32_t srate, uint8_t ch, int repeat)
{
	struct play *play = NULL;
	struct audev_prm prm;
	int err = 0;

	play = (struct play *)mem_zalloc(sizeof(*play), play_destructor);
	if (!play) {
		mem_deref(what);
		return ENOMEM;
	}
	tmr_init(&play->tmr);
	play->what = what;
	play->repeat = repeat;
	play->lock = new (std::nothrow) std::mutex;
	if (!play->lock) {
		err = ENOMEM;
		goto out;
	}

	prm.fmt = AUFMT_S16LE;
	prm.srate = srate;
	prm.ch = ch;
	prm.frame_size = (uint32_t)((uint64_t)srate * ch * FRAME_MS / 1000);

	/* The device may ask for its first frame before this returns: the
	 * record is complete already. */
	err = auplay_alloc(&play->auplay, play_mod, &prm, play_dev,
			   write_handler, play);
	if (err)
		goto out;

	list_append(&playl, &play->le, play);
	tmr_start(&play->tmr, CHECK_MS, check_timeout, play);
	play->playp = playp;
	*playp = play;

out:
	if (err)
		mem_deref(play);
	return err;
}

} // namespace

int play_set_path(const char *path)
{
	if (!path)
		path = "";

	if (strlen(path) > PATH_MAX_LEN) {
		sound_path[0] = '\0';
		sound_path_ok = false;
		return ENAMETOOLONG;
	}

	str_ncpy(sound_path, path, sizeof(sound_path));
	sound_path_ok = true;
	return 0;
}

const char *play_get_path(void)
{
	return sound_path;
}

void play_init(const struct config *cfg)
{
	if (cfg)
		cfg_audio = cfg->audio;
}

int play_file(struct play **playp, const char *play_mod, const char *play_dev,
	      const char *filename, int repeat)
{
	struct mbuf *mb = NULL;
	char path[FILE_PATH_MAX_LEN + 1];
	uint32_t srate = 0;
	uint8_t ch = 0;
	int err;

	if (!playp || !filename)
		return EINVAL;
	if (*playp)
		return EALREADY;

	if (!sound_path_ok)
		err = ENAMETOOLONG;
	else if (re_snprintf(path, sizeof(path), "%s%s", sound_path,
			     filename) < 0)
		err = ENOMEM;
	else
		err = play_wav_read(&mb, &srate, &ch, path);

	if (err) {
		if (err == ENAMETOOLONG || err == ENOMEM)
			eng_warning("Could not load %s%s: %m\n", sound_path,
				    filename, err);
		else
			eng_warning("Could not load %s: %m\n", path, err);
		return err;
	}

	return play_start(playp, play_mod, play_dev, mb, srate, ch, repeat);
}

int play_tone(struct play **playp, const char *play_mod, const char *play_dev,
	      const int16_t *sampv, size_t sampc, uint32_t srate, uint8_t ch,
	      int repeat)
{
	struct mbuf *mb;
	int err;

	if (!playp || (!sampv && sampc))
		return EINVAL;
	if (*playp)
		return EALREADY;

	mb = mbuf_alloc(sampc * 2 + 1);
	if (!mb)
		return ENOMEM;
	err = sampc ? mbuf_write_mem(mb, (const uint8_t *)sampv, sampc * 2)
		    : 0;
	if (err) {
		mem_deref(mb);
		return err;
	}
	mb->pos = 0;

	return play_start(playp, play_mod, play_dev, mb, srate, ch, repeat);
}

void play_close(void)
{
	/* Each release unlinks its record. */
	while (playl.head)
		mem_deref(playl.head->data);
}
