// The engine thread at rest: how long a queued command waits before the
// engine carries it out, what the idle engine costs in CPU, and its resident
// memory. The engine runs as the program starts it (Ua::Start with the
// settings in appSettings), on loopback, with the silent audio devices and
// without registration.
//
// Latency: from ControlQueue's push to the callback that the command's
// execution queues (a custom request without target, refused at once, so
// no network is involved), polled by a spinning reader as the GUI's poll
// would see it without its timer period. Compared: the first pass through
// the wake against the 100 ms bound the loop would otherwise give.

#include "config/Paths.h"
#include "config/Settings.h"
#include "engine/Ua.h"
#include "engine/queues/CallbackQueue.h"
#include "engine/queues/ControlQueue.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Engine
{
    Engine()
    {
        char tmpl[] = "/tmp/vorn-bench-XXXXXX";
        dir = mkdtemp(tmpl);
        UaConf uc;
        UaConf::Account& acc = uc.accounts.front();
        acc.user = "bench";
        acc.reg_server = "127.0.0.1";
        acc.reg_expires = 0;
        uc.localAddress = "127.0.0.1";
        for (UaConf::AudioCfg* a :
             {&uc.audioCfgSrc, &uc.audioCfgPlay, &uc.audioCfgAlert, &uc.audioCfgRing})
            strcpy(a->mod, "nullaudio");
        appSettings.uaConf = uc;
        Paths::SetProfileDir(dir);
        Ua::Instance()->Start();
        // Ready once the start result is there and the loop has taken one
        // command.
        Callback cb;
        ControlQueue::Instance()->SendCustomRequest(0, "OPTIONS", "", "");
        while (!(CallbackQueue::Instance()->GetCallback(cb) == 0 &&
                 cb.type == Callback::CUSTOM_REQUEST_STATUS))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Engine()
    {
        Ua::Instance()->Stop();
        std::string cmd = dir;
        (void)rmdir(cmd.c_str());
    }
    std::string dir;
};

Engine& engine()
{
    static Engine e;
    return e;
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1) + 0.5));
    return v[i];
}

void BM_CommandPushToExecution(benchmark::State& state)
{
    engine();
    std::vector<double> us;
    Callback cb;
    for (auto _ : state) {
        // An idle engine: the loop sleeps in its socket wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const auto t0 = Clock::now();
        ControlQueue::Instance()->SendCustomRequest(1, "OPTIONS", "", "");
        while (CallbackQueue::Instance()->GetCallback(cb) != 0) {
        }
        const auto t1 = Clock::now();
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    state.counters["median_us"] = percentile(us, 0.5);
    state.counters["p99_us"] = percentile(us, 0.99);
}
BENCHMARK(BM_CommandPushToExecution)->UseManualTime()->Iterations(2000);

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

double cpuSeconds()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec +
           (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// The process's CPU while the engine idles for the given seconds (the
// benchmark's own thread only sleeps), as a share of one core, and the
// resident memory afterwards.
void BM_IdleEngine(benchmark::State& state)
{
    engine();
    const int seconds = static_cast<int>(state.range(0));
    double share = 0;
    for (auto _ : state) {
        const double c0 = cpuSeconds();
        const auto t0 = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        share = (cpuSeconds() - c0) / wall;
        state.SetIterationTime(wall);
    }
    state.counters["cpu_percent"] = share * 100;
    state.counters["rss_KiB"] = static_cast<double>(rssKiB());
}
BENCHMARK(BM_IdleEngine)->Arg(10)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
