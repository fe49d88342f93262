/*
 * Tests the receiving path: RTP packets go in through SendRtp, are decoded into the play buffer,
 * and Pull takes samples out as the player would. Pull gives the frames of earlier packets in
 * order and zeros once nothing is left, so a test can tell a dropped packet from a decoded one.
 * Where the values must show which handler made them, a marked codec takes the place of G.711.
 * Codec changes, lost packets, decode errors, key events and source errors are followed through
 * the same harness.
 */
#include "engine/ua/aucodec.h"
#include "engine/ua/audio.h"
#include "engine/ua/aufilt.h"
#include "tests/support/AudioHarness.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

extern "C" {
#include <re.h>
#include <rem_g711.h>
}

namespace {

// The step of 7 is odd, so the values repeat only after 256 bytes and a shifted or swapped sample
// shows. They wrap at 256: with seed 3 they run 3, 10, 17, and index 37 gives 262 - 256 = 6.
std::vector<uint8_t> pattern(size_t n, uint8_t seed)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; i++)
        v[i] = (uint8_t)(seed + i * 7);
    return v;
}

std::vector<int16_t> expand(const std::vector<uint8_t>& bytes, int16_t (*law)(uint8_t))
{
    std::vector<int16_t> v;
    for (uint8_t b : bytes)
        v.push_back(law(b));
    return v;
}

// A codec whose samples show where they came from: decoded packets carry
// 100 + first payload byte, concealed frames 777.
int mark_encode(struct auenc_state*, uint8_t* buf, size_t* len, const int16_t*, size_t sampc)
{
    *len = sampc;
    memset(buf, 1, sampc);
    return 0;
}
// sampc brings in the room in sampv and takes out the number written. Each payload byte gives one
// sample; an oversized packet is refused before anything is written.
int mark_decode(struct audec_state*, int16_t* sampv, size_t* sampc, const uint8_t* buf, size_t len)
{
    if (*sampc < len)
        return ENOMEM;
    for (size_t i = 0; i < len; i++)
        sampv[i] = (int16_t)(100 + buf[0]);
    *sampc = len;
    return 0;
}
// Always one frame of 160 samples, 20 ms at 8000 Hz. Decoded samples lie between 100 and 355, so
// 777 can only come from here.
int mark_plc(struct audec_state*, int16_t* sampv, size_t* sampc)
{
    for (size_t i = 0; i < 160; i++)
        sampv[i] = 777;
    *sampc = 160;
    return 0;
}

struct aucodec mark_codec(const char* name, uint32_t srate)
{
    struct aucodec ac
    {
    };
    ac.name = name;
    ac.srate = srate;
    ac.ch = 1;
    ac.ench = mark_encode;
    ac.dech = mark_decode;
    ac.plch = mark_plc;
    return ac;
}

// The list links the elements inside les, so the vector gets its full size before the first
// append; growing it later could move them and leave the list with stale pointers.
struct CodecList
{
    struct list l = LIST_INIT;
    std::vector<struct le> les;
    explicit CodecList(std::vector<const struct aucodec*> v) : les(v.size())
    {
        for (size_t i = 0; i < v.size(); i++) {
            les[i] = LE_INIT;
            list_append(&l, &les[i], const_cast<struct aucodec*>(v[i]));
        }
    }
};

} // namespace

TEST(AudioRx, DecodesIntoThePlayer)
{
    AudioHarness h;
    ASSERT_EQ(0, h.Alloc());
    ASSERT_EQ(0, h.Answer("0 8 101", "a=rtpmap:101 telephone-event/8000\r\n"));
    ASSERT_EQ(1u, AudioHarness::play_allocs);
    EXPECT_EQ(8000u, AudioHarness::play_prm.srate);
    EXPECT_EQ(1u, AudioHarness::play_prm.ch);
    EXPECT_EQ(160u, AudioHarness::play_prm.frame_size);
    EXPECT_EQ("speaker 1", AudioHarness::play_device);
    EXPECT_STREQ("PCMU", audio_codec_name(h.a));

    const auto p1 = pattern(160, 3);
    h.SendRtp(0, 1, 160, p1);
    EXPECT_EQ(expand(p1, g711_ulaw2pcm), h.Pull(160));
    EXPECT_EQ(std::vector<int16_t>(160, 0), h.Pull(160)) << "an empty buffer plays silence";
}

// The peer moves from PCMU to PCMA (both offered): the decoder follows
// without reopening the player; formats it was never offered are dropped.
TEST(AudioRx, DecoderFollowsThePeer)
{
    AudioHarness h;
    ASSERT_EQ(0, h.Alloc());
    ASSERT_EQ(0, h.Answer("0 8"));
    h.log.clear();

    const auto p1 = pattern(160, 1), p2 = pattern(160, 50);
    h.SendRtp(0, 1, 160, p1);
    h.SendRtp(8, 2, 320, p2);
    EXPECT_EQ(1u, h.log.count("Audio decoder changed payload 0 -> 8\n"));
    EXPECT_EQ(1u, h.log.count("Set audio decoder: PCMA 8000Hz 1ch\n"));
    EXPECT_STREQ("PCMA", audio_codec_name(h.a));
    EXPECT_EQ(1u, AudioHarness::play_allocs) << "same format: the player keeps running";
    // The frame decoded as PCMU before the switch is still played: changing the decoder at the
    // same rate does not empty the buffer.
    EXPECT_EQ(expand(p1, g711_ulaw2pcm), h.Pull(160));
    EXPECT_EQ(expand(p2, g711_alaw2pcm), h.Pull(160));

    // Not offered, comfort noise: dropped, the decoder stays.
    h.SendRtp(96, 3, 480, pattern(160, 9));
    h.SendRtp(13, 4, 640, pattern(1, 9));
    EXPECT_STREQ("PCMA", audio_codec_name(h.a));
    EXPECT_EQ(std::vector<int16_t>(160, 0), h.Pull(160));

    // Back to PCMU once more: one switch line per change, not per packet.
    h.log.clear();
    h.SendRtp(0, 5, 800, p1);
    h.SendRtp(0, 6, 960, p1);
    EXPECT_EQ(1u, h.log.count("Audio decoder changed payload 8 -> 0\n"));
    EXPECT_EQ(1u, AudioHarness::play_allocs);
}

TEST(AudioRx, OtherSampleRateReopensThePlayer)
{
    AudioHarness h;
    struct aucodec wide = mark_codec("WIDE", 16000);
    CodecList list({aucodec_find("PCMU", 8000, 1), &wide});
    ASSERT_EQ(0, h.Alloc(&list.l));
    ASSERT_EQ(0, h.Answer("0 96", "a=rtpmap:96 WIDE/16000\r\n"));
    ASSERT_EQ(1u, AudioHarness::play_allocs);

    h.SendRtp(96, 1, 320, pattern(320, 5));
    EXPECT_STREQ("WIDE", audio_codec_name(h.a));
    EXPECT_EQ(2u, AudioHarness::play_allocs);
    EXPECT_EQ(1u, AudioHarness::play_alive);
    EXPECT_EQ(16000u, AudioHarness::play_prm.srate);
    EXPECT_EQ(320u, AudioHarness::play_prm.frame_size);
    // This test registers no filters; with filters, as in the AudioFilters tests, a new rate opens
    // the source again as well.
    EXPECT_EQ(1u, AudioHarness::src_allocs) << "the sending side is not touched";
}

// A gap in the sequence numbers is concealed by the codec's loss
// concealment, in its place in the stream.
TEST(AudioRx, LostPacketIsConcealed)
{
    AudioHarness h;
    struct aucodec plc = mark_codec("MARK", 8000);
    CodecList list({&plc});
    ASSERT_EQ(0, h.Alloc(&list.l));
    ASSERT_EQ(0, h.Answer("96", "a=rtpmap:96 MARK/8000\r\n"));

    h.SendRtp(96, 10, 0, std::vector<uint8_t>(160, 1));
    // Number 11 is left out. The first bytes 1 and 3 decode to 101 and 103, and the frame made for
    // the gap must lie between them.
    h.SendRtp(96, 12, 320, std::vector<uint8_t>(160, 3));
    EXPECT_EQ(std::vector<int16_t>(160, 101), h.Pull(160));
    EXPECT_EQ(std::vector<int16_t>(160, 777), h.Pull(160));
    EXPECT_EQ(std::vector<int16_t>(160, 103), h.Pull(160));
}

TEST(AudioRx, DecodeErrorDropsThePacket)
{
    AudioHarness h;
    struct aucodec plc = mark_codec("MARK", 8000);
    CodecList list({&plc});
    ASSERT_EQ(0, h.Alloc(&list.l));
    ASSERT_EQ(0, h.Answer("96", "a=rtpmap:96 MARK/8000\r\n"));
    h.SendRtp(96, 1, 0, std::vector<uint8_t>(6000, 1)); // more than the sample buffer
    EXPECT_EQ(1u, h.log.count("MARK codec decode 6000 bytes: Cannot allocate memory\n"));
    EXPECT_EQ(std::vector<int16_t>(160, 0), h.Pull(160));
}

TEST(AudioRx, TelephoneEventsReachTheEventHandler)
{
    AudioHarness h;
    ASSERT_EQ(0, h.Alloc());
    ASSERT_EQ(0, h.Answer("0 101", "a=rtpmap:101 telephone-event/8000\r\n"));
    struct Pkt
    {
        uint8_t event;
        bool end;
        uint16_t dur;
    };
    const Pkt pkts[] = {
        {5, false, 160},  {5, false, 320}, {5, true, 480}, {5, true, 480}, // repeats
        {11, false, 160}, {11, true, 320},                                 // '#'
        {15, false, 160}, {15, true, 320},                                 // 'D'
        {16, false, 160}, {16, true, 320},                                 // flash: not a key
    };
    uint16_t seq = 1;
    uint32_t ts = 1000;
    uint8_t last = 255;
    for (const Pkt& p : pkts) {
        // Packets of one event share a timestamp, and a new event gets a new one: 1800 for event
        // 5, then 2600, 3400 and 4200.
        if (p.event != last)
            ts += 800;
        last = p.event;
        // Event, then the end bit 0x80 with volume 10, then the duration in network byte order:
        // 480 is 0x01e0 and goes out as 0x01, 0xe0.
        h.SendRtp(
            101, seq++, ts,
            {p.event, (uint8_t)((p.end ? 0x80 : 0) | 10), (uint8_t)(p.dur >> 8), (uint8_t)p.dur});
    }
    EXPECT_EQ((std::vector<std::string>{"5", "5 end", "#", "# end", "D", "D end"}), h.events);
    EXPECT_EQ(std::vector<int16_t>(160, 0), h.Pull(160)) << "events are no audio";
}

TEST(AudioRx, SourceErrorsReachTheErrorHandler)
{
    AudioHarness h;
    ASSERT_EQ(0, h.Alloc());
    ASSERT_EQ(0, h.Answer("0"));
    h.SourceError(EIO, "device gone");
    // Code 0 is passed on like a real error, so the handler also hears of a normal end.
    h.SourceError(0, "end of file");
    EXPECT_EQ((std::vector<std::string>{std::to_string(EIO) + ",device gone", "0,end of file"}),
              h.errors);
}
