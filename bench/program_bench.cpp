// The whole program (the vorn executable) as a user starts it, on the
// offscreen display, with a registrar of our own on loopback that answers
// every request with 200.
//
//   StartToWindow    from fork to the start lines in the log, written right
//                    after the main window is shown (the log file flushes
//                    each line).
//   StartToRegister  from fork to the first REGISTER at the registrar: the
//                    start-up timer's 1000 ms plus what the engine needs.
//   IdleRegistered   registered, then idle for 5 s: resident memory of the
//                    process, wake-ups per second of all its threads
//                    (context switches), and from SIGTERM to the process's
//                    end.
//   InCallGuiWakeups a call placed from the command line to SIPp, answered
//                    with PCMU and silent: over 5 s of the connected call,
//                    wake-ups per second of the GUI thread and of all the
//                    process's threads (context switches).
//
// bench_footprint measures the same on a real X server with kamailio, and
// in a call.
//
// Results depend heavily on machine load.

#include "bench/BenchSupport.h"
#include "bench/ProcessFigures.h"
#include "config/Settings.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// A UDP socket on 127.0.0.1 that answers each request with 200 and
// remembers when the first REGISTER came.
class Registrar
{
  public:
    Registrar()
    {
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof(a);
        if (fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 &&
            getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~Registrar()
    {
        stop_ = true;
        thread_.join();
        if (fd_ >= 0)
            close(fd_);
    }
    unsigned short Port() const { return port_; }
    std::atomic<int> registers{0};
    std::atomic<int> registered{0}; // 200 answers to REGISTER
    std::atomic<int64_t> firstRegisterNs{0};

  private:
    static std::string answer(const std::string& request)
    {
        std::istringstream in(request);
        std::string line, out = "SIP/2.0 200 OK\r\n";
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.empty())
                break;
            auto is = [&](const char* name) {
                return strncasecmp(line.c_str(), name, strlen(name)) == 0;
            };
            if (is("Via:") || is("From:") || is("Call-ID:") || is("CSeq:") || is("Contact:"))
                out += line + "\r\n";
            else if (is("To:"))
                out += line + ";tag=bench\r\n";
        }
        return out + "Expires: 600\r\nContent-Length: 0\r\n\r\n";
    }
    void run()
    {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0)
                continue;
            char buf[8192];
            sockaddr_in from{};
            socklen_t len = sizeof(from);
            const ssize_t n =
                recvfrom(fd_, buf, sizeof(buf), 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n <= 0)
                continue;
            const std::string req(buf, static_cast<size_t>(n));
            const bool reg = req.rfind("REGISTER ", 0) == 0;
            if (reg && registers++ == 0)
                firstRegisterNs = Clock::now().time_since_epoch().count();
            if (req.rfind("SIP/2.0", 0) == 0 || req.rfind("ACK ", 0) == 0)
                continue;
            const std::string a = answer(req);
            (void)sendto(fd_, a.data(), a.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
            if (reg)
                registered++;
        }
    }

    int fd_ = -1;
    unsigned short port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

void setAudioModule(UaConf::AudioCfg& cfg, const char* mod)
{
    strncpy(cfg.mod, mod, sizeof(cfg.mod) - 1);
}

bool writeSettings(const std::string& dir, unsigned short registrarPort, bool nullAudio = false)
{
    Settings s;
    if (nullAudio) {
        // No sound card needed: the call's audio runs on the null devices.
        for (UaConf::AudioCfg* cfg : {&s.uaConf.audioCfgSrc, &s.uaConf.audioCfgPlay,
                                      &s.uaConf.audioCfgAlert, &s.uaConf.audioCfgRing})
            setAudioModule(*cfg, "nullaudio");
    }
    UaConf::Account& acc = s.uaConf.accounts.front();
    acc.user = "bench";
    acc.reg_server = "127.0.0.1:" + std::to_string(registrarPort);
    acc.reg_expires = 600;
    s.uaConf.localAddress = "127.0.0.1";
    s.Logging.LogToFile = true;
    s.Logging.Flush = true;
    return s.Write(dir + "/vorn.json") == 0;
}

class Program
{
  public:
    // `extra`: one more command-line argument (e.g. a call target); the
    // program runs in the profile directory, where its status file goes.
    explicit Program(const std::string& profile, const std::string& extra = "")
    {
        start_ = Clock::now();
        pid_ = fork();
        if (pid_ == 0) {
            int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            if (chdir(profile.c_str()) != 0)
                _exit(127);
            const std::string arg = "/profiledir=" + profile;
            if (extra.empty())
                execl(VORN_EXECUTABLE, VORN_EXECUTABLE, arg.c_str(), static_cast<char*>(nullptr));
            else
                execl(VORN_EXECUTABLE, VORN_EXECUTABLE, arg.c_str(), extra.c_str(),
                      static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Program()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    pid_t Pid() const { return pid_; }
    Clock::time_point Started() const { return start_; }
    // Milliseconds from SIGTERM to the process's end; < 0 after 10 s.
    double Terminate()
    {
        const auto t = Clock::now();
        kill(pid_, SIGTERM);
        for (;;) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return msSince(t);
            }
            if (msSince(t) > 10000)
                return -1;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

  private:
    pid_t pid_ = -1;
    Clock::time_point start_;
};

// Polls until the file holds the text; false after timeoutMs.
bool waitForText(const std::string& file, const std::string& text, int timeoutMs)
{
    const auto start = Clock::now();
    while (msSince(start) < timeoutMs) {
        std::ifstream in(file);
        std::stringstream all;
        all << in.rdbuf();
        if (all.str().find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return false;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1) + 0.5))];
}

void StartToWindow(benchmark::State& state)
{
    std::vector<double> ms;
    for (auto _ : state) {
        Profile profile;
        Registrar registrar;
        if (!writeSettings(profile.dir, registrar.Port())) {
            state.SkipWithError("settings not written");
            return;
        }
        Program vorn(profile.dir);
        if (!waitForText(profile.dir + "/vorn.log", "Application started", 10000)) {
            state.SkipWithError("no start line within 10 s");
            return;
        }
        const double t = msSince(vorn.Started());
        ms.push_back(t);
        state.SetIterationTime(t / 1000.0);
        vorn.Terminate();
    }
    state.counters["median_ms"] = percentile(ms, 0.5);
    state.counters["p90_ms"] = percentile(ms, 0.9);
}
BENCHMARK(StartToWindow)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

void StartToRegister(benchmark::State& state)
{
    std::vector<double> ms;
    for (auto _ : state) {
        Profile profile;
        Registrar registrar;
        if (!writeSettings(profile.dir, registrar.Port())) {
            state.SkipWithError("settings not written");
            return;
        }
        Program vorn(profile.dir);
        const auto start = Clock::now();
        while (registrar.registers == 0 && msSince(start) < 10000)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        if (registrar.registers == 0) {
            state.SkipWithError("no REGISTER within 10 s");
            return;
        }
        const double t = std::chrono::duration<double, std::milli>(
                             Clock::time_point(Clock::duration(registrar.firstRegisterNs.load())) -
                             vorn.Started())
                             .count();
        ms.push_back(t);
        state.SetIterationTime(t / 1000.0);
        vorn.Terminate();
    }
    state.counters["median_ms"] = percentile(ms, 0.5);
    state.counters["p90_ms"] = percentile(ms, 0.9);
}
BENCHMARK(StartToRegister)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// Context switches of the process's main thread (the GUI thread) so far.
long guiThreadSwitches(pid_t pid)
{
    return procTaskSwitches("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                            "/status");
}

void IdleRegistered(benchmark::State& state)
{
    Profile profile;
    Registrar registrar;
    if (!writeSettings(profile.dir, registrar.Port())) {
        state.SkipWithError("settings not written");
        return;
    }
    Program vorn(profile.dir);
    const auto start = Clock::now();
    while (registrar.registered == 0 && msSince(start) < 10000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (registrar.registered == 0) {
        state.SkipWithError("not registered within 10 s");
        return;
    }
    double wakeups = 0;
    long rss = 0;
    for (auto _ : state) {
        // Whatever start-up and registration set going has settled.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const long before = procContextSwitches(vorn.Pid());
        std::this_thread::sleep_for(std::chrono::seconds(5));
        wakeups = (procContextSwitches(vorn.Pid()) - before) / 5.0;
        rss = procFieldValue("/proc/" + std::to_string(vorn.Pid()) + "/status", "VmRSS:");
        state.SetIterationTime(7);
    }
    state.counters["rss_MiB"] = rss / 1024.0;
    state.counters["wakeups_per_s"] = wakeups;
    state.counters["exit_ms"] = vorn.Terminate();
}
BENCHMARK(IdleRegistered)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// SIPp answering one call with PCMU on a loopback port; it sends no RTP.
class SippAnswer
{
  public:
    explicit SippAnswer(unsigned short port)
    {
        const std::string scenario =
            std::string(VORN_SOURCE_DIR) + "/tests/engine/scenarios/uas_answer.xml";
        const std::string p = std::to_string(port);
        pid_ = fork();
        if (pid_ == 0) {
            int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            execlp("sipp", "sipp", "-sf", scenario.c_str(), "-i", "127.0.0.1", "-p", p.c_str(),
                   "-t", "u1", "-m", "1", "-nostdin", "-timeout", "120s",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~SippAnswer()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

  private:
    pid_t pid_ = -1;
};

unsigned short freeUdpPort()
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(a);
    unsigned short port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    if (fd >= 0)
        close(fd);
    return port;
}

void InCallGuiWakeups(benchmark::State& state)
{
    Profile profile;
    Registrar registrar;
    if (!writeSettings(profile.dir, registrar.Port(), true)) {
        state.SkipWithError("settings not written");
        return;
    }
    const unsigned short sippPort = freeUdpPort();
    SippAnswer sipp(sippPort);
    // Called on the first registration.
    Program vorn(profile.dir, "/vorn=sip:100@127.0.0.1:" + std::to_string(sippPort));
    if (!waitForText(profile.dir + "/myfile.txt", "Connected", 20000)) {
        state.SkipWithError("no connected call within 20 s");
        return;
    }
    double gui = 0;
    double all = 0;
    for (auto _ : state) {
        // Whatever the call's start set going has settled.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const long guiBefore = guiThreadSwitches(vorn.Pid());
        const long allBefore = procContextSwitches(vorn.Pid());
        std::this_thread::sleep_for(std::chrono::seconds(5));
        gui = (guiThreadSwitches(vorn.Pid()) - guiBefore) / 5.0;
        all = (procContextSwitches(vorn.Pid()) - allBefore) / 5.0;
        state.SetIterationTime(7);
    }
    state.counters["gui_wakeups_per_s"] = gui;
    state.counters["all_wakeups_per_s"] = all;
    vorn.Terminate();
}
BENCHMARK(InCallGuiWakeups)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
