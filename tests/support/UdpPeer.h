#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A plain UDP socket on 127.0.0.1 (not libre's), for a test that plays the
// far end of an RTP or STUN exchange: it sends crafted datagrams and picks up
// what the code under test sent, without blocking.
class UdpPeer
{
  public:
    UdpPeer();
    ~UdpPeer();
    UdpPeer(const UdpPeer&) = delete;
    UdpPeer& operator=(const UdpPeer&) = delete;

    bool Ok() const { return fd_ >= 0; }
    uint16_t Port() const { return port_; }
    bool SendTo(uint16_t port, const std::vector<uint8_t>& data);
    // The next waiting datagram, if any (an empty one is a datagram too).
    std::optional<std::vector<uint8_t>> Receive(uint16_t* from_port = nullptr);

  private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

// An RTP packet: 12-byte header and payload bytes of value 0xab.
std::vector<uint8_t> RtpPacket(uint8_t pt, uint16_t seq, uint32_t ts, uint32_t ssrc, size_t payload,
                               bool marker = false);

// Collects the engine's printed lines while it exists (one at a time).
class EngPrintCapture
{
  public:
    EngPrintCapture();
    ~EngPrintCapture();
    EngPrintCapture(const EngPrintCapture&) = delete;
    EngPrintCapture& operator=(const EngPrintCapture&) = delete;

    std::vector<std::string> Lines() const;
    // How many printed texts contain part.
    size_t Count(const std::string& part) const;
    void Clear();
};
