#pragma once

// The SIP messages on loopback as the kernel delivers them, seen through a
// raw UDP socket (it gets a copy of every UDP datagram for this host, with
// the kernel's receive time), for benchmarks that time the program from
// outside: the moment a datagram arrives is exact, with no peer's own
// processing in between. Needs CAP_NET_RAW (root, or the capability).
// Only datagrams to or from the watched ports that start like SIP are
// kept; media and everything else on the machine are dropped.

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/udp.h>
#include <poll.h>
#include <set>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

// CLOCK_REALTIME in nanoseconds: the clock of the kernel's receive times.
inline int64_t wallNs()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

struct SipDatagram
{
    int64_t ns = 0; // kernel receive time, CLOCK_REALTIME
    unsigned short from = 0;
    unsigned short to = 0;
    std::string firstLine;  // "INVITE sip:..." or "SIP/2.0 200 OK"
    std::string cseqMethod; // the method of its CSeq line

    bool IsRequest(const char* method) const
    {
        const size_t n = strlen(method);
        return firstLine.compare(0, n, method) == 0 && firstLine.size() > n && firstLine[n] == ' ';
    }
    bool IsAnswer(int code, const char* method) const
    {
        return firstLine.rfind("SIP/2.0 " + std::to_string(code), 0) == 0 && cseqMethod == method;
    }
};

class SipWire
{
  public:
    SipWire()
    {
        fd_ = socket(AF_INET, SOCK_RAW, IPPROTO_UDP);
        if (fd_ < 0) {
            error_ = std::string("raw UDP socket: ") + strerror(errno) + " (needs CAP_NET_RAW)";
            return;
        }
        const int on = 1;
        // All UDP of the machine comes through here: room for bursts.
        const int buffer = 8 << 20;
        if (setsockopt(fd_, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof(on)) != 0 ||
            setsockopt(fd_, SOL_SOCKET, SO_RCVBUFFORCE, &buffer, sizeof(buffer)) != 0) {
            error_ = std::string("raw UDP socket options: ") + strerror(errno);
            close(fd_);
            fd_ = -1;
            return;
        }
        thread_ = std::thread([this] { run(); });
    }
    ~SipWire()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (fd_ >= 0)
            close(fd_);
    }
    SipWire(const SipWire&) = delete;
    SipWire& operator=(const SipWire&) = delete;

    // Empty when the socket is open.
    const std::string& Error() const { return error_; }

    // Datagrams from or to this UDP port are kept from now on.
    void Watch(unsigned short port)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ports_.insert(port);
    }

    // How many were kept so far: a mark for WaitFor's from.
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_.size();
    }

    // The first datagram kept at position from or later that matches; false
    // when none came within timeoutMs.
    bool WaitFor(const std::function<bool(const SipDatagram&)>& match, size_t from, int timeoutMs,
                 SipDatagram* found = nullptr)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        size_t next = from;
        return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
            for (; next < seen_.size(); next++) {
                if (match(seen_[next])) {
                    if (found)
                        *found = seen_[next];
                    return true;
                }
            }
            return false;
        });
    }

  private:
    void run()
    {
        std::vector<char> buf(70000);
        char control[256];
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0)
                continue;
            iovec io{buf.data(), buf.size()};
            msghdr m{};
            m.msg_iov = &io;
            m.msg_iovlen = 1;
            m.msg_control = control;
            m.msg_controllen = sizeof(control);
            const ssize_t n = recvmsg(fd_, &m, 0);
            if (n <= 0)
                continue;
            int64_t ns = 0;
            for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c)) {
                if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                    timespec ts;
                    memcpy(&ts, CMSG_DATA(c), sizeof(ts));
                    ns = static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
                }
            }
            keep(buf.data(), static_cast<size_t>(n), ns ? ns : wallNs());
        }
    }

    void keep(const char* data, size_t size, int64_t ns)
    {
        if (size < sizeof(iphdr))
            return;
        iphdr ip;
        memcpy(&ip, data, sizeof(ip));
        const size_t ipLength = ip.ihl * 4u;
        if (size < ipLength + sizeof(udphdr))
            return;
        udphdr udp;
        memcpy(&udp, data + ipLength, sizeof(udp));
        SipDatagram d;
        d.ns = ns;
        d.from = ntohs(udp.source);
        d.to = ntohs(udp.dest);
        const std::string payload(data + ipLength + sizeof(udp), size - ipLength - sizeof(udp));
        const size_t eol = payload.find("\r\n");
        if (eol == std::string::npos)
            return;
        d.firstLine = payload.substr(0, eol);
        const bool sip = d.firstLine.rfind("SIP/2.0 ", 0) == 0 ||
                         (d.firstLine.size() > 8 &&
                          d.firstLine.compare(d.firstLine.size() - 8, 8, " SIP/2.0") == 0);
        if (!sip)
            return;
        const size_t cseq = payload.find("\r\nCSeq:");
        if (cseq != std::string::npos) {
            const size_t lineEnd = payload.find("\r\n", cseq + 2);
            std::string value = payload.substr(cseq + 7, lineEnd - cseq - 7);
            const size_t method = value.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
            if (method != std::string::npos)
                d.cseqMethod = value.substr(method, value.find_first_of(" \t", method) - method);
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (!ports_.count(d.from) && !ports_.count(d.to))
            return;
        seen_.push_back(std::move(d));
        changed_.notify_all();
    }

    int fd_ = -1;
    std::string error_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::set<unsigned short> ports_;
    std::vector<SipDatagram> seen_;
};
