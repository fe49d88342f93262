// What it measures: how evenly the paced audio sources hand out frames and
// what their threads cost. For aufile (2 ms wake-ups on the monotonic
// clock, catch-up of up to four frames), aufile_mm (periodic timer) and
// nullaudio (a clock that sleeps to each frame's deadline) it records the
// intervals between read-handler calls over a few seconds of 20 ms packets
// and reports the median and 99th-percentile deviation from 20 ms, and the
// process CPU time per second of wall time while the source runs. For
// winwave2 it reports the CPU of its polling threads (capture 2 ms,
// playback 5 ms) while the device holds every buffer, i.e. while the module
// is idle.
//
// NullAudioCall: the silent devices of one 20 ms call, a nullaudio source
// and player allocated with the same handler argument as the audio stream
// does; it reports the module's threads, their wake-ups per second (context
// switches of those threads, /proc/self/task/<tid>/status) and their CPU time
// per second of wall time (/proc/self/task/<tid>/schedstat), and the frames
// each side got per second. Source alone and player alone for comparison.
//
// Run by hand: build/bench/bench_audio_pacing

#include "engine/ua/audev.h"
#include "engine/ua/module.h"
#include "platform/WaveDevices.h"

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

extern "C" {
#include <re.h>
}

namespace {

constexpr unsigned run_ms = 3000;

double now_ms()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double process_cpu_ms()
{
    struct timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

struct Stamps
{
    std::mutex lock;
    std::vector<double> t;
};

void on_read(const uint8_t*, size_t, void* arg)
{
    auto* s = static_cast<Stamps*>(arg);
    std::lock_guard<std::mutex> g(s->lock);
    s->t.push_back(now_ms());
}

std::string wav_file(unsigned seconds)
{
    const uint32_t rate = 8000;
    const uint32_t data = rate * 2 * seconds;
    std::string h = "RIFF";
    auto put = [&h](uint32_t v, int n) {
        for (int i = 0; i < n; i++)
            h.push_back(char((v >> (8 * i)) & 0xff));
    };
    put(36 + data, 4);
    h += "WAVEfmt ";
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(rate, 4);
    put(rate * 2, 4);
    put(2, 2);
    put(16, 2);
    h += "data";
    put(data, 4);
    h.append(data, '\x11');
    char path[] = "/tmp/vorn-bench-XXXXXX.wav";
    const int fd = mkstemps(path, 4);
    if (fd < 0)
        return "";
    if (write(fd, h.data(), h.size()) != ssize_t(h.size()))
        perror("write");
    close(fd);
    return path;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

void Pacing(benchmark::State& state, const char* module)
{
    libre_init();
    module_init();
    if (module_load(nullptr, module)) {
        state.SkipWithError("module does not load");
        return;
    }
    const std::string path = wav_file(run_ms / 1000 + 2);

    for (auto _ : state) {
        Stamps s;
        struct audev_prm prm = {0, 8000, 1, 160};
        struct ausrc_st* st = nullptr;
        const double cpu0 = process_cpu_ms();
        const double wall0 = now_ms();
        if (ausrc_alloc(&st, module, &prm, path.c_str(), on_read, nullptr, &s)) {
            state.SkipWithError("source does not start");
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(run_ms));
        mem_deref(st);
        const double cpu = process_cpu_ms() - cpu0;
        const double wall = now_ms() - wall0;

        std::vector<double> dev;
        for (size_t i = 2; i < s.t.size(); i++) // the first frames start the clock
            dev.push_back(std::fabs(s.t[i] - s.t[i - 1] - 20.0));
        state.counters["frames"] = double(s.t.size());
        state.counters["p50_dev_ms"] = percentile(dev, 0.5);
        state.counters["p99_dev_ms"] = percentile(dev, 0.99);
        state.counters["cpu_ms_per_s"] = cpu / wall * 1000.0;
    }
    module_close();
    unlink(path.c_str());
    libre_close();
}

// A device that takes every buffer and never gives one back: the module
// has nothing to do but poll.
unsigned idle_count(wave_dir)
{
    return 1;
}
int idle_name(wave_dir, unsigned, std::string* n)
{
    *n = "idle";
    return 0;
}
int idle_open(void** hp, wave_dir, int, const wave_format*)
{
    *hp = nullptr;
    return 0;
}
long idle_transfer(void*, uint8_t*, size_t, int timeout_ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
    return 0;
}
void idle_drop(void*) {}
void idle_close(void*) {}
const wave_backend idle_backend = {idle_count,    idle_name, idle_open,
                                   idle_transfer, idle_drop, idle_close};

bool discard(uint8_t*, size_t, void*)
{
    return true;
}

void IdlePolling(benchmark::State& state, bool capture)
{
    libre_init();
    wave_backend_set(&idle_backend);
    module_init();
    module_load(nullptr, "winwave2");

    for (auto _ : state) {
        Stamps s;
        struct audev_prm prm = {0, 8000, 1, 160};
        struct ausrc_st* src = nullptr;
        struct auplay_st* play = nullptr;
        int err = capture ? ausrc_alloc(&src, "winwave2", &prm, "", on_read, nullptr, &s)
                          : auplay_alloc(&play, "winwave2", &prm, "", discard, nullptr);
        if (err) {
            state.SkipWithError("device does not open");
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200)); // buffers all queued
        const double cpu0 = process_cpu_ms();
        const double wall0 = now_ms();
        std::this_thread::sleep_for(std::chrono::milliseconds(run_ms));
        const double cpu = process_cpu_ms() - cpu0;
        const double wall = now_ms() - wall0;
        mem_deref(src);
        mem_deref(play);
        state.counters["cpu_ms_per_s"] = cpu / wall * 1000.0;
    }
    module_close();
    wave_backend_set(nullptr);
    libre_close();
}

std::set<long> task_ids()
{
    std::set<long> ids;
    DIR* d = opendir("/proc/self/task");
    if (!d)
        return ids;
    while (struct dirent* e = readdir(d))
        if (e->d_name[0] != '.')
            ids.insert(strtol(e->d_name, nullptr, 10));
    closedir(d);
    return ids;
}

// Context switches (each sleep and wake of a pacing thread is one) and CPU
// nanoseconds of the given threads.
struct TaskCost
{
    double switches = 0;
    double cpu_ns = 0;
};

TaskCost task_cost(const std::set<long>& ids)
{
    TaskCost c;
    for (long id : ids) {
        const std::string dir = "/proc/self/task/" + std::to_string(id);
        std::ifstream status(dir + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                c.switches += std::stod(line.substr(line.find(':') + 1));
        std::ifstream sched(dir + "/schedstat");
        double ns = 0;
        if (sched >> ns)
            c.cpu_ns += ns;
    }
    return c;
}

struct CallSide
{
    std::atomic<unsigned> frames{0};
};

struct CallArg
{
    CallSide src, play;
};

void call_read(const uint8_t*, size_t, void* arg)
{
    static_cast<CallArg*>(arg)->src.frames++;
}

bool call_write(uint8_t* buf, size_t sz, void* arg)
{
    memset(buf, 0, sz);
    static_cast<CallArg*>(arg)->play.frames++;
    return true;
}

void NullAudioCall(benchmark::State& state, bool source, bool player)
{
    libre_init();
    module_init();
    if (module_load(nullptr, "nullaudio")) {
        state.SkipWithError("module does not load");
        return;
    }

    for (auto _ : state) {
        CallArg arg;
        struct audev_prm prm = {0, 8000, 1, 160};
        struct ausrc_st* src = nullptr;
        struct auplay_st* play = nullptr;
        const std::set<long> before = task_ids();
        int err = 0;
        if (player)
            err |= auplay_alloc(&play, "nullaudio", &prm, "", call_write, &arg);
        if (source)
            err |= ausrc_alloc(&src, "nullaudio", &prm, "", call_read, nullptr, &arg);
        if (err) {
            state.SkipWithError("device does not start");
            mem_deref(src);
            mem_deref(play);
            break;
        }
        std::set<long> mine;
        for (long id : task_ids())
            if (!before.count(id))
                mine.insert(id);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const TaskCost c0 = task_cost(mine);
        const unsigned src0 = arg.src.frames, play0 = arg.play.frames;
        const double wall0 = now_ms();
        std::this_thread::sleep_for(std::chrono::milliseconds(run_ms));
        const TaskCost c1 = task_cost(mine);
        const double s = (now_ms() - wall0) / 1000.0;
        const unsigned src1 = arg.src.frames, play1 = arg.play.frames;
        mem_deref(src);
        mem_deref(play);
        state.counters["threads"] = double(mine.size());
        state.counters["wakeups_per_s"] = (c1.switches - c0.switches) / s;
        state.counters["cpu_ms_per_s"] = (c1.cpu_ns - c0.cpu_ns) / 1e6 / s;
        state.counters["src_frames_per_s"] = (src1 - src0) / s;
        state.counters["play_frames_per_s"] = (play1 - play0) / s;
    }
    module_close();
    libre_close();
}

} // namespace

BENCHMARK_CAPTURE(Pacing, aufile, "aufile")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Pacing, aufile_mm, "aufile_mm")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Pacing, nullaudio, "nullaudio")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(IdlePolling, winwave2_capture, true)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(IdlePolling, winwave2_playback, false)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(NullAudioCall, source, true, false)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(NullAudioCall, player, false, true)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(NullAudioCall, source_and_player, true, true)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
