#include "engine/ua/audio.h"
#include "engine/ua/conf.h"
#include "engine/ua/module.h"
#include "engine/ua/rtp_stream.h"
#include "tests/support/AudioHarness.h"
#include "tests/support/ReLoop.h"
#include "tests/support/TempDir.h"
#include "tests/support/UdpPeer.h"
#include "tests/support/WavFile.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

extern "C" {
#include <re.h>
#include <rem_g711.h>
}

// With a real device thread (nullaudio) the send path runs off the engine
// thread while the engine thread mutes, keys digits and decodes what the
// peer sends; after release no packet follows.
TEST(AudioThreads, DeviceThreadSendsWhileTheEngineActs)
{
    AudioHarness h;
    ASSERT_EQ(0, module_load(nullptr, "nullaudio"));
    str_ncpy(h.cfg.audio.src_mod, "nullaudio", sizeof(h.cfg.audio.src_mod));
    str_ncpy(h.cfg.audio.play_mod, "nullaudio", sizeof(h.cfg.audio.play_mod));
    ASSERT_EQ(0, h.Alloc());
    ASSERT_EQ(0, h.Answer("0 101", "a=rtpmap:101 telephone-event/8000\r\n"));

    std::vector<RtpSeen> rx;
    uint16_t seq = 1;
    for (int round = 0; round < 20; round++) {
        audio_mute(h.a, round % 2);
        if (round == 2)
            audio_send_digit(h.a, '1');
        if (round == 6)
            audio_send_digit(h.a, 0);
        if (round == 8)
            audio_send_digit_inband(h.a, '2');
        h.SendRtp(round % 3 ? 0 : 8, seq, seq * 160u, std::vector<uint8_t>(160, 0x55));
        seq++;
        ReLoopRun(20);
        auto got = h.Received(0, 0);
        rx.insert(rx.end(), got.begin(), got.end());
    }
    {
        auto got = h.Received(0, 0);
        rx.insert(rx.end(), got.begin(), got.end());
    }

    size_t audio = 0, tel = 0, toned = 0;
    for (const auto& r : rx) {
        if (r.pt == 0) {
            audio++;
            for (uint8_t b : r.payload)
                if (b != g711_pcm2ulaw(0)) {
                    toned++;
                    break;
                }
        }
        tel += r.pt == 101;
    }
    EXPECT_GE(audio, 3u);
    EXPECT_LE(audio, 200u) << "the source is paced, it does not spin";
    EXPECT_GE(tel, 1u);
    EXPECT_GE(toned, 1u) << "the in-band tone replaced the silence";

    mem_deref(h.a);
    h.a = nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    h.Received(0, 0); // what was on the way before the release
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_TRUE(h.Received(0, 0).empty()) << "the source thread outlived the audio";
}

namespace {

// The peer offers anew (a re-INVITE) with its media at `port` and the
// given direction; the engine thread takes the offer as a call does.
int Reoffer(AudioHarness& h, uint16_t port, const char* dir)
{
    struct mbuf* mb = mbuf_alloc(512);
    mbuf_printf(mb,
                "v=0\r\no=- 1 2 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\n"
                "t=0 0\r\nm=audio %u RTP/AVP 0\r\na=%s\r\n",
                port, dir);
    mb->pos = 0;
    int err = sdp_decode(h.sess, mb, true);
    mem_deref(mb);
    if (!err)
        stream_update(audio_strm(h.a), "test@127.0.0.1");
    return err;
}

// Waits (running the loop) until `peer` gets a packet from the stream.
bool GetsRtp(UdpPeer& peer)
{
    return ReLoopRunUntil([&] { return peer.Receive().has_value(); }, 2000);
}

} // namespace

// The peer moves its media and holds and resumes while the source's thread
// keeps sending: each change is followed, and the device thread never reads
// the SDP that the engine thread rewrites (a data race under a thread
// checker before the stream kept its own copy).
TEST(AudioThreads, PeerMovesAndHoldsWhileTheDeviceThreadSends)
{
    AudioHarness h;
    ASSERT_EQ(0, module_load(nullptr, "nullaudio"));
    str_ncpy(h.cfg.audio.src_mod, "nullaudio", sizeof(h.cfg.audio.src_mod));
    str_ncpy(h.cfg.audio.play_mod, "nullaudio", sizeof(h.cfg.audio.play_mod));
    ASSERT_EQ(0, h.Alloc());
    ASSERT_EQ(0, h.Answer("0"));
    UdpPeer other;
    ASSERT_TRUE(other.Ok());
    ASSERT_TRUE(GetsRtp(h.peer));

    for (int round = 0; round < 6; round++) {
        SCOPED_TRACE(round);
        UdpPeer& to = round % 2 ? h.peer : other;
        ASSERT_EQ(0, Reoffer(h, to.Port(), "sendrecv"));
        while (h.peer.Receive() || other.Receive()) {
        }
        // Packets already on the way may still reach the old peer; the new
        // one gets the stream from now on.
        ASSERT_TRUE(GetsRtp(to));
        // The peer holds the call (it only sends) and resumes it.
        ASSERT_EQ(0, Reoffer(h, to.Port(), "sendonly"));
        ASSERT_EQ(0, Reoffer(h, to.Port(), "sendrecv"));
        ASSERT_TRUE(GetsRtp(to));
    }
    mem_deref(h.a);
    h.a = nullptr;
}

// The transmit volume changes while the source's thread scales every
// packet with it: later packets carry the new level.
TEST(AudioThreads, TransmitVolumeChangesUnderARunningSource)
{
    TempDir dir;
    const std::string wav = dir.file("level.wav");
    ASSERT_TRUE(WriteFileBytes(wav, WavImageS16(1, 8000, std::vector<int16_t>(8000 * 30, 8000))));
    conf_config()->softvol = {128, 128};

    AudioHarness h;
    ASSERT_EQ(0, module_load(nullptr, "aufile"));
    ASSERT_EQ(0, module_load(nullptr, "softvol"));
    str_ncpy(h.cfg.audio.src_mod, "aufile", sizeof(h.cfg.audio.src_mod));
    str_ncpy(h.cfg.audio.src_dev, wav.c_str(), sizeof(h.cfg.audio.src_dev));
    ASSERT_EQ(0, h.Alloc());
    ASSERT_EQ(0, h.Answer("0"));

    // The level of the last packet the peer got, as its first PCMU byte.
    auto level_seen = [&](uint8_t want) {
        return ReLoopRunUntil(
            [&] {
                for (const RtpSeen& r : h.Received(0, 0))
                    if (!r.payload.empty() && r.payload[0] == want)
                        return true;
                return false;
            },
            3000);
    };
    ASSERT_TRUE(level_seen(g711_pcm2ulaw(8000)));
    for (uint32_t vol : {64u, 32u, 128u, 64u}) {
        SCOPED_TRACE(vol);
        conf_config()->softvol.tx = vol; // as the dispatcher does
        EXPECT_TRUE(level_seen(g711_pcm2ulaw(static_cast<int16_t>(8000 * vol / 128))));
    }
    mem_deref(h.a);
    h.a = nullptr;
    conf_config()->softvol = {128, 128};
}
