#pragma once

#include "engine/modules/pacer.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>

// A clock for the device threads' pacers that stands still until the test
// moves it: a thread that sleeps on it wakes only once Advance has taken
// the clock to its deadline, so a test says exactly how much time passes
// and sees exactly the frames that time owes. Installed while the object
// lives; release every paced device before it goes.
class PacerTestClock
{
  public:
    static constexpr uint64_t kMs = 1000000ull;

    PacerTestClock();
    ~PacerTestClock();
    PacerTestClock(const PacerTestClock&) = delete;
    PacerTestClock& operator=(const PacerTestClock&) = delete;

    uint64_t Now() const;
    void Advance(uint64_t ns);
    // Waits (a real-time bound only against a hang) until a thread sleeps
    // on the clock until exactly deadline_ns.
    bool WaitSleepingUntil(uint64_t deadline_ns, unsigned ms = 10000) const;
    // Every sleep returns (after a real millisecond) from now on, so
    // releases can join their threads.
    void Unblock();

  private:
    static uint64_t now(void* arg);
    static int sleepUntil(uint64_t deadline_ns, void* arg);

    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    uint64_t now_ = 1000 * kMs;
    bool unblocked_ = false;
    std::multiset<uint64_t> sleeping_;
    struct pacer_clock clock_;
};
