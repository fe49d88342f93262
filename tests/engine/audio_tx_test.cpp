#include "engine/ua/aucodec.h"
#include "engine/ua/audev.h"
#include "engine/ua/audio.h"
#include "engine/ua/sdp_util.h"
#include "tests/support/AudioHarness.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

extern "C" {
#include <re.h>
#include <rem_dtmf.h>
#include <rem_g711.h>
}

namespace {

int16_t tone(size_t i)
{
    return (int16_t)(8000.0 * std::sin(2 * M_PI * 440.0 * (double)i / 8000.0));
}

std::vector<RtpSeen> only_pt(const std::vector<RtpSeen>& v, uint8_t pt)
{
    std::vector<RtpSeen> out;
    for (const auto& r : v)
        if (r.pt == pt)
            out.push_back(r);
    return out;
}

// Stands in for G.722: one byte for two samples, like the real codec.
int half_encode(struct auenc_state*, uint8_t* buf, size_t* len, const int16_t*, size_t sampc)
{
    *len = sampc / 2;
    memset(buf, 0x22, *len);
    return 0;
}
int half_decode(struct audec_state*, int16_t* sampv, size_t* sampc, const uint8_t*, size_t len)
{
    *sampc = len * 2;
    memset(sampv, 0, *sampc * 2);
    return 0;
}

} // namespace

// PCMU at 20 ms: 160-byte payloads of the G.711 encoding of what the source
// captured, payload type 0, timestamps 160 apart, the marker only on the
// first packet, one sequence and one SSRC.
TEST(AudioTx, SendsEncodedPacketsPacedByTheSource)
{
    AudioHarness h;
    ASSERT_EQ(0, h.Alloc());
    ASSERT_EQ(0, h.Answer("0 8"));
    ASSERT_EQ(1u, AudioHarness::src_allocs);
    EXPECT_EQ(8000u, AudioHarness::src_prm.srate);
    EXPECT_EQ(1u, AudioHarness::src_prm.ch);
    EXPECT_EQ(160u, AudioHarness::src_prm.frame_size);
    EXPECT_EQ("mic 1", AudioHarness::src_device);

    std::vector<int16_t> captured;
    for (size_t i = 0; i < 5 * 160; i++)
        captured.push_back(tone(i));
    for (int k = 0; k < 5; k++)
        h.Feed(std::vector<int16_t>(captured.begin() + k * 160, captured.begin() + (k + 1) * 160));

    const auto rx = h.Received(5);
    ASSERT_EQ(5u, rx.size());
    for (size_t k = 0; k < rx.size(); k++) {
        SCOPED_TRACE(k);
        EXPECT_EQ(0, rx[k].pt);
        EXPECT_EQ(k == 0, rx[k].marker);
        ASSERT_EQ(160u, rx[k].payload.size());
        for (size_t i = 0; i < 160; i++)
            ASSERT_EQ(g711_pcm2ulaw(captured[k * 160 + i]), rx[k].payload[i]) << i;
        if (k) {
            EXPECT_EQ((uint32_t)(rx[k - 1].ts + 160), rx[k].ts);
            EXPECT_EQ((uint16_t)(rx[k - 1].seq + 1), rx[k].seq);
            EXPECT_EQ(rx[0].ssrc, rx[k].ssrc);
        }
    }
}

// Capture in pieces smaller than a packet: a packet goes out only when a
// whole packet's worth has arrived.
TEST(AudioTx, PacketsAreCutFromTheCapturedStream)
{
    AudioHarness h;
    ASSERT_EQ(0, h.Alloc());
    ASSERT_EQ(0, h.Answer("8"));
    for (int k = 0; k < 9; k++)
        h.Feed(std::vector<int16_t>(100, 1000)); // 900 samples: 5 packets and 100 over
    const auto rx = h.Received(6, 300);
    ASSERT_EQ(5u, rx.size());
    for (const auto& r : rx) {
        EXPECT_EQ(8, r.pt);
        EXPECT_EQ(160u, r.payload.size());
        EXPECT_EQ(g711_pcm2alaw(1000), r.payload[0]);
    }
}

TEST(AudioTx, MutedCallKeepsSendingSilence)
{
    AudioHarness h;
    ASSERT_EQ(0, h.Alloc());
    ASSERT_EQ(0, h.Answer("0"));
    h.FeedFrames(2, tone);
    audio_mute(h.a, true);
    h.FeedFrames(3, tone);
    audio_mute(h.a, false);
    h.FeedFrames(2, tone);

    const auto rx = h.Received(7);
    ASSERT_EQ(7u, rx.size());
    const uint8_t silence = g711_pcm2ulaw(0);
    for (size_t k = 0; k < rx.size(); k++) {
        SCOPED_TRACE(k);
        size_t silent = 0;
        for (uint8_t b : rx[k].payload)
            silent += b == silence;
        if (k >= 2 && k < 5) {
            EXPECT_EQ(160u, silent);
        } else {
            EXPECT_LT(silent, 160u);
        }
        if (k) {
            EXPECT_EQ((uint32_t)(rx[k - 1].ts + 160), rx[k].ts);
        }
    }
}

// G.722 is offered at its RTP clock of 8000 Hz but captured at 16000 Hz;
// its timestamps advance by half the sample count.
TEST(AudioTx, G722RunsAt16kWithAn8kClock)
{
    struct aucodec g722
    {
    };
    g722.pt = "9";
    g722.name = "G722";
    g722.srate = 8000;
    g722.ch = 1;
    g722.ench = half_encode;
    g722.dech = half_decode;

    AudioHarness h;
    struct le le = LE_INIT;
    struct list l = LIST_INIT;
    list_append(&l, &le, &g722);
    ASSERT_EQ(0, h.Alloc(&l));
    EXPECT_NE(std::string::npos, h.Offer().find("a=rtpmap:9 G722/8000\r\n"));
    h.log.clear();
    ASSERT_EQ(0, h.Answer("9"));
    EXPECT_EQ(1u, h.log.count("Set audio encoder: G722 16000Hz 1ch\n"));
    EXPECT_EQ(16000u, AudioHarness::src_prm.srate);
    EXPECT_EQ(320u, AudioHarness::src_prm.frame_size);
    EXPECT_EQ(16000u, AudioHarness::play_prm.srate);

    h.FeedFrames(3);
    const auto rx = h.Received(3);
    ASSERT_EQ(3u, rx.size());
    for (size_t k = 1; k < rx.size(); k++) {
        EXPECT_EQ(9, rx[k].pt);
        EXPECT_EQ(160u, rx[k].payload.size());
        EXPECT_EQ((uint32_t)(rx[k - 1].ts + 160), rx[k].ts);
    }
}

TEST(AudioTx, PeerPacketTimeIsTaken)
{
    AudioHarness h;
    ASSERT_EQ(0, h.Alloc());
    ASSERT_EQ(0, h.Answer("0", "a=ptime:30\r\n"));
    EXPECT_EQ(1u, h.log.count("peer changed ptime_tx 20 -> 30\n"));
    EXPECT_EQ(240u, AudioHarness::src_prm.frame_size);
    h.FeedFrames(2);
    const auto rx = h.Received(2);
    ASSERT_EQ(2u, rx.size());
    EXPECT_EQ(240u, rx[0].payload.size());
    EXPECT_EQ((uint32_t)(rx[0].ts + 240), rx[1].ts);

    // The same packet time again, or 0, changes nothing.
    h.log.clear();
    ASSERT_EQ(0, h.Answer("0", "a=ptime:30\r\n", false));
    ASSERT_EQ(0, h.Answer("0", "a=ptime:0\r\n", false));
    EXPECT_EQ(0u, h.log.count("peer changed ptime_tx"));
}

// Only 10-120 ms are packet times a peer really sends; anything else, a
// number that would wrap in 32 bits included, keeps ours.
TEST(AudioTx, PeerPacketTimeOutsideItsRangeKeepsOurs)
{
    const struct
    {
        const char* ptime;
        bool taken;
    } cases[] = {
        {"10", true},
        {"120", true},
        {"9", false},
        {"121", false},
        {"-30", false},
        {"30ms", false},
        {"4294967326", false}, // wraps to 30
        {"99999999999999999999", false},
    };
    for (const auto& c : cases) {
        AudioHarness h;
        ASSERT_EQ(0, h.Alloc());
        const std::string attr = std::string("a=ptime:") + c.ptime + "\r\n";
        ASSERT_EQ(0, h.Answer("0", attr.c_str()));
        EXPECT_EQ(c.taken ? 1u : 0u, h.log.count("peer changed ptime_tx 20 -> ")) << c.ptime;
        // 8 samples per ms of PCMU.
        const size_t frame = c.taken ? 8u * std::stoul(c.ptime) : 160u;
        EXPECT_EQ(frame, AudioHarness::src_prm.frame_size) << c.ptime;
    }
}

// A packet time so long that a packet would not fit the sample buffer is
// cut to the largest packet instead of overrunning it; a payload too big
// for the packet buffer is an encoder error, logged, and nothing is sent.
TEST(AudioTx, OverlongPacketTimeIsCut)
{
    AudioHarness h;
    ASSERT_EQ(0, h.Alloc(nullptr, 1000));
    ASSERT_EQ(0, h.Answer("0"));
    EXPECT_EQ((uint32_t)AUDIO_SAMPC_MAX, AudioHarness::src_prm.frame_size);
    h.FeedFrames(2);
    EXPECT_TRUE(h.Received(1, 100).empty());
    EXPECT_EQ(2u, h.log.count("PCMU encode error: 5760 samples (Cannot allocate memory)\n"));
}

// RFC 4733: events on the peer's telephone-event type, the first with the
// marker, all with the timestamp of the event's start, then end packets.
TEST(AudioTx, TelephoneEventPackets)
{
    struct Case
    {
        char key;
        int event; // -1: no packets
    };
    const Case cases[] = {{'5', 5},  {'0', 0},  {'*', 10}, {'#', 11},
                          {'a', 12}, {'D', 15}, {'R', 16}, {'x', -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        AudioHarness h;
        ASSERT_EQ(0, h.Alloc());
        ASSERT_EQ(0, h.Answer("0 97", "a=rtpmap:97 telephone-event/8000\r\n"));
        h.FeedFrames(2);
        ASSERT_EQ(2u, h.Received(2).size());

        ASSERT_EQ(0, audio_send_digit(h.a, c.key));
        h.FeedFrames(4);
        ASSERT_EQ(0, audio_send_digit(h.a, 0));
        h.FeedFrames(20);
        const auto rx = h.Received(26 + 3, 300);
        const auto tel = only_pt(rx, 97);
        EXPECT_EQ(1u, h.log.count(std::string("send DTMF digit: '") + c.key + "'\n"));
        EXPECT_EQ(1u, h.log.count(std::string("send DTMF digit end: '") + c.key + "'\n"));
        EXPECT_EQ(24u, only_pt(rx, 0).size()) << "audio goes on beside the events";
        if (c.event < 0) {
            EXPECT_TRUE(tel.empty());
            continue;
        }
        ASSERT_GE(tel.size(), 4u);
        EXPECT_TRUE(tel[0].marker);
        size_t ends = 0;
        for (size_t k = 0; k < tel.size(); k++) {
            ASSERT_EQ(4u, tel[k].payload.size());
            EXPECT_EQ(c.event, tel[k].payload[0]);
            EXPECT_EQ(tel[0].ts, tel[k].ts) << "one event, one timestamp";
            if (k) {
                EXPECT_FALSE(tel[k].marker);
            }
            const bool end = tel[k].payload[1] & 0x80;
            if (ends) {
                EXPECT_TRUE(end) << "nothing but end packets after the first";
            }
            ends += end;
        }
        EXPECT_GE(ends, 1u);
        // The event starts where the audio stands after the first packet
        // sent since the key: the position of the next audio packet.
        const auto audio = only_pt(rx, 0);
        EXPECT_EQ((uint32_t)(audio[0].ts + 160), tel[0].ts);
        EXPECT_EQ(audio[1].ts, tel[0].ts);
    }
}

TEST(AudioTx, DigitReleaseLogsOnce)
{
    AudioHarness h;
    ASSERT_EQ(0, h.Alloc());
    ASSERT_EQ(0, h.Answer("0 101", "a=rtpmap:101 telephone-event/8000\r\n"));
    EXPECT_EQ(0, audio_send_digit(h.a, '5'));
    EXPECT_EQ(0, audio_send_digit(h.a, 0));
    EXPECT_EQ(0, audio_send_digit(h.a, 0));
    EXPECT_EQ(0, audio_send_digit(h.a, -1));
    EXPECT_EQ(1u, h.log.count("send DTMF digit: '5'\n"));
    EXPECT_EQ(1u, h.log.count("send DTMF digit end"));
}

TEST(AudioTx, NoTelephoneEventsWithoutThePeersFormat)
{
    AudioHarness h;
    ASSERT_EQ(0, h.Alloc());
    ASSERT_EQ(0, h.Answer("0"));
    ASSERT_EQ(0, audio_send_digit(h.a, '1'));
    h.FeedFrames(3);
    ASSERT_EQ(0, audio_send_digit(h.a, 0));
    h.FeedFrames(10);
    const auto rx = h.Received(14, 200);
    EXPECT_EQ(13u, rx.size());
    EXPECT_EQ(13u, only_pt(rx, 0).size());
}

// The tones that replace the captured audio decode back to the key.
TEST(AudioTx, InbandDigitsDecodeBack)
{
    AudioHarness h;
    ASSERT_EQ(0, h.Alloc());
    ASSERT_EQ(0, h.Answer("0"));
    ASSERT_EQ(0, audio_send_digit_inband(h.a, '7'));
    ASSERT_EQ(0, audio_send_digit_inband(h.a, '#'));
    EXPECT_EQ(1u, h.log.count("send DTMF digit (inband): '7'\n"));
    h.FeedFrames(12); // 240 ms: two keys of 40 ms tone and 40 ms pause
    const auto rx = h.Received(12);
    ASSERT_EQ(12u, rx.size());

    std::string heard;
    struct dtmf_dec* dec = nullptr;
    ASSERT_EQ(0,
              dtmf_dec_alloc(
                  &dec, 8000, 1,
                  [](char digit, void* arg) { *static_cast<std::string*>(arg) += digit; }, &heard));
    for (const auto& r : rx) {
        std::vector<int16_t> pcm;
        for (uint8_t b : r.payload)
            pcm.push_back(g711_ulaw2pcm(b));
        dtmf_dec_probe(dec, pcm.data(), pcm.size());
    }
    mem_deref(dec);
    EXPECT_EQ("7#", heard);
}

TEST(AudioTx, InbandQueueFullIsRefused)
{
    AudioHarness h;
    ASSERT_EQ(0, h.Alloc());
    int err = 0;
    int queued = 0;
    while (!err && queued < 200) {
        err = audio_send_digit_inband(h.a, '1');
        queued += !err;
    }
    EXPECT_EQ(ENOMEM, err);
    EXPECT_EQ(63, queued);
    EXPECT_EQ(1u, h.log.count("audio: invalid DTMF digit (0x31)\n"));
}

// Paging: a send-only stream to a fixed peer, source module and device of
// its own, no formats offered.
TEST(AudioTx, PagingStreamSendsToItsTarget)
{
    AudioHarness h;
    struct sa peer;
    sa_set_str(&peer, "127.0.0.1", h.peer.Port());
    struct sdp_peer_media* pm = nullptr;
    ASSERT_EQ(0, sdp_peer_media_alloc(&pm, "audio", &peer));
    struct audio* a = nullptr;
    str_ncpy(h.cfg.audio.src_mod, "nosuchmodule", sizeof(h.cfg.audio.src_mod));
    ASSERT_EQ(0, audio_alloc_tx(&a, &h.cfg, "fakesrc", "line in", sdp_peer_media_line(pm), 20,
                                nullptr, nullptr, nullptr));
    EXPECT_TRUE(sdp_media_format_lst(sdp_peer_media_line(pm), true)->head == nullptr);

    ASSERT_EQ(0, audio_encoder_set(a, aucodec_find("PCMA", 8000, 1), 8, nullptr));
    EXPECT_EQ(1u, AudioHarness::src_allocs);
    EXPECT_EQ("line in", AudioHarness::src_device);
    EXPECT_EQ(0u, AudioHarness::play_allocs) << "no decoder, no player";
    h.FeedFrames(3, tone);
    const auto rx = h.Received(3);
    ASSERT_EQ(3u, rx.size());
    EXPECT_EQ(8, rx[0].pt);
    EXPECT_TRUE(rx[0].marker);
    EXPECT_EQ(160u, rx[2].payload.size());

    audio_stop(a);
    EXPECT_EQ(0u, AudioHarness::src_alive);
    mem_deref(a);
    mem_deref(pm);
}
