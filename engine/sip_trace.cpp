#include "engine/sip_trace.h"

#include "config/Log.h"
#include "engine/print.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::atomic<bool> trace_on{false};
std::atomic<eng_sip_trace_clock_h *> trace_clock{nullptr};

/* What the log keeps of one print: longer texts are cut there. */
constexpr size_t trace_print_max = CLog::kMaxLine;

/* Prints head, the message and one more line end in whole lines, as few
 * prints as fit the log's limit: a long message is no longer dropped by
 * the print buffer or cut mid-line by the log. A single line too long for
 * one print keeps only its start, with its line end. */
void trace_print(const std::string &head, const uint8_t *pkt, size_t len)
{
	std::string chunk = head;
	const char *p = reinterpret_cast<const char *>(pkt);
	const char *end = p + len;
	bool done = false;

	while (!done) {
		/* The message's lines, then the trace's own closing line end
		 * (an empty line when the message ends with one). */
		const char *nl = p < end ? static_cast<const char *>(
						   memchr(p, '\n', end - p))
					 : nullptr;
		size_t n = nl ? (size_t)(nl - p) + 1 : (size_t)(end - p);
		std::string line(p, n);
		p += n;
		if (!nl) {
			line += '\n';
			done = true;
		}
		if (line.size() > trace_print_max) {
			line.resize(trace_print_max - 1);
			line += '\n';
		}
		if (chunk.size() + line.size() > trace_print_max) {
			eng_printf("%b", chunk.data(), chunk.size());
			chunk.clear();
		}
		chunk += line;
	}
	eng_printf("%b", chunk.data(), chunk.size());
}

void trace_handler(bool tx, enum sip_transp tp, const struct sa *src,
		   const struct sa *dst, const uint8_t *pkt, size_t len,
		   void *arg)
{
	(void)tp;
	(void)arg;
	if (!trace_on.load(std::memory_order_relaxed))
		return;

	char stamp[128];
	char head[256];
	eng_sip_trace_timestamp(stamp, sizeof(stamp));
	if (tx)
		re_snprintf(head, sizeof(head), "[%s] TX to %J:\n", stamp,
			    dst);
	else
		re_snprintf(head, sizeof(head), "[%s] RX from %J:\n", stamp,
			    src);
	trace_print(head, pkt, len);
}

} // namespace

int eng_sip_alloc(struct sip **sipp, struct dnsc *dnsc, uint32_t ctsz,
		  uint32_t stsz, uint32_t tcsz, const char *software,
		  bool trace, sip_exit_h *exith, void *arg)
{
	int err =
		sip_alloc(sipp, dnsc, ctsz, stsz, tcsz, software, exith, arg);
	if (!err)
		eng_sip_trace_attach(*sipp, trace);
	return err;
}

void eng_sip_trace_attach(struct sip *sip, bool trace)
{
	if (!sip)
		return;
	trace_on.store(trace);
	sip_set_trace_handler(sip, trace_handler);
}

void eng_sip_trace_set(struct sip *sip, bool trace)
{
	if (!sip)
		return;
	trace_on.store(trace);
}

char *eng_sip_trace_timestamp(char *buf, size_t size)
{
	if (!buf || !size)
		return buf;

	struct timespec now {};
	eng_sip_trace_clock_h *clock = trace_clock.load();
	if (clock)
		clock(&now);
	else
		clock_gettime(CLOCK_REALTIME, &now);

	struct tm local {};
	char hms[64] = "";
	time_t secs = now.tv_sec;
	if (localtime_r(&secs, &local))
		strftime(hms, sizeof(hms), "%T", &local);
	unsigned short ms = static_cast<unsigned short>(now.tv_nsec / 1000000);
	snprintf(buf, size, "%s.%03hu", hms, ms);
	buf[size - 1] = '\0';
	return buf;
}

void eng_sip_trace_clock_set(eng_sip_trace_clock_h *clock)
{
	trace_clock.store(clock);
}
