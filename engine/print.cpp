#include "engine/print.h"

#include <atomic>

extern "C" {
#include <re.h>
#define DEBUG_MODULE "print"
#define DEBUG_LEVEL 0
#include <re_dbg.h>
}

namespace {

constexpr size_t PRINT_BUF_SIZE = 4096;

std::atomic<eng_print_h *> print_handler{nullptr};

// libre hands its debug lines over already formatted, as bytes and length.
void dbg_to_print(int level, const char *p, size_t len, void *arg)
{
	(void)level;
	(void)arg;
	eng_printf("%b", p, len);
}

} // namespace

void eng_print_handler_set(eng_print_h *h)
{
	print_handler.store(h);
	dbg_handler_set(dbg_to_print, nullptr);
}

int eng_vprintf(const char *fmt, va_list ap)
{
	char buf[PRINT_BUF_SIZE] = {0};

	// re_vsnprintf keeps one byte for the NUL and returns -1 when the text
	// does not fit, with the part that fitted left in the buffer: that
	// part must never reach the handler.
	int n = re_vsnprintf(buf, sizeof(buf), fmt, ap);
	if (n < 0 || static_cast<size_t>(n) >= sizeof(buf))
		return -1;

	eng_print_h *h = print_handler.load();
	if (!h)
		return -1;

	h(1, buf);
	return n;
}

int eng_printf(const char *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	int n = eng_vprintf(fmt, ap);
	va_end(ap);
	return n;
}
