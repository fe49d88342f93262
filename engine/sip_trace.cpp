#include "engine/sip_trace.h"

#include "engine/print.h"

#include <atomic>
#include <cstdio>

namespace {

std::atomic<bool> trace_on{false};
std::atomic<eng_sip_trace_clock_h*> trace_clock{nullptr};

void trace_handler(bool tx, enum sip_transp tp, const struct sa* src, const struct sa* dst, const uint8_t* pkt,
                   size_t len, void* arg)
{
    (void)tp;
    (void)arg;
    if (!trace_on.load(std::memory_order_relaxed))
        return;

    char stamp[128];
    eng_sip_trace_timestamp(stamp, sizeof(stamp));
    if (tx)
        eng_printf("[%s] TX to %J:\n%b\n", stamp, dst, pkt, len);
    else
        eng_printf("[%s] RX from %J:\n%b\n", stamp, src, pkt, len);
}

}  // namespace

int eng_sip_alloc(struct sip** sipp, struct dnsc* dnsc, uint32_t ctsz, uint32_t stsz, uint32_t tcsz,
                  const char* software, bool trace, sip_exit_h* exith, void* arg)
{
    int err = sip_alloc(sipp, dnsc, ctsz, stsz, tcsz, software, exith, arg);
    if (!err)
        eng_sip_trace_attach(*sipp, trace);
    return err;
}

void eng_sip_trace_attach(struct sip* sip, bool trace)
{
    if (!sip)
        return;
    trace_on.store(trace);
    sip_set_trace_handler(sip, trace_handler);
}

void eng_sip_trace_set(struct sip* sip, bool trace)
{
    if (!sip)
        return;
    trace_on.store(trace);
}

char* eng_sip_trace_timestamp(char* buf, size_t size)
{
    if (!buf || !size)
        return buf;

    struct timespec now {};
    eng_sip_trace_clock_h* clock = trace_clock.load();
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

void eng_sip_trace_clock_set(eng_sip_trace_clock_h* clock)
{
    trace_clock.store(clock);
}
