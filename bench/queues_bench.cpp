// The two queues between the GUI and the engine: what a push costs while
// the GUI side polls the empty callback queue without pause (the poll
// used to take the queue's lock each time and so held up the engine's
// pushes), and the resident memory the queues keep: at rest, with 1023
// records waiting in each, and after they were taken out again.
// (BM_ResidentMemory runs first: it needs queues that were never used.)
//
// Run by hand: build/bench/bench_queues

#include "engine/queues/CallbackQueue.h"
#include "engine/queues/ControlQueue.h"

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

long rssKiB()
{
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return -1;
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1) + 0.5))];
}

void drain()
{
    Callback cb;
    while (CallbackQueue::Instance()->GetCallback(cb) == 0) {
    }
    Command c;
    while (ControlQueue::Instance()->GetCommand(c) == 0) {
    }
}

// Resident memory of the process once the queues are built (at program
// start), with 1023 records waiting in each, after they were all taken, and
// after the C library has handed back to the system what is free: what
// the queues still hold then, they keep.
void BM_ResidentMemory(benchmark::State& state)
{
    const std::string text(120, 'x');
    const long start = rssKiB();
    long full = 0;
    long drained = 0;
    long trimmed = 0;
    for (auto _ : state) {
        drain();
        for (int i = 0; i < CallbackQueue::kCapacity; i++)
            CallbackQueue::Instance()->OnMessageReceived("sip:peer@example", "text/plain", text);
        for (int i = 0; i < ControlQueue::kCapacity; i++)
            ControlQueue::Instance()->SendMessage(i, 0, "sip:peer@example", text);
        full = rssKiB();
        drain();
        drained = rssKiB();
        malloc_trim(0);
        trimmed = rssKiB();
    }
    state.counters["rss_start_KiB"] = static_cast<double>(start);
    state.counters["rss_full_KiB"] = static_cast<double>(full);
    state.counters["rss_drained_KiB"] = static_cast<double>(drained);
    state.counters["rss_trimmed_KiB"] = static_cast<double>(trimmed);
}
// First, before any other benchmark has used the queues.
BENCHMARK(BM_ResidentMemory)->Iterations(1);

void BM_CallbackPushWhilePolled(benchmark::State& state)
{
    drain();
    std::atomic<bool> run{true};
    std::thread poller([&] {
        Callback cb;
        while (run.load(std::memory_order_relaxed))
            (void)CallbackQueue::Instance()->GetCallback(cb);
    });
    std::vector<double> us;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        CallbackQueue::Instance()->ChangeRegState(0, Callback::REG_STATE_REGISTERED, "OK");
        const auto t1 = Clock::now();
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    run = false;
    poller.join();
    drain();
    state.counters["median_us"] = percentile(us, 0.5);
    state.counters["p99_us"] = percentile(us, 0.99);
    state.counters["max_us"] = percentile(us, 1.0);
}
BENCHMARK(BM_CallbackPushWhilePolled)->UseManualTime()->Iterations(200000);

} // namespace
