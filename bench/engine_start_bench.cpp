// The engine as its own process (the test driver, vorn-engine-driver), as a
// user's machine starts it: default sound settings, SIP on loopback.
//
//   StartToOptions  from fork to the first 200 answer to an OPTIONS request
//                   that we send every millisecond to the engine's SIP port.
//                   Sound devices probed before SIP binds show here.
//   IdleRegistered  registered with a SIPp registrar, then idle: resident
//                   memory of the process, and how many of its mapped
//                   libraries are Qt or X11 ones (the engine uses neither).
//
// Needs sipp on PATH. Results depend heavily on machine load.

#include "bench/BenchSupport.h"
#include "config/Settings.h"

#include <algorithm>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <signal.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Default sound settings (the sound library is loaded and asked as on a
// user's machine); SIP on 127.0.0.1 at `port`.
bool write_settings(const std::string& dir, unsigned short port, const std::string& registrar)
{
    Settings s;
    UaConf::Account& acc = s.uaConf.accounts.front();
    acc.user = "bench";
    acc.reg_server = registrar.empty() ? "127.0.0.1" : registrar;
    acc.reg_expires = registrar.empty() ? 0 : 600;
    s.uaConf.localAddress = "127.0.0.1:" + std::to_string(port);
    return s.Write(dir + "/vorn.json") == 0;
}

// The driver with its standard input on a pipe (kept open: closing it would
// end the driver) and its standard output read line by line.
class Driver
{
  public:
    explicit Driver(const std::string& profile)
    {
        int in[2], out[2];
        if (pipe(in) || pipe(out))
            return;
        start_ = Clock::now();
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            close(in[1]);
            close(out[0]);
            execl(VORN_ENGINE_DRIVER, VORN_ENGINE_DRIVER, "--profiledir", profile.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        in_ = in[1];
        out_ = out[0];
    }
    ~Driver()
    {
        if (in_ >= 0) {
            (void)!write(in_, "QUIT\n", 5);
            close(in_);
        }
        for (int i = 0; pid_ > 0 && i < 500; i++) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0)
            close(out_);
    }
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    pid_t Pid() const { return pid_; }
    Clock::time_point Started() const { return start_; }

    // True once an output line holds `text`.
    bool WaitFor(const std::string& text, int timeoutMs)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            size_t nl;
            while ((nl = partial_.find('\n')) != std::string::npos) {
                const std::string line = partial_.substr(0, nl);
                partial_.erase(0, nl + 1);
                if (line.find(text) != std::string::npos)
                    return true;
            }
            const int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
            if (left <= 0)
                return false;
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, left) <= 0)
                return false;
            char buf[4096];
            const ssize_t n = read(out_, buf, sizeof(buf));
            if (n <= 0)
                return false;
            partial_.append(buf, static_cast<size_t>(n));
        }
    }

  private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string partial_;
    Clock::time_point start_;
};

std::string options_request(unsigned short from, unsigned short to, int n)
{
    const std::string branch =
        "z9hG4bK-bench-" + std::to_string(getpid()) + "-" + std::to_string(n);
    return "OPTIONS sip:bench@127.0.0.1:" + std::to_string(to) +
           " SIP/2.0\r\n"
           "Via: SIP/2.0/UDP 127.0.0.1:" +
           std::to_string(from) + ";branch=" + branch +
           ";rport\r\n"
           "Max-Forwards: 70\r\n"
           "From: <sip:probe@127.0.0.1>;tag=bench" +
           std::to_string(n) +
           "\r\n"
           "To: <sip:bench@127.0.0.1>\r\n"
           "Call-ID: bench-" +
           std::to_string(getpid()) + "-" + std::to_string(n) +
           "\r\n"
           "CSeq: 1 OPTIONS\r\n"
           "Content-Length: 0\r\n\r\n";
}

// Milliseconds from the driver's fork to the first 200 answer; < 0 when
// none came within 5 s.
double start_to_options(const std::string& profile, unsigned short port)
{
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in self{};
    self.sin_family = AF_INET;
    self.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t alen = sizeof(self);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&self), sizeof(self)) ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&self), &alen)) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);

    Driver d(profile);
    double ms = -1;
    for (int n = 0; n < 5000 && ms < 0; n++) {
        const std::string req = options_request(ntohs(self.sin_port), port, n);
        (void)sendto(fd, req.data(), req.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 1) <= 0)
            continue;
        char buf[4096];
        const ssize_t got = recv(fd, buf, sizeof(buf) - 1, 0);
        if (got > 12 && !memcmp(buf, "SIP/2.0 200", 11))
            ms = std::chrono::duration<double, std::milli>(Clock::now() - d.Started()).count();
    }
    close(fd);
    return ms;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1) + 0.5));
    return v[i];
}

void StartToOptions(benchmark::State& state)
{
    Profile profile;
    std::vector<double> ms;
    for (auto _ : state) {
        const unsigned short port = free_udp_port();
        if (!write_settings(profile.dir, port, "")) {
            state.SkipWithError("settings not written");
            return;
        }
        const double t = start_to_options(profile.dir, port);
        if (t < 0) {
            state.SkipWithError("no answer to OPTIONS within 5 s");
            return;
        }
        ms.push_back(t);
        state.SetIterationTime(t / 1000.0);
    }
    state.counters["median_ms"] = percentile(ms, 0.5);
    state.counters["p90_ms"] = percentile(ms, 0.9);
}
BENCHMARK(StartToOptions)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

// A registrar that takes any REGISTER and ends after the first.
const char kRegistrar[] = R"(<?xml version="1.0" encoding="ISO-8859-1" ?>
<scenario name="registrar">
  <recv request="REGISTER"/>
  <send>
    <![CDATA[
SIP/2.0 200 OK
[last_Via:]
[last_From:]
[last_To:];tag=[pid]reg[call_number]
[last_Call-ID:]
[last_CSeq:]
[last_Contact:];expires=600
Expires: 600
Content-Length: 0

]]>
  </send>
</scenario>
)";

long status_kib(pid_t pid, const char* field)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line)) {
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + strlen(field));
    }
    return -1;
}

// Mapped shared objects whose file name holds one of the texts.
int mapped_libraries(pid_t pid, const std::vector<std::string>& texts)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    std::set<std::string> found;
    while (std::getline(f, line)) {
        const size_t slash = line.find('/');
        if (slash == std::string::npos)
            continue;
        const std::string path = line.substr(slash);
        for (const auto& t : texts)
            if (path.find(t) != std::string::npos)
                found.insert(path);
    }
    return static_cast<int>(found.size());
}

void IdleRegistered(benchmark::State& state)
{
    Profile profile;
    const std::string scenario = profile.dir + "/registrar.xml";
    std::ofstream(scenario) << kRegistrar;
    const unsigned short regPort = free_udp_port();
    const pid_t sipp = fork();
    if (sipp == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execlp("sipp", "sipp", "-sf", scenario.c_str(), "-i", "127.0.0.1", "-p",
               std::to_string(regPort).c_str(), "-m", "1", "-nostdin", "-timeout", "30s",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    // SIPp binds within a moment; a REGISTER sent before is sent again.
    const unsigned short port = free_udp_port();
    if (!write_settings(profile.dir, port, "127.0.0.1:" + std::to_string(regPort))) {
        state.SkipWithError("settings not written");
        kill(sipp, SIGTERM);
        waitpid(sipp, nullptr, 0);
        return;
    }
    Driver d(profile.dir);
    const bool registered = d.WaitFor("regState=2", 20000);
    long rss = -1;
    for (auto _ : state) {
        // Idle: whatever start-up allocated has settled.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        rss = status_kib(d.Pid(), "VmRSS:");
        state.SetIterationTime(2);
    }
    kill(sipp, SIGTERM);
    waitpid(sipp, nullptr, 0);
    if (!registered) {
        state.SkipWithError("no registration within 20 s");
        return;
    }
    state.counters["rss_KiB"] = static_cast<double>(rss);
    state.counters["qt_libs"] = mapped_libraries(d.Pid(), {"libQt6"});
    state.counters["x11_libs"] = mapped_libraries(d.Pid(), {"libX11", "libxcb"});
    state.counters["libs_total"] = mapped_libraries(d.Pid(), {".so"});
}
BENCHMARK(IdleRegistered)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
