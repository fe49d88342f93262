/*
 * Plays the network peer of a test over loopback, builds RTP packets for it, and collects the
 * engine's printed text. The capture's text lives at file scope because the print handler is a
 * plain function without an object, so all EngPrintCapture objects share it.
 */
#include "tests/support/UdpPeer.h"

#include "engine/print.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

UdpPeer::UdpPeer()
{
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd_ < 0)
        return;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free one; getsockname then writes the choice back into a.
    a.sin_port = 0;
    socklen_t len = sizeof(a);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        close(fd_);
        fd_ = -1;
        return;
    }
    port_ = ntohs(a.sin_port);
    // Without O_NONBLOCK, Receive would hang when no datagram is waiting.
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
}

UdpPeer::~UdpPeer()
{
    if (fd_ >= 0)
        close(fd_);
}

bool UdpPeer::SendTo(uint16_t port, const std::vector<uint8_t>& data)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return sendto(fd_, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof(a)) ==
           static_cast<ssize_t>(data.size());
}

std::optional<std::vector<uint8_t>> UdpPeer::Receive(uint16_t* from_port)
{
    // Larger than the biggest UDP payload over IPv4 (65507 bytes), so no datagram is cut short.
    std::vector<uint8_t> buf(65536);
    sockaddr_in a{};
    socklen_t len = sizeof(a);
    ssize_t n = recvfrom(fd_, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&a), &len);
    // An empty queue ends here as well as a real error; a datagram of zero bytes gives n = 0 and
    // comes back as an empty vector.
    if (n < 0)
        return std::nullopt;
    buf.resize(static_cast<size_t>(n));
    if (from_port)
        *from_port = ntohs(a.sin_port);
    return buf;
}

std::vector<uint8_t> RtpPacket(uint8_t pt, uint16_t seq, uint32_t ts, uint32_t ssrc, size_t payload,
                               bool marker)
{
    std::vector<uint8_t> p(12 + payload, 0xab);
    // RTP version 2 in the top two bits, with no padding, extension or contributing sources.
    p[0] = 0x80;
    // The marker shares its byte with the 7-bit payload type: type 8 with the marker gives 0x88.
    p[1] = static_cast<uint8_t>((marker ? 0x80 : 0) | (pt & 0x7f));
    p[2] = static_cast<uint8_t>(seq >> 8);
    p[3] = static_cast<uint8_t>(seq);
    for (int i = 0; i < 4; ++i) {
        // Network byte order: a ts of 0x01020304 puts 01 in p[4] and 04 in p[7].
        p[4 + i] = static_cast<uint8_t>(ts >> (24 - 8 * i));
        p[8 + i] = static_cast<uint8_t>(ssrc >> (24 - 8 * i));
    }
    return p;
}

namespace {
std::mutex capture_lock;
std::vector<std::string> captured;

void capture(int, const char* text)
{
    std::lock_guard<std::mutex> lock(capture_lock);
    captured.emplace_back(text);
}
} // namespace

EngPrintCapture::EngPrintCapture()
{
    // Drops what an earlier capture left behind before new text can arrive.
    Clear();
    eng_print_handler_set(capture);
}

EngPrintCapture::~EngPrintCapture()
{
    eng_print_handler_set(nullptr);
}

std::vector<std::string> EngPrintCapture::Lines() const
{
    std::lock_guard<std::mutex> lock(capture_lock);
    return captured;
}

size_t EngPrintCapture::Count(const std::string& part) const
{
    std::lock_guard<std::mutex> lock(capture_lock);
    size_t n = 0;
    // A text counts once, however often part occurs in it.
    for (const auto& l : captured)
        if (l.find(part) != std::string::npos)
            ++n;
    return n;
}

void EngPrintCapture::Clear()
{
    std::lock_guard<std::mutex> lock(capture_lock);
    captured.clear();
}
