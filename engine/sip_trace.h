#pragma once

/*
 * SIP message trace of the engine's SIP stack. While the trace is on, every
 * message the stack receives is printed as "[%s] RX from %J:\n%b\n" and
 * every message it sends (requests, responses, ACKs, retransmissions) as
 * "[%s] TX to %J:\n%b\n": time stamp, peer address with port, the bytes.
 * A message too long for one log line goes out in several prints, each of
 * whole lines and within the log's limit (CLog::kMaxLine); a single line
 * longer than that keeps its start and its line end.
 *
 * The engine has one SIP stack at a time; the switch is process-wide and
 * may be flipped from any thread.
 */

#include <ctime>

extern "C" {
#include <re.h>
}

/* sip_alloc, with the trace installed and switched on or off. */
int eng_sip_alloc(struct sip **sipp, struct dnsc *dnsc, uint32_t ctsz,
		  uint32_t stsz, uint32_t tcsz, const char *software,
		  bool trace, sip_exit_h *exith, void *arg);

/* Installs the trace on a stack allocated elsewhere. */
void eng_sip_trace_attach(struct sip *sip, bool trace);

/* Switches the trace; nothing happens without a stack. */
void eng_sip_trace_set(struct sip *sip, bool trace);

/* Local time "hh:mm:ss.mmm" of the trace clock's current instant; the last
 * byte of the buffer is always NUL. Returns buf. */
char *eng_sip_trace_timestamp(char *buf, size_t size);

/* The trace's clock (CLOCK_REALTIME when null); tests give a fixed one. */
typedef void(eng_sip_trace_clock_h)(struct timespec *now);
void eng_sip_trace_clock_set(eng_sip_trace_clock_h *clock);
