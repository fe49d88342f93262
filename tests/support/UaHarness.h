#pragma once

#include "engine/ua/ua.h"
#include "tests/support/ReLoop.h"

#include <string>
#include <vector>

// The engine's SIP core started on loopback for a test: libre, the
// configuration record with the SIP address
// 127.0.0.1, the G.711 codecs and the silent audio devices, ua_init, and a recorder of every
// user-agent event. ua_close runs when the harness goes.
struct UaEventRecord
{
    enum ua_event ev;
    struct call* call;
    std::string prm;
};

class UaHarness
{
  public:
    UaHarness();
    ~UaHarness();
    UaHarness(const UaHarness&) = delete;
    UaHarness& operator=(const UaHarness&) = delete;

    // 0 when the core started.
    int Error() const { return error_; }
    // The port our UDP/TCP SIP transport listens on.
    unsigned short SipPort() const;

    const std::vector<UaEventRecord>& Events() const { return events_; }
    size_t Count(enum ua_event ev) const;
    // The parameter text of the last event of that kind ("" when none).
    std::string Last(enum ua_event ev) const;
    // Runs the loop until an event of that kind has come (count times in
    // all), at most ms.
    bool WaitFor(enum ua_event ev, unsigned ms, size_t count = 1);
    void Clear() { events_.clear(); }

  private:
    static void handler(struct ua* ua, enum ua_event ev, struct call* call, const char* prm,
                        void* arg);
    int error_ = 0;
    std::vector<UaEventRecord> events_;
};
