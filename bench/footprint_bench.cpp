// The program's footprint: the real vorn executable on a real X server
// (Xvfb, Qt's xcb platform), registered at a real kamailio on loopback,
// calling a SIPp answering machine (uas_answer.xml) with the silent sound
// module (nullaudio) for capture and playback, so no sound device is needed.
//
//   Footprint        registered and idle over the window, then in a silent
//                    PCMU call to SIPp over the window (each after 2 s for
//                    what the step before set going to settle):
//     idle_* / call_*
//       wakeups_per_s  voluntary + non-voluntary context switches per
//                      second, summed over all threads
//                      (/proc/PID/task/*/status)
//       cpu_pct        utime + stime of the whole process (/proc/PID/stat)
//                      in % of one core; counted in clock ticks (10 ms), so
//                      a 30 s window resolves 0.03 %
//       rss_MiB        VmRSS at the window's end (/proc/PID/status)
//       anon_MiB       its anonymous part (/proc/PID/smaps_rollup)
//       heap_MiB       its part in the main heap ([heap] in /proc/PID/smaps;
//                      other threads' malloc arenas count as anonymous)
//     call_thr_<thread>_wakeups_per_s, call_thr_<thread>_cpu_pct
//                      the same per thread: "main" (the GUI thread), the
//                      others by their name (/proc/PID/task/TID/comm; a
//                      thread that does not name itself has the program's)
//                      and a number counting namesakes in the order they
//                      were made ("vorn_2"); also printed as tables on
//                      stderr, with the idle ones.
//   SecondStartCall  the running program registered and idle: from the
//                    fork of a second `vorn /vorn=sip:<SIPp>` to its INVITE
//                    arriving at SIPp's port (invite_ms), then, the call
//                    answered, from the fork of `vorn /vorn=HANGUP` to the
//                    BYE arriving there (bye_ms). Both are kernel receive
//                    times of the datagrams, seen by a raw UDP socket
//                    (needs CAP_NET_RAW).
//   StartAndExit     from the fork of the program to the X server's first
//                    MapNotify of one of its windows (map_ms, read on the
//                    bench's own connection to the display), then, once
//                    registered and 1 s later, from SIGTERM to the
//                    process's end (exit_ms, a pidfd's readiness).
//   The *_ms counters are medians over the iterations, *_max_ms the worst.
//
// Each start of the program has a fresh profile with only the account and
// the sound modules set.
//
// Environment:
//   VORN_BENCH_PROGRAM   the vorn executable to measure (default: the one
//                        of this build), so one bench measures two builds
//   VORN_BENCH_WINDOW_S  seconds of the idle and of the call window
//                        (default 30)
//
// Results depend heavily on machine load.

#include "bench/ProcessFigures.h"
#include "bench/SipWire.h"
#include "bench/WindowMaps.h"
#include "config/Settings.h"
#include "tests/support/EngineHost.h"
#include "tests/support/FreePort.h"
#include "tests/support/Kamailio.h"
#include "tests/support/Process.h"
#include "tests/support/Sipp.h"
#include "tests/support/TempDir.h"
#include "tests/support/Xvfb.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::string programPath()
{
    const char* p = getenv("VORN_BENCH_PROGRAM");
    return p && *p ? p : VORN_EXECUTABLE;
}

int windowSeconds()
{
    const char* s = getenv("VORN_BENCH_WINDOW_S");
    const int n = s ? atoi(s) : 0;
    return n > 0 ? n : 30;
}

double msBetween(int64_t fromNs, int64_t toNs)
{
    return (toNs - fromNs) / 1e6;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double mib(long kib)
{
    return kib / 1024.0;
}

// What every run needs: its own X server, registrar and private runtime
// folder (where a second start finds the first), and the wire.
struct Rig
{
    Rig() : xvfb("1280x1024x24"), kamailio(KamailioOptions{{{"alice", "secret"}}, false, false}) {}

    // False with the reason given to the benchmark.
    bool Ready(benchmark::State& state)
    {
        std::string why;
        if (xvfb.Display().empty())
            why = "no X server: " + xvfb.Error();
        else if (!wire.Error().empty())
            why = wire.Error();
        else if (!kamailio.Start())
            why = "kamailio: " + kamailio.Error();
        if (why.empty()) {
            wire.Watch(kamailio.Port());
            return true;
        }
        state.SkipWithError(why.c_str());
        return false;
    }

    std::vector<std::string> Env() const
    {
        return {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + xvfb.Display(),
                "XDG_RUNTIME_DIR=" + runtime.path()};
    }

    Xvfb xvfb;
    Kamailio kamailio;
    SipWire wire;
    TempDir runtime;
};

// The program on a fresh profile, registering as alice at the rig's
// kamailio on a SIP port of its own, sound through nullaudio.
class Vorn
{
  public:
    explicit Vorn(Rig& rig) : rig_(rig), port_(FreeSipPort())
    {
        Settings s;
        s.uaConf = EngineHost::LoopbackConf("alice", rig.kamailio.HostPort(), "secret", port_);
        ok_ = s.Write(profile_.file("vorn.json")) == 0;
        rig.wire.Watch(port_);
    }
    ~Vorn()
    {
        if (pidfd_ >= 0)
            close(pidfd_);
    }

    // Starts it; the fork's time (CLOCK_REALTIME ns), 0 when it failed.
    int64_t Start()
    {
        if (!ok_ || access(programPath().c_str(), X_OK) != 0)
            return 0;
        registerMark_ = rig_.wire.Count();
        const int64_t at = wallNs();
        if (!process_.Start({programPath(), "/profiledir=" + profile_.path()}, rig_.Env()))
            return 0;
        pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, process_.Pid(), 0));
        return at;
    }

    // Waits while the program runs for a datagram on the wire from
    // position from on: false when it ended or none came within 30 s.
    bool Await(const std::function<bool(const SipDatagram&)>& match, size_t from,
               SipDatagram* found = nullptr)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (process_.Running() && std::chrono::steady_clock::now() < deadline) {
            if (rig_.wire.WaitFor(match, from, 100, found))
                return true;
        }
        return false;
    }
    // A request with this method to the port.
    bool AwaitRequest(unsigned short to, const char* method, size_t from,
                      SipDatagram* found = nullptr)
    {
        return Await([&](const SipDatagram& d) { return d.to == to && d.IsRequest(method); }, from,
                     found);
    }
    // The answer with this code to a request of ours with this method.
    bool AwaitAnswer(int code, const char* method, size_t from)
    {
        return Await(
            [&](const SipDatagram& d) { return d.to == port_ && d.IsAnswer(code, method); }, from);
    }
    // The registrar's 200 to its REGISTER.
    bool AwaitRegistered() { return AwaitAnswer(200, "REGISTER", registerMark_); }

    // Waits while the program runs for the first map of one of its
    // windows: the time it was seen (CLOCK_REALTIME ns), 0 when the program
    // ended or none came within 30 s.
    int64_t AwaitMap(WindowMaps& maps, std::string* title)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (process_.Running() && std::chrono::steady_clock::now() < deadline) {
            if (const int64_t at = maps.WaitForMap(process_.Pid(), 100, title))
                return at;
        }
        return 0;
    }

    // A second start with this argument, as a user's launcher runs it; the
    // fork's time (CLOCK_REALTIME ns), 0 when it failed. Waits for it to
    // end (at most 30 s) only when asked to by Reap.
    int64_t Second(const std::string& arg)
    {
        second_ = std::make_unique<Process>();
        const int64_t at = wallNs();
        if (!second_->Start({programPath(), "/profiledir=" + profile_.path(), arg}, rig_.Env()))
            return 0;
        return at;
    }
    // The second start's exit code (-1 when it still ran after 30 s).
    int Reap() { return second_ ? second_->Wait(30000) : 0; }

    // SIGTERM to the program: the milliseconds to its end, < 0 when it still
    // ran after 20 s (it is then killed).
    double Terminate()
    {
        const int64_t at = wallNs();
        kill(process_.Pid(), SIGTERM);
        pollfd p{pidfd_, POLLIN, 0};
        const bool ended = pidfd_ >= 0 && poll(&p, 1, 20000) == 1;
        const double ms = msBetween(at, wallNs());
        process_.Stop(1000);
        return ended ? ms : -1;
    }

    pid_t Pid() const { return process_.Pid(); }
    bool Running() { return process_.Running(); }
    unsigned short Port() const { return port_; }
    std::string Output() const { return process_.Output(); }

  private:
    Rig& rig_;
    TempDir profile_;
    unsigned short port_;
    bool ok_ = false;
    Process process_;
    int pidfd_ = -1;
    size_t registerMark_ = 0;
    std::unique_ptr<Process> second_;
};

// A SIPp answering machine for calls-many calls, watched on the wire.
// SIPp's own limit of the whole run is raised past the bench's windows.
std::unique_ptr<Sipp> answeringMachine(Rig& rig, int calls)
{
    SippOptions o;
    o.scenario = "uas_answer.xml";
    o.calls = calls;
    o.extra = {"-timeout", std::to_string(4 * windowSeconds() + 120) + "s"};
    auto uas = std::make_unique<Sipp>(o);
    if (uas->Start())
        rig.wire.Watch(uas->Port());
    return uas;
}

struct Span
{
    ProcessUse use;
    ResidentKiB memory;
};

// The process over the window, after the settling time.
Span watch(pid_t pid, int settleMs)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    const ProcessSample a = procSample(pid);
    std::this_thread::sleep_for(std::chrono::seconds(windowSeconds()));
    const ProcessSample b = procSample(pid);
    return {procUse(a, b), procResident(pid)};
}

void count(benchmark::State& state, const std::string& prefix, const Span& w)
{
    state.counters[prefix + "wakeups_per_s"] = w.use.wakeupsPerS;
    state.counters[prefix + "cpu_pct"] = w.use.cpuPercent;
    state.counters[prefix + "rss_MiB"] = mib(w.memory.total);
    state.counters[prefix + "anon_MiB"] = mib(w.memory.anonymous);
    state.counters[prefix + "heap_MiB"] = mib(w.memory.heap);
}

void printThreads(const char* title, const ProcessUse& use)
{
    fprintf(stderr, "%s: %.1f wake-ups/s, %.2f %% CPU\n", title, use.wakeupsPerS, use.cpuPercent);
    fprintf(stderr, "  %-22s %12s %8s\n", "thread", "wake-ups/s", "CPU %");
    for (const ThreadUse& t : use.threads)
        fprintf(stderr, "  %-22s %12.1f %8.2f\n", t.label.c_str(), t.wakeupsPerS, t.cpuPercent);
}

std::string counterName(std::string name)
{
    for (char& c : name) {
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return name;
}

// Gives up with the reason and what the program printed.
void skip(benchmark::State& state, const std::string& why, Vorn& vorn)
{
    const std::string text =
        why + (vorn.Running() ? "" : " (vorn has ended)") + "\n" + vorn.Output();
    state.SkipWithError(text.c_str());
}

// Starts the program and waits for its registration; false (the benchmark
// given up) when either does not come.
bool startRegistered(benchmark::State& state, Vorn& vorn)
{
    if (!vorn.Start()) {
        skip(state, "vorn not started", vorn);
        return false;
    }
    if (!vorn.AwaitRegistered()) {
        skip(state, "not registered within 30 s", vorn);
        return false;
    }
    return true;
}

void Footprint(benchmark::State& state)
{
    Rig rig;
    if (!rig.Ready(state))
        return;
    Vorn vorn(rig);
    if (!startRegistered(state, vorn))
        return;
    for (auto _ : state) {
        const Span idle = watch(vorn.Pid(), 2000);

        std::unique_ptr<Sipp> uas = answeringMachine(rig, 1);
        const size_t mark = rig.wire.Count();
        vorn.Second("/vorn=sip:bob@" + uas->HostPort());
        if (!vorn.AwaitRequest(uas->Port(), "ACK", mark))
            return skip(state, "call not set up within 30 s\n" + uas->Report(), vorn);
        vorn.Reap();
        const Span call = watch(vorn.Pid(), 2000);
        if (!vorn.Running())
            return skip(state, "vorn ended during the call", vorn);

        const size_t end = rig.wire.Count();
        vorn.Second("/vorn=HANGUP");
        if (!vorn.AwaitAnswer(200, "BYE", end))
            return skip(state, "call not ended within 30 s\n" + uas->Report(), vorn);
        vorn.Reap();
        state.SetIterationTime(2.0 * windowSeconds());

        count(state, "idle_", idle);
        count(state, "call_", call);
        for (const ThreadUse& t : call.use.threads) {
            state.counters["call_thr_" + counterName(t.label) + "_wakeups_per_s"] = t.wakeupsPerS;
            state.counters["call_thr_" + counterName(t.label) + "_cpu_pct"] = t.cpuPercent;
        }
        printThreads("idle", idle.use);
        printThreads("call", call.use);
    }
    vorn.Terminate();
}
BENCHMARK(Footprint)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void SecondStartCall(benchmark::State& state)
{
    Rig rig;
    if (!rig.Ready(state))
        return;
    Vorn vorn(rig);
    if (!startRegistered(state, vorn))
        return;
    std::unique_ptr<Sipp> uas = answeringMachine(rig, static_cast<int>(state.max_iterations));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::vector<double> invite, bye;
    for (auto _ : state) {
        size_t mark = rig.wire.Count();
        SipDatagram d;
        int64_t at = vorn.Second("/vorn=sip:bob@" + uas->HostPort());
        if (!vorn.AwaitRequest(uas->Port(), "INVITE", mark, &d))
            return skip(state, "no INVITE within 30 s\n" + uas->Report(), vorn);
        invite.push_back(msBetween(at, d.ns));
        if (!vorn.AwaitRequest(uas->Port(), "ACK", mark))
            return skip(state, "call not set up within 30 s\n" + uas->Report(), vorn);
        vorn.Reap();

        mark = rig.wire.Count();
        at = vorn.Second("/vorn=HANGUP");
        if (!vorn.AwaitRequest(uas->Port(), "BYE", mark, &d))
            return skip(state, "no BYE within 30 s\n" + uas->Report(), vorn);
        bye.push_back(msBetween(at, d.ns));
        if (!vorn.AwaitAnswer(200, "BYE", mark))
            return skip(state, "BYE not answered within 30 s\n" + uas->Report(), vorn);
        vorn.Reap();
        // The window hears of the call's end from its engine a moment after
        // the BYE's answer, and a call command finding the call still there
        // is dropped; the next iteration waits that moment out (outside the
        // times measured).
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        state.SetIterationTime((invite.back() + bye.back()) / 1000.0);
    }
    state.counters["invite_ms"] = median(invite);
    state.counters["invite_max_ms"] = *std::max_element(invite.begin(), invite.end());
    state.counters["bye_ms"] = median(bye);
    state.counters["bye_max_ms"] = *std::max_element(bye.begin(), bye.end());
    vorn.Terminate();
}
BENCHMARK(SecondStartCall)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void StartAndExit(benchmark::State& state)
{
    Rig rig;
    if (!rig.Ready(state))
        return;
    WindowMaps maps(rig.xvfb.Display());
    if (!maps.Open()) {
        state.SkipWithError("cannot open the X display");
        return;
    }
    std::vector<double> map, exit;
    std::string title;
    for (auto _ : state) {
        Vorn vorn(rig);
        maps.Drain();
        const int64_t at = vorn.Start();
        if (!at)
            return skip(state, "vorn not started", vorn);
        const int64_t mapped = vorn.AwaitMap(maps, &title);
        if (!mapped)
            return skip(state, "no window mapped within 30 s", vorn);
        map.push_back(msBetween(at, mapped));
        if (!vorn.AwaitRegistered())
            return skip(state, "not registered within 30 s", vorn);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const double ms = vorn.Terminate();
        if (ms < 0)
            return skip(state, "no end within 20 s of SIGTERM", vorn);
        exit.push_back(ms);
        state.SetIterationTime(map.back() / 1000.0);
    }
    fprintf(stderr, "first window mapped: \"%s\"\n", title.c_str());
    state.counters["map_ms"] = median(map);
    state.counters["map_max_ms"] = *std::max_element(map.begin(), map.end());
    state.counters["exit_ms"] = median(exit);
    state.counters["exit_max_ms"] = *std::max_element(exit.begin(), exit.end());
}
BENCHMARK(StartAndExit)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
