#pragma once

/*
 * Audio buffer between a sound device thread and the engine: a list of
 * frames with a wished size (filled up to it before it delivers), an
 * optional maximum size (beyond it the oldest frame is dropped) and silence
 * on underrun.
 *
 * One process-wide switch makes every buffer count and log its overruns
 * and underruns, so the log shows why audio breaks up; it changes nothing
 * else. Each buffer has its own lock; its log lines are printed while the
 * lock is held, so the log's lock is always taken inside it.
 *
 * librem's aubuf_* names are taken, hence eaubuf_*.
 */

#include <cstddef>
#include <cstdint>

struct eaubuf;
struct mbuf;
struct re_printf;

/* min_sz: the wished size in bytes, delivered before reading starts (again)
 * after the buffer ran empty; max_sz: the largest size kept, 0 for none. */
int eaubuf_alloc(struct eaubuf **abp, size_t min_sz, size_t max_sz);

/* Appends a frame: the buffer keeps a reference to mb and reads its bytes
 * from mb->pos to mb->end. libre counts references without atomics, so the
 * caller's own release of mb must not meet a reader on another thread: for
 * a buffer that a device thread reads meanwhile, use eaubuf_write. */
int eaubuf_append(struct eaubuf *ab, struct mbuf *mb);
/* Appends a copy of the bytes as one frame, whose only reference the
 * buffer holds: safe while another thread reads. */
int eaubuf_write(struct eaubuf *ab, const uint8_t *p, size_t sz);
static inline int eaubuf_write_samp(struct eaubuf *ab, const int16_t *sampv,
				    size_t sampc)
{
	return eaubuf_write(ab, reinterpret_cast<const uint8_t *>(sampv),
			    sampc * 2);
}

/* Fills p with sz bytes: data when the buffer holds enough (the wished size
 * while it is filling, else sz), otherwise silence, and the buffer fills
 * up again. */
void eaubuf_read(struct eaubuf *ab, uint8_t *p, size_t sz);
static inline void eaubuf_read_samp(struct eaubuf *ab, int16_t *sampv,
				    size_t sampc)
{
	eaubuf_read(ab, reinterpret_cast<uint8_t *>(sampv), sampc * 2);
}

/* Takes sz bytes only when the buffer holds all of them; false (p left
 * alone, nothing counted) otherwise. For the sending side, which takes
 * whole packets as they become complete. */
bool eaubuf_read_complete(struct eaubuf *ab, uint8_t *p, size_t sz);

/* Drops every frame; the buffer fills up again. */
void eaubuf_flush(struct eaubuf *ab);

size_t eaubuf_cur_size(const struct eaubuf *ab);
size_t eaubuf_overruns(const struct eaubuf *ab);
size_t eaubuf_underruns(const struct eaubuf *ab);

/* "wish_sz=.. cur_sz=.. filling=..", with the counters while logging is on. */
int eaubuf_debug(struct re_printf *pf, const struct eaubuf *ab);

/* The switch for counting and logging; effective at once for every buffer. */
void eaubuf_set_debug(bool on);
bool eaubuf_get_debug(void);
