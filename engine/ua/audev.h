#pragma once

/*
 * Audio source and player registries: the sound device and file modules
 * register here, the audio stream allocates its devices from here.
 * Engine thread only; a device's own thread only calls the handlers.
 */

#include <cstddef>
#include <cstdint>

extern "C" {
#include <re.h>
}

/* Sample formats. */
enum aufmt {
	AUFMT_S16LE = 0, /* signed 16-bit little-endian */
};

struct audev_prm {
	int fmt; /* enum aufmt */
	uint32_t srate;
	uint8_t ch;
	uint32_t frame_size; /* samples per packet, all channels */
};

struct ausrc;
struct auplay;
struct ausrc_st; /* the module's own device states */
struct auplay_st;

/* Captured bytes, on the source's thread. */
typedef void(ausrc_read_h)(const uint8_t *buf, size_t sz, void *arg);
/* A device error (or a file's end: err 0, "end of file"). */
typedef void(ausrc_error_h)(int err, const char *str, void *arg);
/* Fill buf with sz bytes, on the player's thread; returns true. */
typedef bool(auplay_write_h)(uint8_t *buf, size_t sz, void *arg);

/* ctx: media context, always NULL. The state is a mem_zalloc'ed object
 * whose destructor stops (and joins) the device's thread. */
typedef int(ausrc_alloc_h)(struct ausrc_st **stp, const struct ausrc *as,
			   void *ctx, struct audev_prm *prm,
			   const char *device, ausrc_read_h *rh,
			   ausrc_error_h *errh, void *arg);
typedef int(auplay_alloc_h)(struct auplay_st **stp, const struct auplay *ap,
			    struct audev_prm *prm, const char *device,
			    auplay_write_h *wh, void *arg);

/* True when a device can run with these parameters: a rate, a channel
 * count and a frame size, none of them 0 (they divide the packet time). */
static inline bool audev_prm_usable(const struct audev_prm *prm)
{
	return prm && prm->srate && prm->ch && prm->frame_size;
}

/* Registration: the record is created and appended; releasing it with
 * mem_deref removes it. */
int ausrc_register(struct ausrc **asp, const char *name,
		   ausrc_alloc_h *alloch);
int auplay_register(struct auplay **app, const char *name,
		    auplay_alloc_h *alloch);

/* Empty or NULL name: the first registered; else the first with that name,
 * compared without regard to case. */
const struct ausrc *ausrc_find(const char *name);
const struct auplay *auplay_find(const char *name);
const char *ausrc_name(const struct ausrc *as);
const char *auplay_name(const struct auplay *ap);

/* ENOENT: no such module. auplay_alloc refuses rate 0 or channels 0
 * (EINVAL). */
int ausrc_alloc(struct ausrc_st **stp, const char *name, struct audev_prm *prm,
		const char *device, ausrc_read_h *rh, ausrc_error_h *errh,
		void *arg);
int auplay_alloc(struct auplay_st **stp, const char *name,
		 struct audev_prm *prm, const char *device, auplay_write_h *wh,
		 void *arg);

/* Elements' data are struct ausrc / struct auplay, in registration order. */
struct list *ausrc_list(void);
struct list *auplay_list(void);
