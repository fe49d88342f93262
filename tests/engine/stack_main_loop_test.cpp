#include "engine/main_loop.h"
#include "tests/support/PollUntil.h"
#include "tests/support/PrintCapture.h"
#include "tests/support/ThreadWait.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <thread>

extern "C" {
#include <re.h>
}

// These tests count passes and hook calls and look at what the loop waits
// for; no test measures time, so a slow or loaded machine cannot make them
// fail.

namespace {

using namespace std::chrono_literals;

class MainLoop : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_EQ(0, libre_init()); }
    void TearDown() override { libre_close(); }
};

// Waits (from another thread) until pred holds or a long deadline passes.
template <typename Pred> bool waitFor(Pred pred)
{
    return PollUntil(pred, 20000);
}

// Ends a loop that would otherwise wait for ever because of a fault, so
// such a fault fails the test instead of hanging it.
class LoopGuard
{
  public:
    LoopGuard()
        : thread_([this] {
              if (!waitFor([this] { return done_.load(); })) {
                  fired_ = true;
                  eng_cancel();
              }
          })
    {
    }
    ~LoopGuard()
    {
        done_ = true;
        thread_.join();
    }
    bool fired() const { return fired_.load(); }

  private:
    std::atomic<bool> done_{false};
    std::atomic<bool> fired_{false};
    std::thread thread_;
};

std::atomic<int> hookCalls{0};
void countingHook()
{
    hookCalls++;
}

// A timer that fires again and again; after each firing the loop must run
// the hook before the timer fires once more, however the timer is timed.
struct ChainTimer
{
    struct tmr tmr;
    uint64_t delayMs = 0;
    int fires = 0;
    int firesWanted = 0;
    bool hookPending = false;
    int missedHooks = 0;
    int hookSleepMs = 0;
};
ChainTimer chain;

void chainFired(void*)
{
    if (chain.hookPending)
        chain.missedHooks++;
    chain.hookPending = true;
    chain.fires++;
    if (chain.fires < chain.firesWanted)
        tmr_start(&chain.tmr, chain.delayMs, chainFired, nullptr);
}

void chainHook()
{
    hookCalls++;
    if (chain.hookPending && chain.fires >= chain.firesWanted) {
        eng_cancel();
        return;
    }
    chain.hookPending = false;
    if (chain.hookSleepMs) // keeps the chained timer overdue when the pass ends
        std::this_thread::sleep_for(std::chrono::milliseconds(chain.hookSleepMs));
}

struct ChainCase
{
    const char* name;
    uint64_t delayMs;
    int hookSleepMs;
};

void PrintTo(const ChainCase& c, std::ostream* os)
{
    *os << c.name;
}

class MainLoopChain : public MainLoop, public ::testing::WithParamInterface<ChainCase>
{
};

TEST_P(MainLoopChain, HookRunsInThePassOfEveryDueTimer)
{
    chain = ChainTimer{};
    tmr_init(&chain.tmr);
    chain.delayMs = GetParam().delayMs;
    chain.hookSleepMs = GetParam().hookSleepMs;
    chain.firesWanted = 8;
    hookCalls = 0;
    tmr_start(&chain.tmr, chain.delayMs, chainFired, nullptr);

    {
        LoopGuard guard;
        EXPECT_EQ(0, eng_main(chainHook));
        EXPECT_FALSE(guard.fired());
    }

    tmr_cancel(&chain.tmr);
    EXPECT_EQ(8, chain.fires);
    EXPECT_EQ(0, chain.missedHooks);
}

INSTANTIATE_TEST_SUITE_P(Timers, MainLoopChain,
                         ::testing::Values(ChainCase{"due_in_30ms", 30, 0},
                                           ChainCase{"overdue", 5, 20}),
                         [](const auto& info) { return std::string(info.param.name); });

void never(void*)
{
    ADD_FAILURE() << "the 5 s timer should not fire";
}

// True while the thread is blocked in one of the polling calls a loop
// uses, with *forever set when that wait has no time-out; *ms (when given)
// gets the time-out in ms of an epoll or poll wait (-1: none), -2 for the
// other calls.
bool blockedInWait(pid_t tid, bool* forever, long long* ms = nullptr)
{
    unsigned long long a[6] = {};
    long long timeout = -2;
    bool blocked = true;
    switch (BlockedSyscall(tid, a)) {
    case SYS_epoll_wait:
    case SYS_epoll_pwait:
        timeout = static_cast<int>(a[3]);
        *forever = timeout < 0;
        break;
    case SYS_poll:
        timeout = static_cast<int>(a[2]);
        *forever = timeout < 0;
        break;
    case SYS_ppoll:
        *forever = a[2] == 0;
        break;
    case SYS_select:
    case SYS_pselect6:
        *forever = a[4] == 0;
        break;
    default:
        blocked = false;
    }
    if (ms)
        *ms = timeout;
    return blocked;
}

// A distant timer is the only reason to wake: after its first pass the loop
// waits with that timer's time-out, not with a short polling period, and a
// wake still gives a pass at once.
TEST_F(MainLoop, DistantTimerIsWaitedForWithoutPolling)
{
    struct tmr distant;
    tmr_init(&distant);
    tmr_start(&distant, 5000, never, nullptr);
    hookCalls = 0;
    std::atomic<long long> timeoutMs{-2};
    std::atomic<bool> woke{false};
    const pid_t loopThread = CurrentThreadId();

    std::thread driver([&] {
        long long t = -2;
        bool forever = false;
        if (!waitFor(
                [&] { return hookCalls.load() >= 1 && blockedInWait(loopThread, &forever, &t); }))
            return eng_cancel();
        timeoutMs = t;
        eng_main_wake();
        woke = waitFor([] { return hookCalls.load() >= 2; });
        eng_cancel();
    });
    {
        LoopGuard guard;
        EXPECT_EQ(0, eng_main(countingHook));
        EXPECT_FALSE(guard.fired());
    }
    driver.join();
    tmr_cancel(&distant);

    EXPECT_GT(timeoutMs.load(), 1000) << "the loop polls although its only timer is 5 s away";
    EXPECT_TRUE(woke.load());
}

TEST_F(MainLoop, WithoutTimersTheLoopSleepsUntilWoken)
{
    hookCalls = 0;
    std::atomic<int> beforeWake{-1};
    std::atomic<bool> forever{false};
    std::atomic<bool> woke{false};
    const pid_t loopThread = CurrentThreadId();

    std::thread driver([&] {
        bool f = false;
        // After its first pass the loop waits for a socket or a wake, with
        // no time-out: a loop that polled would show its period here.
        if (!waitFor([&] { return hookCalls.load() >= 1 && blockedInWait(loopThread, &f); }))
            return eng_cancel();
        forever = f;
        beforeWake = hookCalls.load();
        eng_main_wake();
        woke = waitFor([] { return hookCalls.load() >= 2; });
        eng_cancel();
    });
    EXPECT_EQ(0, eng_main(countingHook));
    driver.join();

    EXPECT_TRUE(forever.load()) << "the loop waits with a time-out although no timer runs";
    EXPECT_EQ(1, beforeWake.load());
    EXPECT_TRUE(woke.load());
}

std::atomic<int> wakesToSee{0};
void cancelAfterWakes()
{
    if (++hookCalls >= 1 + wakesToSee)
        eng_cancel();
}

TEST_F(MainLoop, WakesGivenBeforeTheLoopRunOnePassEach)
{
    // Commands queued while the engine restarts: each one gets its pass.
    hookCalls = 0;
    wakesToSee = 5;
    for (int i = 0; i < 5; i++)
        eng_main_wake();

    {
        LoopGuard guard; // lost wakes would leave the loop waiting
        EXPECT_EQ(0, eng_main(cancelAfterWakes));
        EXPECT_FALSE(guard.fired());
    }
    EXPECT_GE(hookCalls.load(), 6);
}

std::atomic<int> reentryResult{0};
void reenteringHook()
{
    hookCalls++;
    reentryResult = eng_main(countingHook);
    eng_cancel();
}

TEST_F(MainLoop, ReenteringTheRunningLoopIsRefusedAndTheLoopGoesOn)
{
    PrintCapture capture;
    hookCalls = 0;

    EXPECT_EQ(0, eng_main(reenteringHook));
    EXPECT_EQ(EALREADY, reentryResult.load());
    EXPECT_EQ(1, hookCalls.load()); // the inner loop never ran its hook
    EXPECT_TRUE(capture.Contains("main loop already polling\n"));

    // Ended loops can be entered again (each engine restart does so).
    reentryResult = 0;
    EXPECT_EQ(0, eng_main(reenteringHook));
    EXPECT_EQ(EALREADY, reentryResult.load());
}

TEST_F(MainLoop, CancelBeforeTheLoopRunsIsNotForTheNextLoop)
{
    eng_cancel();
    hookCalls = 0;
    wakesToSee = 2;
    eng_main_wake();
    eng_main_wake();
    {
        LoopGuard guard;
        EXPECT_EQ(0, eng_main(cancelAfterWakes));
        EXPECT_FALSE(guard.fired());
    }
    EXPECT_GE(hookCalls.load(), 3);
}

} // namespace
