/*
 * Feeds the pacers a time that moves only by hand, through two static callbacks that get the
 * object back as their argument. One mutex guards the time, the unblocked flag and the deadlines
 * being slept on. One condition variable serves both directions: sleepers wait on it for time to
 * move, and the test waits on it for a sleeper to arrive.
 */
#include "tests/support/PacerTestClock.h"

#include <chrono>
#include <thread>

PacerTestClock::PacerTestClock() : clock_{now, sleepUntil, this}
{
    pacer_clock_set(&clock_);
}

PacerTestClock::~PacerTestClock()
{
    Unblock();
    pacer_clock_set(nullptr);
}

uint64_t PacerTestClock::Now() const
{
    std::lock_guard<std::mutex> g(lock_);
    return now_;
}

void PacerTestClock::Advance(uint64_t ns)
{
    {
        std::lock_guard<std::mutex> g(lock_);
        now_ += ns;
    }
    // Wakes all sleepers, since they share one variable and a single wake could reach one that is
    // not yet due.
    changed_.notify_all();
}

bool PacerTestClock::WaitSleepingUntil(uint64_t deadline_ns, unsigned ms) const
{
    std::unique_lock<std::mutex> g(lock_);
    return changed_.wait_for(g, std::chrono::milliseconds(ms),
                             [&] { return sleeping_.count(deadline_ns) > 0; });
}

void PacerTestClock::Unblock()
{
    {
        std::lock_guard<std::mutex> g(lock_);
        unblocked_ = true;
    }
    changed_.notify_all();
}

uint64_t PacerTestClock::now(void* arg)
{
    return static_cast<PacerTestClock*>(arg)->Now();
}

int PacerTestClock::sleepUntil(uint64_t deadline_ns, void* arg)
{
    auto* c = static_cast<PacerTestClock*>(arg);
    std::unique_lock<std::mutex> g(c->lock_);
    if (c->unblocked_) {
        // The thread is about to be released and owes nothing: a real
        // pause keeps it from spinning (it may run at real-time priority)
        // until its release gets the processor.
        g.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 0;
    }
    // A multiset, so two threads sleeping until the same deadline count separately and each erases
    // only its own entry.
    auto it = c->sleeping_.insert(deadline_ns);
    c->changed_.notify_all();
    c->changed_.wait(g, [&] { return c->unblocked_ || c->now_ >= deadline_ns; });
    c->sleeping_.erase(it);
    return 0;
}
