#pragma once

#include "engine/ua/audev.h"
#include "engine/ua/conf.h"
#include "tests/support/EnginePrint.h"
#include "tests/support/UdpPeer.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <re.h>
}

struct audio;
struct audev_prm;

// One RTP packet as a test peer sees it.
struct RtpSeen
{
    bool marker;
    uint8_t pt;
    uint16_t seq;
    uint32_t ts;
    uint32_t ssrc;
    std::vector<uint8_t> payload;
};

// Parses a datagram; false when it is no RTP packet of 12 header bytes.
bool ParseRtp(const std::vector<uint8_t>& d, RtpSeen* out);

// An audio stream on loopback with a real UDP peer, the built-in G.711
// codecs, and a source "fakesrc" and player "fakeplay" that the test
// drives by hand from its own thread (no device threads): Feed() is one
// capture callback, Pull() one playback callback.
class AudioHarness
{
  public:
    AudioHarness();
    ~AudioHarness();
    AudioHarness(const AudioHarness&) = delete;
    AudioHarness& operator=(const AudioHarness&) = delete;

    // libre set up for this thread (call once per test program).
    static void InitLibrary();

    int Alloc(const struct list* codecs = nullptr, uint32_t ptime = 20);
    // Our SDP offer as text.
    std::string Offer();
    // The peer answers (its socket as the RTP address) with the given
    // formats and extra attribute lines; then, as a call does after an
    // offer/answer, the stream is updated and the first remote format
    // becomes encoder and decoder.
    int Answer(const char* fmts, const char* attrs = "", bool set_codecs = true);

    uint16_t LocalPort() const;
    // One capture callback with these samples.
    void Feed(const std::vector<int16_t>& samples);
    // n capture callbacks of one frame (the source's frame size) each,
    // filled with fill().
    void FeedFrames(unsigned n, int16_t (*fill)(size_t i) = nullptr);
    // What the peer received so far (waits up to ms for at least n).
    std::vector<RtpSeen> Received(size_t n, unsigned ms = 1000);
    // Sends crafted RTP to the stream and runs the loop until it arrived.
    void SendRtp(uint8_t pt, uint16_t seq, uint32_t ts, const std::vector<uint8_t>& payload,
                 bool marker = false);
    // One playback callback of n samples.
    std::vector<int16_t> Pull(size_t n);
    // The source module reports an error, as a device or a file's end does.
    void SourceError(int err, const char* str);

    struct config cfg
    {
    };
    struct sdp_session* sess = nullptr;
    struct audio* a = nullptr;
    struct list streaml = LIST_INIT;
    UdpPeer peer;
    EnginePrintCapture log;
    std::vector<std::string> events; // "5" / "5 end" from the event handler
    std::vector<std::string> errors;

    // Devices allocated so far and the parameters of the latest.
    static unsigned src_allocs;
    static unsigned play_allocs;
    static unsigned src_alive;
    static unsigned play_alive;
    static struct audev_prm src_prm;
    static struct audev_prm play_prm;
    static std::string src_device;
    static std::string play_device;

  private:
    unsigned next_rx_seq_ = 0;
};
