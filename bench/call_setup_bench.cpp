// Call set-up time and CPU cost of a connected G.711 call: our SIP core
// (engine/ua) on 127.0.0.1 dials a SIPp answering peer.
//
//   CallSetup    one SIPp process answers every call (100, 180, 200); each
//                iteration is one call, timed on the wire from our INVITE
//                to our ACK. Counters give the median and 90th percentile of
//                that time and of ua_connect -> established event.
//   InviteToAckVsSipp
//                side by side in one run: our core's calls to a SIPp
//                answering peer, and SIPp's own client calling the same kind
//                of SIPp peer, both timed the same way on the loopback wire
//                (a packet socket's kernel time stamps, INVITE to ACK of each
//                Call-ID). Counters: both medians and their ratio. Needs the
//                right to open a packet socket (root or CAP_NET_RAW).
//   G711CallCpu  one PCMU call, RTP both ways (SIPp echoes what we send),
//                silent nullaudio devices; the process's CPU time during the
//                connected period, scaled to one minute, next to the same
//                measurement with the core idle.
//
// Needs sipp on PATH. Results depend heavily on machine load.

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <linux/if_packet.h>
#include <map>
#include <mutex>
#include <net/ethernet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/udp.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern "C" {
#include <re.h>
}

#include "bench/BenchSupport.h"
#include "engine/ua/audio.h"
#include "engine/ua/call.h"
#include "engine/ua/conf.h"
#include "engine/ua/module.h"
#include "engine/ua/rtp_stream.h"
#include "engine/ua/ua.h"

namespace {

using Clock = std::chrono::steady_clock;

// --- what the SIP stack sends and receives, and the core's events --------

struct Wire
{
    // Each time point is valid only once its seen flag is set. dial replaces the whole struct
    // before a call, so the flags speak of the current call alone.
    Clock::time_point invite_tx{};
    Clock::time_point ack_tx{};
    Clock::time_point established{};
    bool invite_seen = false;
    bool ack_seen = false;
    bool established_seen = false;
    // A count and not a flag, because hang_up waits for it to rise above the value it read before
    // hanging up.
    unsigned bye_ok_rx = 0;
    unsigned closed = 0;
};
Wire g_wire;

// Stops re_main as soon as this is true; checked after every traced message
// and every core event.
std::function<bool()> g_until;

void check_until()
{
    // Outside loop_until the predicate is empty, so a message traced while no loop runs, for
    // instance from within ua_connect, only leaves its time stamp and cancels nothing.
    if (g_until && g_until())
        re_cancel();
}

bool starts_with(const uint8_t* pkt, size_t len, const char* prefix)
{
    // The packet has a length and no terminating null, so the length is checked before memcmp
    // touches the bytes.
    size_t n = strlen(prefix);
    return len >= n && memcmp(pkt, prefix, n) == 0;
}

bool contains(const uint8_t* pkt, size_t len, const char* needle)
{
    std::string_view text(reinterpret_cast<const char*>(pkt), len);
    return text.find(needle) != std::string_view::npos;
}

// Takes the wire times from the stack's own trace. The 200 for a BYE is told from the one for an
// INVITE by the method that ends its CSeq line.
void on_trace(bool tx, enum sip_transp, const struct sa*, const struct sa*, const uint8_t* pkt,
              size_t len, void*)
{
    // Read before the text is looked at, so that the matching does not add to the measured time.
    Clock::time_point now = Clock::now();
    if (tx && starts_with(pkt, len, "INVITE ") && !g_wire.invite_seen) {
        // Only the first: a retransmission is part of the set-up time.
        g_wire.invite_tx = now;
        g_wire.invite_seen = true;
    } else if (tx && starts_with(pkt, len, "ACK ") && !g_wire.ack_seen) {
        g_wire.ack_tx = now;
        g_wire.ack_seen = true;
    } else if (!tx && starts_with(pkt, len, "SIP/2.0 200") && contains(pkt, len, " BYE\r\n")) {
        ++g_wire.bye_ok_rx;
    }
    check_until();
}

void on_event(struct ua*, enum ua_event ev, struct call*, const char*, void*)
{
    // Only the first established event sets the time.
    if (ev == UA_EVENT_CALL_ESTABLISHED && !g_wire.established_seen) {
        g_wire.established = Clock::now();
        g_wire.established_seen = true;
    } else if (ev == UA_EVENT_CALL_CLOSED) {
        ++g_wire.closed;
    }
    check_until();
}

// Ends re_main when the time is up; loop_until then finds out for itself whether its condition
// held.
void on_deadline(void*)
{
    re_cancel();
}

// Runs libre's loop until done() or ms have passed; whether done() held.
bool loop_until(std::function<bool()> done, unsigned ms)
{
    // The condition may hold already, and then perhaps no further message would come to stop the
    // loop before the deadline.
    if (done && done())
        return true;
    g_until = std::move(done);
    struct tmr deadline;
    tmr_init(&deadline);
    tmr_start(&deadline, ms, on_deadline, nullptr);
    re_main(nullptr);
    // The timer lives on this stack frame while libre keeps a pointer to it, so it must be
    // cancelled before the function returns. When the deadline itself ended the loop, this does no
    // harm.
    tmr_cancel(&deadline);
    // Asked again because re_main returns in the same way for the deadline as for the condition.
    // Without a condition the result is false.
    bool reached = g_until && g_until();
    g_until = nullptr;
    return reached;
}

void loop_for(unsigned ms)
{
    // With no condition only the deadline ends the loop, so it runs for the full time.
    loop_until(nullptr, ms);
}

// --- the core on loopback -----------------------------------------------

class Core
{
  public:
    // Brings the stack up step by step: library, configuration, modules, event handler, user
    // agent, trace. Each step that can fail runs only if those before it succeeded, so error_
    // keeps the first failure for the benchmarks to check.
    Core()
    {
        error_ = libre_init();
        if (error_)
            return;
        library_ = true;
        struct config* cfg = conf_config();
        conf_defaults(cfg);
        str_ncpy(cfg->sip.local, "127.0.0.1", sizeof(cfg->sip.local));
        // The devices named here come from the nullaudio module loaded below, so no sound hardware
        // is needed.
        str_ncpy(cfg->audio.src_mod, "nullaudio", sizeof(cfg->audio.src_mod));
        str_ncpy(cfg->audio.play_mod, "nullaudio", sizeof(cfg->audio.play_mod));
        str_ncpy(cfg->audio.alert_mod, "nullaudio", sizeof(cfg->audio.alert_mod));
        module_init();
        error_ = module_load(nullptr, "g711");
        if (!error_)
            error_ = module_load(nullptr, "nullaudio");
        if (!error_)
            error_ = uag_event_register(on_event, nullptr);
        if (!error_)
            error_ = ua_init("vorn-bench", false, true, false, false, false);
        if (!error_)
            error_ = ua_alloc(&ua_, "<sip:alice@127.0.0.1>;regint=0", nullptr, "alice");
        // Replaces the engine's printing trace (off anyway) with our clock.
        if (!error_)
            sip_set_trace_handler(uag_sip(), on_trace);
    }
    ~Core()
    {
        // Undoes the constructor in reverse: the account goes before the stack it belongs to, and
        // modules are unloaded before the library closes. The short loop in between gives libre a
        // chance to handle what closing has left pending.
        mem_deref(ua_);
        ua_close();
        uag_event_unregister_all();
        loop_for(10);
        module_close();
        if (library_)
            libre_close();
    }
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    int Error() const { return error_; }
    struct ua* Ua() const { return ua_; }

  private:
    int error_ = 0;
    bool library_ = false;
    struct ua* ua_ = nullptr;
};

Core& core()
{
    // Built on first use and shared by all benchmarks, so start-up is paid once and its cost stays
    // out of the timed calls.
    static Core c;
    return c;
}

// --- SIPp as the answering peer -----------------------------------------

bool udp_bound(unsigned short port)
{
    std::ifstream table("/proc/net/udp");
    std::string line;
    // The first line holds the column titles.
    std::getline(table, line);
    while (std::getline(table, line)) {
        unsigned local = 0;
        // An entry starts like "12: 0100007F:13C4", with the port in hex, here 5060. The starred
        // fields are read but not stored, so a match returns 1.
        if (sscanf(line.c_str(), " %*d: %*x:%x", &local) == 1 && local == port)
            return true;
    }
    return false;
}

class SippUas
{
  public:
    // Starts SIPp for a fixed number of calls and returns once it listens, or after about 5 s.
    // Callers must check Ok() before dialling and must place no more calls than they announced
    // here, as SIPp ends after the last one.
    SippUas(int calls, bool rtp_echo)
    {
        port_ = free_udp_port();
        unsigned short media = free_udp_port();
        std::vector<std::string> args = {"sipp",
                                         "-sf",
                                         std::string(VORN_SOURCE_DIR) +
                                             "/tests/engine/scenarios/uas_answer.xml",
                                         "-i",
                                         "127.0.0.1",
                                         "-p",
                                         std::to_string(port_),
                                         "-t",
                                         "u1",
                                         "-m",
                                         std::to_string(calls),
                                         "-mp",
                                         std::to_string(media),
                                         "-nostdin",
                                         "-timeout",
                                         "120s",
                                         "-timeout_error"};
        if (rtp_echo)
            args.push_back("-rtp_echo");
        pid_ = fork();
        if (pid_ == 0) {
            // Sends SIPp's screen output away, so that it does not mix with the benchmark's
            // report.
            int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            std::vector<char*> argv;
            for (auto& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            // execvp returns only if it failed. _exit then ends the child without running the exit
            // handlers and stream flushes it inherited from the benchmark.
            execvp("sipp", argv.data());
            _exit(127);
        }
        // A bound port is the sign that SIPp can receive. An INVITE sent earlier would be lost,
        // and its retransmission would count as set-up time. 500 rounds of 10 ms make the limit of
        // 5 s.
        for (int i = 0; pid_ > 0 && i < 500 && !udp_bound(port_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ok_ = pid_ > 0 && udp_bound(port_);
    }
    ~SippUas()
    {
        // The fork failed, so there is no child to wait for.
        if (pid_ <= 0)
            return;
        // It ends by itself after its last call's linger time.
        for (int i = 0; i < 500; ++i) {
            // WNOHANG makes this return 0 while SIPp still runs. Getting the pid back also reaps
            // the child, so no zombie is left behind.
            if (waitpid(pid_, nullptr, WNOHANG) == pid_)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Still there after about 5 s, for example because fewer calls came than announced. The
        // blocking wait then reaps it.
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    SippUas(const SippUas&) = delete;
    SippUas& operator=(const SippUas&) = delete;

    bool Ok() const { return ok_; }
    unsigned short Port() const { return port_; }
    std::string Target() const { return "sip:bob@127.0.0.1:" + std::to_string(port_); }

  private:
    pid_t pid_ = -1;
    unsigned short port_ = 0;
    bool ok_ = false;
};

// --- one call -------------------------------------------------------------

struct SetupTimes
{
    double wire_ms; // INVITE sent -> ACK sent
    double api_ms;  // ua_connect -> established event
};

// Dials and waits for the established call; the call is left up.
bool dial(const std::string& target, struct call** callp, SetupTimes* times, std::string* why)
{
    // Clears the flags of the call before; with the old ones still set, the wait below would end
    // at once with old times.
    g_wire = Wire{};
    Clock::time_point start = Clock::now();
    int err = ua_connect(core().Ua(), callp, nullptr, target.c_str(), nullptr, nullptr);
    if (err) {
        *why = "ua_connect: " + std::string(strerror(err));
        return false;
    }
    // Both are needed, since each gives one of the two times below, and waiting for both makes
    // their order unimportant.
    if (!loop_until([] { return g_wire.ack_seen && g_wire.established_seen; }, 10000)) {
        *why = "call not established within 10 s";
        return false;
    }
    auto ms = [](Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count();
    };
    // The wire time leaves out what ua_connect does before the INVITE is sent; the time below
    // includes it, as start was taken before the call.
    times->wire_ms = ms(g_wire.ack_tx - g_wire.invite_tx);
    times->api_ms = ms(g_wire.established - start);
    return true;
}

void hang_up(struct call** callp)
{
    // Read before hanging up, so that a quick answer is not missed. If no 200 arrives, the wait
    // ends after 5 s and the caller goes on.
    unsigned before = g_wire.bye_ok_rx;
    ua_hangup(core().Ua(), *callp, 0, nullptr);
    *callp = nullptr;
    loop_until([before] { return g_wire.bye_ok_rx > before; }, 5000);
}

// Takes the values by copy because it sorts them; the caller's order stays as it was.
double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    // Nearest rank.
    size_t rank = static_cast<size_t>(p / 100.0 * static_cast<double>(v.size()) + 0.999999);
    // Adding just under 1 and cutting off rounds up: p90 of 100 values gives rank 90 and so v[89],
    // the median of 5 values gives 2.5, rank 3 and v[2]. The clamp turns rank 0, from p = 0, into
    // the smallest value.
    rank = std::clamp<size_t>(rank, 1, v.size());
    return v[rank - 1];
}

// Used for the iteration count and for the number of calls SIPp is told to answer, so the two stay
// in step.
constexpr int kSetupCalls = 100;

void CallSetup(benchmark::State& state)
{
    if (core().Error()) {
        state.SkipWithError("core did not start");
        return;
    }
    // One warm-up call first (first-use allocations, module state).
    SippUas uas(kSetupCalls + 1, false);
    // From here on each return runs the destructor of uas, which waits for SIPp to end.
    if (!uas.Ok()) {
        state.SkipWithError("sipp did not start");
        return;
    }
    const std::string target = uas.Target();
    struct call* call = nullptr;
    SetupTimes t{};
    std::string why;
    if (!dial(target, &call, &t, &why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    hang_up(&call);

    std::vector<double> wire;
    std::vector<double> api;
    for (auto _ : state) {
        if (!dial(target, &call, &t, &why)) {
            state.SkipWithError(why.c_str());
            break;
        }
        // In seconds, as the library expects. Only the wire time is reported, so hanging up does
        // not count although it happens inside the loop.
        state.SetIterationTime(t.wire_ms / 1000.0);
        wire.push_back(t.wire_ms);
        api.push_back(t.api_ms);
        hang_up(&call);
    }
    state.counters["calls"] = static_cast<double>(wire.size());
    state.counters["invite_ack_median_ms"] = percentile(wire, 50);
    state.counters["invite_ack_p90_ms"] = percentile(wire, 90);
    state.counters["invite_ack_max_ms"] = percentile(wire, 100);
    state.counters["connect_established_median_ms"] = percentile(api, 50);
    state.counters["connect_established_p90_ms"] = percentile(api, 90);
}
// The iteration count is fixed because SIPp answers exactly that many calls plus the warm-up. If
// the library chose the count itself, the calls could run out.
BENCHMARK(CallSetup)->Iterations(kSetupCalls)->UseManualTime()->Unit(benchmark::kMillisecond);

// --- the loopback wire, as a packet socket sees it ------------------------

// Kernel time stamps of every INVITE and ACK on lo, by Call-ID.
class WireSniffer
{
  public:
    WireSniffer()
    {
        // SOCK_DGRAM makes the kernel strip the link header, so the data that take() gets starts
        // at the IP header. Without the right to open such a socket fd_ stays negative, and Ok()
        // tells the caller.
        fd_ = socket(AF_PACKET, SOCK_DGRAM, htons(ETH_P_IP));
        if (fd_ < 0)
            return;
        sockaddr_ll addr{};
        addr.sll_family = AF_PACKET;
        addr.sll_protocol = htons(ETH_P_IP);
        addr.sll_ifindex = static_cast<int>(if_nametoindex("lo"));
        int on = 1;
        // The kernel stamps each packet as it passes, so the times do not depend on when the
        // reading thread wakes up.
        if (bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) ||
            setsockopt(fd_, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof(on))) {
            close(fd_);
            fd_ = -1;
            return;
        }
        // Started last, when the socket is ready, since run() uses fd_ from its first step.
        thread_ = std::thread([this] { run(); });
    }
    ~WireSniffer()
    {
        // The order matters: the thread sees the flag within one poll timeout, is joined, and only
        // then is the socket it reads from closed.
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (fd_ >= 0)
            close(fd_);
    }
    WireSniffer(const WireSniffer&) = delete;
    WireSniffer& operator=(const WireSniffer&) = delete;

    bool Ok() const { return fd_ >= 0; }

    // INVITE to ACK in ms of every call whose INVITE went to that UDP
    // port (other programs' calls on lo are left out).
    std::vector<double> InviteToAck(unsigned short port) { return span(port, false); }
    // From the 200 answering the INVITE to the ACK, of the same calls.
    std::vector<double> OkToAck(unsigned short port) { return span(port, true); }

  private:
    struct Times
    {
        // Zero stands for not seen yet, in all three times.
        int64_t invite_ns = 0;
        int64_t ok_ns = 0;
        int64_t ack_ns = 0;
        unsigned short port = 0;
    };

    // Locks because the reading thread may still be adding calls. A call counts only if its
    // INVITE, the chosen start and a later ACK were all seen, so half-captured calls are left out.
    // A difference of 1500000 ns becomes 1.5 ms.
    std::vector<double> span(unsigned short port, bool fromOk)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<double> out;
        for (const auto& [id, c] : calls_) {
            const int64_t from = fromOk ? c.ok_ns : c.invite_ns;
            if (c.port == port && c.invite_ns && from && c.ack_ns > from)
                out.push_back(static_cast<double>(c.ack_ns - from) / 1e6);
        }
        return out;
    }

    void run()
    {
        std::vector<uint8_t> buf(65536);
        char control[256];
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            // The timeout of 50 ms lets the loop look at stop_ even when no packet comes.
            if (poll(&p, 1, 50) <= 0)
                continue;
            // Receives the packet's link-level address, whose packet type tells below whether it
            // was leaving or arriving.
            sockaddr_ll from{};
            iovec iov{buf.data(), buf.size()};
            msghdr msg{};
            msg.msg_name = &from;
            msg.msg_namelen = sizeof(from);
            msg.msg_iov = &iov;
            msg.msg_iovlen = 1;
            msg.msg_control = control;
            // recvmsg overwrites this with the length it used, so the header is built anew for
            // every packet.
            msg.msg_controllen = sizeof(control);
            const ssize_t n = recvmsg(fd_, &msg, 0);
            // Loopback shows each packet leaving and arriving: keep one.
            if (n <= 0 || from.sll_pkttype == PACKET_OUTGOING)
                continue;
            int64_t ns = 0;
            for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
                if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                    timespec ts{};
                    memcpy(&ts, CMSG_DATA(c), sizeof(ts));
                    // Widened to 64 bits before multiplying; seconds since 1970 in nanoseconds do
                    // not fit in 32.
                    ns = static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
                }
            }
            take(buf.data(), static_cast<size_t>(n), ns);
        }
    }

    void take(const uint8_t* pkt, size_t len, int64_t ns)
    {
        // Each length check comes before the read or the subtraction that relies on it, so that a
        // short packet can neither be read past its end nor make the unsigned text length wrap
        // around.
        if (len < sizeof(iphdr))
            return;
        const auto* ip = reinterpret_cast<const iphdr*>(pkt);
        // The header length is counted in 32-bit words: the usual 5 means 20 bytes, and with the 8
        // of UDP the SIP text starts at byte 28.
        const size_t ihl = ip->ihl * 4u;
        if (ip->protocol != IPPROTO_UDP || len < ihl + sizeof(udphdr))
            return;
        std::string_view sip(reinterpret_cast<const char*>(pkt + ihl + sizeof(udphdr)),
                             len - ihl - sizeof(udphdr));
        // rfind with position 0 tries only the start of the text, so this is a prefix test that
        // does not search the whole message.
        const bool invite = sip.rfind("INVITE ", 0) == 0;
        const bool ack = sip.rfind("ACK ", 0) == 0;
        const bool ok =
            sip.rfind("SIP/2.0 200", 0) == 0 && sip.find(" INVITE\r\n") != std::string_view::npos;
        if (!invite && !ack && !ok)
            return;
        const size_t h = sip.find("\r\nCall-ID:");
        if (h == std::string_view::npos)
            return;
        // Ten is the length of the line break plus "Call-ID:". Blanks after the colon are skipped,
        // so the same id written with or without them gives the same key.
        size_t b = h + 10;
        while (b < sip.size() && sip[b] == ' ')
            ++b;
        const size_t e = sip.find("\r\n", b);
        const std::string id(sip.substr(b, e - b));
        std::lock_guard<std::mutex> lock(mutex_);
        // Creates an entry with zero times when the id is new, whichever of the three messages
        // comes first.
        Times& t = calls_[id];
        // The first of each: a retransmission is part of the set-up time.
        if (invite && !t.invite_ns) {
            t.invite_ns = ns;
            // The destination port of the INVITE tells which SIPp peer was called, and span()
            // selects by it.
            t.port = ntohs(reinterpret_cast<const udphdr*>(pkt + ihl)->dest);
        }
        if (ack && !t.ack_ns)
            t.ack_ns = ns;
        if (ok && !t.ok_ns)
            t.ok_ns = ns;
    }

    int fd_ = -1;
    // Atomic because the destructor sets it while run() reads it on the other thread.
    std::atomic<bool> stop_{false};
    std::thread thread_;
    // Guards calls_, which the reading thread fills while the benchmark asks for results.
    std::mutex mutex_;
    std::map<std::string, Times> calls_;
};

// SIPp's client: one call at a time, hung up as soon as it is set up, as
// our calls in the benchmark are.
const char kSippQuickCall[] = R"(<?xml version="1.0" encoding="ISO-8859-1" ?>
<scenario name="quick_call">
  <send retrans="500">
    <![CDATA[
INVITE sip:[service]@[remote_ip]:[remote_port] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]
From: <sip:sipp@[local_ip]:[local_port]>;tag=[pid]SIPpTag00[call_number]
To: <sip:[service]@[remote_ip]:[remote_port]>
Call-ID: [call_id]
CSeq: 1 INVITE
Contact: <sip:sipp@[local_ip]:[local_port];transport=[transport]>
Max-Forwards: 70
Content-Type: application/sdp
Content-Length: [len]

v=0
o=sipp 1 1 IN IP[local_ip_type] [local_ip]
s=-
c=IN IP[media_ip_type] [media_ip]
t=0 0
m=audio [media_port] RTP/AVP 0
a=rtpmap:0 PCMU/8000

]]>
  </send>
  <recv response="100" optional="true"/>
  <recv response="180" optional="true"/>
  <recv response="200" rtd="true"/>
  <send>
    <![CDATA[
ACK sip:[service]@[remote_ip]:[remote_port] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]
From: <sip:sipp@[local_ip]:[local_port]>;tag=[pid]SIPpTag00[call_number]
To: <sip:[service]@[remote_ip]:[remote_port]>[peer_tag_param]
Call-ID: [call_id]
CSeq: 1 ACK
Max-Forwards: 70
Content-Length: 0

]]>
  </send>
  <send retrans="500">
    <![CDATA[
BYE sip:[service]@[remote_ip]:[remote_port] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]
From: <sip:sipp@[local_ip]:[local_port]>;tag=[pid]SIPpTag00[call_number]
To: <sip:[service]@[remote_ip]:[remote_port]>[peer_tag_param]
Call-ID: [call_id]
CSeq: 2 BYE
Max-Forwards: 70
Content-Length: 0

]]>
  </send>
  <recv response="200" crlf="true"/>
</scenario>
)";

// Runs SIPp's client for `calls` calls, one at a time, to target; its
// exit code.
int run_sipp_client(const std::string& target, int calls)
{
    // A writable array, since mkdtemp puts the real name in place of the X characters.
    char dir[] = "/tmp/vorn-bench-XXXXXX";
    if (!mkdtemp(dir))
        return -1;
    const std::string scenario = std::string(dir) + "/quick_call.xml";
    // The temporary stream closes at the end of this statement, so the scenario is complete on
    // disk before SIPp is started.
    std::ofstream(scenario) << kSippQuickCall;
    const std::string remote = target.substr(target.find('@') + 1);
    const std::string port = std::to_string(free_udp_port());
    const std::string count = std::to_string(calls);
    const pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        // A limit of one open call keeps the calls one after another, and the high rate makes sure
        // that SIPp does not pause between them.
        execlp("sipp", "sipp", "-sf", scenario.c_str(), "-i", "127.0.0.1", "-p", port.c_str(), "-s",
               "bob", "-m", count.c_str(), "-l", "1", "-r", "1000", "-nostdin", "-timeout", "120s",
               "-timeout_error", remote.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    // A status of -1 does not count as a normal exit, so the function returns -1 for it. If sipp
    // could not be started, the child's 127 comes back.
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        status = -1;
    // The file goes first because rmdir removes only an empty directory.
    unlink(scenario.c_str());
    rmdir(dir);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void InviteToAckVsSipp(benchmark::State& state)
{
    if (core().Error()) {
        state.SkipWithError("core did not start");
        return;
    }
    // Opened before the first call, so that every INVITE is captured.
    WireSniffer wire;
    if (!wire.Ok()) {
        state.SkipWithError("no packet socket (needs root or CAP_NET_RAW)");
        return;
    }
    double ours_ms = 0;
    double sipp_ms = 0;
    size_t ours_n = 0;
    size_t sipp_n = 0;
    unsigned short ours_port = 0;
    unsigned short sipp_port = 0;
    for (auto _ : state) {
        // Ours: one warm-up call first, as in CallSetup.
        {
            SippUas uas(kSetupCalls + 1, false);
            if (!uas.Ok()) {
                state.SkipWithError("sipp did not start");
                return;
            }
            ours_port = uas.Port();
            struct call* call = nullptr;
            SetupTimes t{};
            std::string why;
            // Runs kSetupCalls + 1 times, which matches the number of calls SIPp was told to
            // answer.
            for (int i = 0; i <= kSetupCalls; i++) {
                if (!dial(uas.Target(), &call, &t, &why)) {
                    state.SkipWithError(why.c_str());
                    return;
                }
                hang_up(&call);
            }
        }
        // SIPp's client against the same kind of peer.
        {
            // The block above has ended, and with it our peer's SIPp, so the two runs do not
            // compete for the processor.
            SippUas uas(kSetupCalls, false);
            sipp_port = uas.Port();
            if (!uas.Ok() || run_sipp_client(uas.Target(), kSetupCalls) != 0) {
                state.SkipWithError("sipp client run failed");
                return;
            }
        }
        // Let the sniffer take the last packets.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // Both runs are in the same capture; the port of each peer separates them.
        const std::vector<double> sipp = wire.InviteToAck(sipp_port);
        const std::vector<double> ours = wire.InviteToAck(ours_port);
        ours_ms = percentile(ours, 50);
        sipp_ms = percentile(sipp, 50);
        ours_n = ours.size();
        sipp_n = sipp.size();
        state.SetIterationTime(ours_ms / 1000.0);
        state.counters["ours_p90_ms"] = percentile(ours, 90);
        state.counters["ours_ok_ack_median_ms"] = percentile(wire.OkToAck(ours_port), 50);
        state.counters["sipp_ok_ack_median_ms"] = percentile(wire.OkToAck(sipp_port), 50);
        state.counters["sipp_p90_ms"] = percentile(sipp, 90);
    }
    state.counters["ours_calls"] = static_cast<double>(ours_n);
    state.counters["sipp_calls"] = static_cast<double>(sipp_n);
    state.counters["ours_median_ms"] = ours_ms;
    state.counters["sipp_median_ms"] = sipp_ms;
    // Above 1 our core is the slower one: 0.6 ms against 0.5 ms gives 1.2. Without a SIPp median
    // it stays 0 instead of dividing by zero.
    state.counters["ratio"] = sipp_ms > 0 ? ours_ms / sipp_ms : 0;
}
// One iteration already holds all the calls of both sides.
BENCHMARK(InviteToAckVsSipp)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// --- CPU time of a connected call ------------------------------------------

// The whole process (every thread: SIP loop, audio source, player, ...)
// and the calling thread alone, which runs libre's loop.
struct CpuSample
{
    // All the values are running totals, so only the difference of two samples has a meaning.
    Clock::time_point wall;
    double user_s;
    double sys_s;
    double loop_s;
};

CpuSample cpu_now()
{
    struct rusage ru
    {
    };
    // RUSAGE_SELF covers all threads of this process but not its children, so SIPp's own work is
    // not counted.
    getrusage(RUSAGE_SELF, &ru);
    struct timespec ts
    {
    };
    // Counts the calling thread only, so both samples must be taken on the thread that runs the
    // loop.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    auto secs = [](const timeval& tv) {
        return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
    };
    return {Clock::now(), secs(ru.ru_utime), secs(ru.ru_stime),
            static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9};
}

struct CpuRate
{
    double wall_s;
    double user_ms_per_min;
    double sys_ms_per_min;
    double loop_ms_per_min;
};

CpuRate cpu_rate(const CpuSample& a, const CpuSample& b)
{
    double wall = std::chrono::duration<double>(b.wall - a.wall).count();
    // From CPU seconds in the period to milliseconds per minute. Over 10 s the factor is 6000, so
    // 0.05 s of CPU time becomes 300 ms per minute.
    double scale = wall > 0 ? 60.0 / wall * 1000.0 : 0;
    return {wall, (b.user_s - a.user_s) * scale, (b.sys_s - a.sys_s) * scale,
            (b.loop_s - a.loop_s) * scale};
}

double thread_count()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // Skips the 8 characters of "Threads:"; atof passes over the white space before the
        // number.
        if (line.rfind("Threads:", 0) == 0)
            return std::atof(line.c_str() + 8);
    }
    return 0;
}

struct stream_stats call_stats(struct call* call)
{
    struct stream_stats st
    {
    };
    stream_stats(audio_strm(call_audio(call)), &st);
    return st;
}

constexpr unsigned kConnectedMs = 10000;
constexpr unsigned kIdleMs = 5000;

void G711CallCpu(benchmark::State& state)
{
    if (core().Error()) {
        state.SkipWithError("core did not start");
        return;
    }
    for (auto _ : state) {
        // The core's own cost while no call is up, for comparison.
        CpuSample idle0 = cpu_now();
        // Measured before SIPp is started and with the loop running, so it shows what the core
        // costs while waiting.
        loop_for(kIdleMs);
        CpuRate idle = cpu_rate(idle0, cpu_now());
        double idle_threads = thread_count();

        SippUas uas(1, true);
        if (!uas.Ok()) {
            state.SkipWithError("sipp did not start");
            break;
        }
        struct call* call = nullptr;
        SetupTimes t{};
        std::string why;
        if (!dial(uas.Target(), &call, &t, &why)) {
            state.SkipWithError(why.c_str());
            break;
        }
        if (std::string(audio_codec_name(call_audio(call))) != "PCMU") {
            state.SkipWithError("call did not agree on PCMU");
            // Ends the call properly, so that SIPp can finish and the destructor of uas need not
            // wait for its limit.
            hang_up(&call);
            break;
        }
        // Lets the audio threads and the echo get going first.
        loop_until([call] { return call_stats(call).n_rx >= 25; }, 3000);

        // Packet counts are taken just outside the CPU samples, so reading them adds nothing to
        // the measured CPU time.
        struct stream_stats st0 = call_stats(call);
        CpuSample c0 = cpu_now();
        loop_for(kConnectedMs);
        CpuSample c1 = cpu_now();
        // Read before hanging up, while the threads of the call still exist, and after the second
        // sample, so that reading /proc is not measured.
        double call_threads = thread_count();
        struct stream_stats st1 = call_stats(call);
        hang_up(&call);

        CpuRate busy = cpu_rate(c0, c1);
        state.SetIterationTime(busy.wall_s);
        double pkts_rx = st1.n_rx - st0.n_rx;
        double pkts_tx = st1.n_tx - st0.n_tx;
        // Without returning packets the receiving side would have had next to nothing to do, and
        // the CPU figure would look too low for a call in both directions.
        if (pkts_rx < 10) {
            state.SkipWithError("no RTP came back from the echo");
            break;
        }
        state.counters["cpu_ms_per_min"] = busy.user_ms_per_min + busy.sys_ms_per_min;
        state.counters["user_ms_per_min"] = busy.user_ms_per_min;
        state.counters["sys_ms_per_min"] = busy.sys_ms_per_min;
        state.counters["loop_thread_ms_per_min"] = busy.loop_ms_per_min;
        state.counters["threads_idle"] = idle_threads;
        state.counters["threads_in_call"] = call_threads;
        state.counters["idle_cpu_ms_per_min"] = idle.user_ms_per_min + idle.sys_ms_per_min;
        // A minute has 60000 ms, so 600 ms per minute are one percent of one processor; 300 give
        // 0.5.
        state.counters["cpu_percent"] = (busy.user_ms_per_min + busy.sys_ms_per_min) / 600.0;
        state.counters["rtp_tx_per_s"] = pkts_tx / busy.wall_s;
        state.counters["rtp_rx_per_s"] = pkts_rx / busy.wall_s;
    }
}
BENCHMARK(G711CallCpu)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
