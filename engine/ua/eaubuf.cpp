#include "engine/ua/eaubuf.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>

#include "engine/print.h"

extern "C" {
#include <re.h>
}

struct eaubuf {
	mutable std::mutex lock;
	struct list framel; /* struct frame, oldest first */
	size_t wish_sz;
	size_t max_sz; /* 0: no maximum */
	size_t cur_sz;
	bool filling;
	/* Read by the engine's status print while device threads count. */
	std::atomic<size_t> overruns;
	std::atomic<size_t> underruns;
};

namespace {

std::atomic<bool> debug_on{false};

struct frame {
	struct le le;
	struct mbuf *mb;
};

void frame_destructor(void *arg)
{
	auto *f = static_cast<struct frame *>(arg);

	list_unlink(&f->le);
	mem_deref(f->mb);
}

void eaubuf_destructor(void *arg)
{
	auto *ab = static_cast<struct eaubuf *>(arg);

	list_flush(&ab->framel);
	ab->~eaubuf();
}

/* Under the buffer's lock */
void drop_oldest(struct eaubuf *ab)
{
	struct le *le = ab->framel.head;
	if (!le)
		return;

	auto *f = static_cast<struct frame *>(le->data);
	ab->cur_sz -= mbuf_get_left(f->mb);
	mem_deref(f);
}

/* Under the buffer's lock */
void copy_out(struct eaubuf *ab, uint8_t *p, size_t sz)
{
	while (sz && ab->framel.head) {
		auto *f = static_cast<struct frame *>(ab->framel.head->data);
		const size_t n = std::min(sz, mbuf_get_left(f->mb));

		(void)mbuf_read_mem(f->mb, p, n);
		ab->cur_sz -= n;
		p += n;
		sz -= n;

		if (!mbuf_get_left(f->mb))
			mem_deref(f);
	}

	/* Only when the wished size is below the request */
	if (sz)
		memset(p, 0, sz);
}

}

int eaubuf_alloc(struct eaubuf **abp, size_t min_sz, size_t max_sz)
{
	if (!abp)
		return EINVAL;

	void *mem = mem_zalloc(sizeof(struct eaubuf), eaubuf_destructor);
	if (!mem)
		return ENOMEM;

	auto *ab = new (mem) eaubuf();
	list_init(&ab->framel);
	ab->wish_sz = min_sz;
	ab->max_sz = max_sz;
	ab->filling = true;

	*abp = ab;
	return 0;
}

namespace {

/* Takes over the caller's reference to mb: once the frame is in the list
 * only the buffer (under its lock) touches the mbuf's reference count,
 * which libre does not count atomically. A reader on another thread may
 * release the frame at any moment after the lock is given back. */
int append_owned(struct eaubuf *ab, struct mbuf *mb)
{
	auto *f = static_cast<struct frame *>(
		mem_zalloc(sizeof(struct frame), frame_destructor));
	if (!f) {
		mem_deref(mb);
		return ENOMEM;
	}

	f->mb = mb;

	std::lock_guard<std::mutex> g(ab->lock);

	list_append(&ab->framel, &f->le, f);
	ab->cur_sz += mbuf_get_left(mb);

	if (ab->max_sz && ab->cur_sz > ab->max_sz) {
		if (debug_on.load(std::memory_order_relaxed)) {
			ab->overruns.fetch_add(1, std::memory_order_relaxed);
			eng_printf("aubuf: %p overrun (cur=%zu)\n", ab,
				   ab->cur_sz);
		}
		drop_oldest(ab);
	}

	return 0;
}

}

int eaubuf_append(struct eaubuf *ab, struct mbuf *mb)
{
	if (!ab || !mb)
		return EINVAL;

	return append_owned(ab, static_cast<struct mbuf *>(mem_ref(mb)));
}

int eaubuf_write(struct eaubuf *ab, const uint8_t *p, size_t sz)
{
	if (!ab || (!p && sz))
		return EINVAL;

	struct mbuf *mb = mbuf_alloc(sz);
	if (!mb)
		return ENOMEM;

	int err = mbuf_write_mem(mb, p, sz);
	if (err) {
		mem_deref(mb);
		return err;
	}
	mb->pos = 0;
	return append_owned(ab, mb);
}

void eaubuf_read(struct eaubuf *ab, uint8_t *p, size_t sz)
{
	if (!ab || !p || !sz)
		return;

	std::lock_guard<std::mutex> g(ab->lock);

	const size_t need = ab->filling ? ab->wish_sz : sz;

	if (ab->cur_sz < need) {
		if (debug_on.load(std::memory_order_relaxed) && !ab->filling) {
			ab->underruns.fetch_add(1, std::memory_order_relaxed);
			eng_printf("aubuf: %p underrun (cur=%zu)\n", ab,
				   ab->cur_sz);
		}
		ab->filling = true;
		memset(p, 0, sz);
		return;
	}

	ab->filling = false;
	copy_out(ab, p, sz);
}

bool eaubuf_read_complete(struct eaubuf *ab, uint8_t *p, size_t sz)
{
	if (!ab || !p || !sz)
		return false;

	std::lock_guard<std::mutex> g(ab->lock);

	if (ab->cur_sz < sz)
		return false;

	ab->filling = false;
	copy_out(ab, p, sz);
	return true;
}

void eaubuf_flush(struct eaubuf *ab)
{
	if (!ab)
		return;

	std::lock_guard<std::mutex> g(ab->lock);

	list_flush(&ab->framel);
	ab->cur_sz = 0;
	ab->filling = true;
}

size_t eaubuf_cur_size(const struct eaubuf *ab)
{
	if (!ab)
		return 0;

	std::lock_guard<std::mutex> g(ab->lock);
	return ab->cur_sz;
}

size_t eaubuf_overruns(const struct eaubuf *ab)
{
	return ab ? ab->overruns.load(std::memory_order_relaxed) : 0;
}

size_t eaubuf_underruns(const struct eaubuf *ab)
{
	return ab ? ab->underruns.load(std::memory_order_relaxed) : 0;
}

int eaubuf_debug(struct re_printf *pf, const struct eaubuf *ab)
{
	size_t wish_sz, cur_sz;
	bool filling;
	int err;

	if (!ab)
		return 0;

	/* Taken apart from the printing: pf may end in the log, whose lock
	 * must not be taken inside this buffer's lock here */
	{
		std::lock_guard<std::mutex> g(ab->lock);
		wish_sz = ab->wish_sz;
		cur_sz = ab->cur_sz;
		filling = ab->filling;
	}

	err = re_hprintf(pf, "wish_sz=%zu cur_sz=%zu filling=%d", wish_sz,
			 cur_sz, filling);
	if (!err && debug_on.load(std::memory_order_relaxed))
		err = re_hprintf(pf, " [overrun=%zu underrun=%zu]",
				 eaubuf_overruns(ab), eaubuf_underruns(ab));

	return err;
}

void eaubuf_set_debug(bool on)
{
	debug_on.store(on, std::memory_order_relaxed);
}

bool eaubuf_get_debug(void)
{
	return debug_on.load(std::memory_order_relaxed);
}
