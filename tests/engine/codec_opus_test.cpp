/*
 * Compares the engine's Opus codec with libopus driven directly: both get the same sound and
 * settings, and their packets or samples must be equal bit for bit. Settings go into the shared
 * configuration first, then the module is loaded and registers a record, and encoders and decoders
 * are made through that record's handlers. Format parameters from the peer enter through the
 * encoder update. Other tests cover the record that each setting produces, error codes with their
 * log lines, and the mirrored fmtp line.
 */
#include "engine/ua/aucodec.h"
#include "engine/ua/conf.h"
#include "engine/ua/module.h"
#include "tests/support/CodecSignal.h"
#include "tests/support/EnginePrint.h"

#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <opus/opus.h>
#include <re.h>
}

namespace {

using EncPtr = std::unique_ptr<struct auenc_state, MemDeref>;
using DecPtr = std::unique_ptr<struct audec_state, MemDeref>;

// The settings libopus is given, for an encoder driven directly.
struct RefParams
{
    // These defaults must match what the engine uses when nothing is set. RemoteParameters
    // compares a default engine encoder with RefParams{} packet by packet, so a default changed on
    // one side must change on the other.
    opus_int32 srate = 48000;
    int ch = 2;
    int application = OPUS_APPLICATION_AUDIO;
    opus_int32 complexity = 10;
    opus_int32 bandwidth = OPUS_BANDWIDTH_FULLBAND;
    opus_int32 bitrate = OPUS_AUTO;
    opus_int32 force_channels = OPUS_AUTO;
    opus_int32 vbr = 1;
    opus_int32 fec = 0;
    opus_int32 dtx = 0;
    opus_int32 packet_loss = 0; // 0: not set
};

// Encodes the input with one libopus encoder, so each packet depends on those before it. The frame
// counts samples over all channels: 1920 in stereo is 960 per channel, or 20 ms at 48000 Hz. A
// tail shorter than a frame is dropped, as in encode_all, which keeps the packet counts equal.
std::vector<std::vector<uint8_t>> ref_packets(const RefParams& p, const std::vector<int16_t>& in,
                                              size_t frame)
{
    int err = 0;
    OpusEncoder* enc = opus_encoder_create(p.srate, p.ch, p.application, &err);
    EXPECT_NE(nullptr, enc);
    opus_encoder_ctl(enc, OPUS_SET_COMPLEXITY(p.complexity));
    opus_encoder_ctl(enc, OPUS_SET_MAX_BANDWIDTH(p.bandwidth));
    opus_encoder_ctl(enc, OPUS_SET_BITRATE(p.bitrate));
    opus_encoder_ctl(enc, OPUS_SET_FORCE_CHANNELS(p.force_channels));
    opus_encoder_ctl(enc, OPUS_SET_VBR(p.vbr));
    opus_encoder_ctl(enc, OPUS_SET_INBAND_FEC(p.fec));
    opus_encoder_ctl(enc, OPUS_SET_DTX(p.dtx));
    // Zero skips the call altogether, so libopus keeps its own default for the expected loss.
    if (p.packet_loss)
        opus_encoder_ctl(enc, OPUS_SET_PACKET_LOSS_PERC(p.packet_loss));
    std::vector<std::vector<uint8_t>> out;
    for (size_t i = 0; i + frame <= in.size(); i += frame) {
        // The same 1500 bytes of room as in encode_all. The room is an upper limit for the packet
        // libopus makes, so both sides should offer the same.
        std::vector<uint8_t> pkt(1500);
        const int n =
            opus_encode(enc, &in[i], (int)(frame / p.ch), pkt.data(), (opus_int32)pkt.size());
        EXPECT_GT(n, 0);
        // An error code is negative and would turn into a huge size, so a failed call leaves an
        // empty packet.
        pkt.resize(n > 0 ? n : 0);
        out.push_back(pkt);
    }
    opus_encoder_destroy(enc);
    return out;
}

// Speech-like sound, then half a second of silence (DTX shows there).
std::vector<int16_t> opus_input(uint32_t srate, unsigned ch)
{
    // At 48000 Hz this is 24000 samples per channel, or 25 frames of 20 ms. The fill below starts
    // at 12/25 of the vector, on a frame boundary: frames 0 to 11 carry sound, and 12 to 24 are
    // silent.
    std::vector<int16_t> in = codec_signal(srate / 50 * 25, srate, ch);
    std::fill(in.begin() + in.size() * 12 / 25, in.end(), 0);
    return in;
}

// Each test starts with default settings and an initialised but empty module system. A test
// changes conf_config() first and calls load() after that, because the record is built from the
// settings at load. The defaults are restored at the end because the configuration outlives the
// fixture.
class Opus : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        conf_defaults(conf_config());
        module_init();
    }
    void TearDown() override
    {
        module_close();
        conf_defaults(conf_config());
    }

    // Rate 0 and channel count 0 match any record, so the lookup works for whatever rate and
    // channels the settings produced.
    const struct aucodec* load()
    {
        EXPECT_EQ(0, module_load(nullptr, "opus"));
        return aucodec_find("opus", 0, 0);
    }

    // Makes a new encoder for every call, so no earlier sound or parameter affects the packets. A
    // null fmtp stands for a peer that sent no parameters. EncPtr releases the encoder on return,
    // after the packets have been copied out.
    static std::vector<std::vector<uint8_t>> packets(const struct aucodec* ac, const char* fmtp,
                                                     const std::vector<int16_t>& in)
    {
        struct auenc_param prm = {20};
        struct auenc_state* es = nullptr;
        EXPECT_EQ(0, ac->encupdh(&es, ac, &prm, fmtp));
        EncPtr enc(es);
        return encode_all(ac, enc.get(), in);
    }
    // Leaves the encoder with the caller, so a second call continues from the state the first one
    // left; UpdateAppliesAgain depends on this.
    static std::vector<std::vector<uint8_t>>
    encode_all(const struct aucodec* ac, struct auenc_state* es, const std::vector<int16_t>& in)
    {
        // 20 ms over all channels: 48000 / 50 * 2 = 1920 samples in stereo, 16000 / 50 * 1 = 320
        // in mono. The frame passed to ref_packets must be the same number.
        const size_t frame = ac->srate / 50 * ac->ch;
        std::vector<std::vector<uint8_t>> out;
        for (size_t i = 0; i + frame <= in.size(); i += frame) {
            std::vector<uint8_t> pkt(1500);
            // Goes in as the room in the packet and comes back as the bytes written, so it is set
            // anew for each frame.
            size_t len = pkt.size();
            EXPECT_EQ(0, ac->ench(es, pkt.data(), &len, &in[i], frame));
            pkt.resize(len);
            out.push_back(pkt);
        }
        return out;
    }
};

} // namespace

// What each setting makes of the record and its format parameters.
TEST_F(Opus, InitFromTheSettings)
{
    // One start of the module: a change to the default settings and what must come of it. On rows
    // with an error only the log line is compared, and the record fields are not read.
    struct Row
    {
        const char* what;
        std::function<void(struct config_opus&)> set;
        int err;
        const char* log;
        uint32_t srate;
        uint8_t ch;
        const char* fmtp; // nullptr: none (mirroring)
    };
    // A value counts only together with its set_ switch: a bit rate of 32000 alone adds no
    // maxaveragebitrate. Turning off either stereo or sprop_stereo makes the record mono, but only
    // the parameter of that name changes to 0.
    const Row rows[] = {
        {"defaults", [](auto&) {}, 0, nullptr, 48000, 2, "stereo=1;sprop-stereo=1"},
        {"stereo off", [](auto& o) { o.stereo = false; }, 0, nullptr, 48000, 1,
         "stereo=0;sprop-stereo=1"},
        {"sprop-stereo off", [](auto& o) { o.sprop_stereo = false; }, 0, nullptr, 48000, 1,
         "stereo=1;sprop-stereo=0"},
        {"bit rate",
         [](auto& o) {
             o.set_bitrate = true;
             o.bitrate = 32000;
         },
         0, nullptr, 48000, 2, "stereo=1;sprop-stereo=1;maxaveragebitrate=32000"},
        {"bit rate value without its switch", [](auto& o) { o.bitrate = 32000; }, 0, nullptr, 48000,
         2, "stereo=1;sprop-stereo=1"},
        {"sample rate 16000",
         [](auto& o) {
             o.set_samplerate = true;
             o.samplerate = 16000;
         },
         0, nullptr, 16000, 2, "stereo=1;sprop-stereo=1"},
        {"sample rate 12000",
         [](auto& o) {
             o.set_samplerate = true;
             o.samplerate = 12000;
         },
         0, nullptr, 12000, 2, "stereo=1;sprop-stereo=1"},
        {"sample rate 44100",
         [](auto& o) {
             // Opus works at 8000, 12000, 16000, 24000 or 48000 Hz, so 44100 makes the load fail.
             // The later row with the same value but no switch loads normally.
             o.set_samplerate = true;
             o.samplerate = 44100;
         },
         EINVAL, "opus: invalid samplerate: 44100\n", 0, 0, nullptr},
        {"sample rate without its switch", [](auto& o) { o.samplerate = 44100; }, 0, nullptr, 48000,
         2, "stereo=1;sprop-stereo=1"},
        {"cbr, fec, dtx",
         [](auto& o) {
             o.set_cbr = o.cbr = true;
             o.set_inband_fec = o.inband_fec = true;
             // The switch is on while the value is off: the parameter is still written, as
             // usedtx=0, which differs from leaving it out.
             o.set_dtx = true;
             o.dtx = false;
         },
         0, nullptr, 48000, 2, "stereo=1;sprop-stereo=1;cbr=1;useinbandfec=1;usedtx=0"},
        {"mirroring", [](auto& o) { o.mirror = true; }, 0, nullptr, 48000, 2, nullptr},
        {"application VoIP",
         [](auto& o) {
             o.set_application = true;
             o.application = 1;
         },
         0, nullptr, 48000, 2, "stereo=1;sprop-stereo=1"},
        {"application 2",
         [](auto& o) {
             o.set_application = true;
             o.application = 2;
         },
         EINVAL, "opus: unknown encoder application: 2\n", 0, 0, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Back to the defaults before each row, so that a row shows the effect of its own change
        // and not of those before it.
        conf_defaults(conf_config());
        r.set(conf_config()->opus);
        // Created before the load, because the message about a bad setting is printed while the
        // module starts.
        EnginePrintCapture cap;
        module_init();
        EXPECT_EQ(r.err, module_load(nullptr, "opus"));
        const struct aucodec* ac = aucodec_find("opus", 0, 0);
        if (r.err) {
            EXPECT_EQ(nullptr, ac) << "a failed init must not register";
            EXPECT_EQ(1u, cap.count(r.log));
            continue;
        }
        ASSERT_NE(nullptr, ac);
        EXPECT_EQ(nullptr, ac->pt);
        EXPECT_EQ(r.srate, ac->srate);
        EXPECT_EQ(r.ch, ac->ch);
        // Exactly one of the two is present. Fixed text sits in fmtp, while with mirroring the
        // text depends on the peer and has to be written on demand by fmtp_ench.
        if (r.fmtp) {
            EXPECT_STREQ(r.fmtp, ac->fmtp);
            EXPECT_EQ(nullptr, ac->fmtp_ench);
        } else {
            EXPECT_EQ(nullptr, ac->fmtp);
            EXPECT_NE(nullptr, ac->fmtp_ench);
        }
        EXPECT_TRUE(ac->encupdh && ac->ench && ac->decupdh && ac->dech && ac->plch);
        module_close();
        EXPECT_EQ(nullptr, aucodec_find("opus", 0, 0));
    }
}

// A restart with other settings starts from the record's defaults again.
TEST_F(Opus, RestartForgetsThePreviousSettings)
{
    // Each setting leaves its mark on a different field: one channel, an fmtp_ench handler and a
    // rate of 8000. Any of them left over would show in the checks after the restart.
    conf_config()->opus.stereo = false;
    conf_config()->opus.mirror = true;
    conf_config()->opus.set_samplerate = true;
    conf_config()->opus.samplerate = 8000;
    const struct aucodec* ac = load();
    ASSERT_NE(nullptr, ac);
    EXPECT_EQ(1u, ac->ch);
    module_close();

    conf_defaults(conf_config());
    module_init();
    ac = load();
    ASSERT_NE(nullptr, ac);
    EXPECT_EQ(2u, ac->ch);
    EXPECT_EQ(48000u, ac->srate);
    EXPECT_STREQ("stereo=1;sprop-stereo=1", ac->fmtp);
    EXPECT_EQ(nullptr, ac->fmtp_ench);
}

// The bit rate the encoder uses: the peer's maxaveragebitrate when in
// range, never above this side's own. Checked by the packets, which equal
// libopus's at exactly that rate.
TEST_F(Opus, BitrateFromBothSides)
{
    // One pairing of this side's rate with the peer's text. The expected rate is what the
    // reference encoder is set to, with OPUS_AUTO where neither side gives a usable one.
    struct Row
    {
        bool own_set;
        const char* remote;
        opus_int32 expected;
    };
    // With 32000 of our own, a peer's 64000 is cut to 32000 and its 24000 is taken. 5000 and
    // 600000 are out of range and 32k is not a plain number, so they count as not sent: our rate
    // stays, or OPUS_AUTO if there is none.
    const Row rows[] = {
        {true, "maxaveragebitrate=64000", 32000},
        {true, "maxaveragebitrate=24000", 24000},
        {true, "maxaveragebitrate=5000", 32000},
        {true, "maxaveragebitrate=600000", 32000},
        {true, nullptr, 32000},
        {true, "maxaveragebitrate=32k", 32000},
        {false, "maxaveragebitrate=24000", 24000},
        {false, "maxaveragebitrate=64000", 64000},
        {false, "maxaveragebitrate=5000", OPUS_AUTO},
        {false, nullptr, OPUS_AUTO},
    };
    const std::vector<int16_t> in = opus_input(48000, 2);

    // The rates must give different packets, or the table proves nothing.
    std::vector<std::vector<std::vector<uint8_t>>> refs;
    for (opus_int32 rate : {OPUS_AUTO, 24000, 32000, 64000}) {
        RefParams p;
        p.bitrate = rate;
        refs.push_back(ref_packets(p, in, 1920));
    }
    for (size_t i = 0; i < refs.size(); i++)
        for (size_t j = i + 1; j < refs.size(); j++)
            ASSERT_NE(refs[i], refs[j]);

    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << (r.own_set ? "own 32000, " : "no own rate, ")
                                        << (r.remote ? r.remote : "no remote fmtp"));
        conf_defaults(conf_config());
        conf_config()->opus.set_bitrate = r.own_set;
        // Written on every row, also where own_set is false. There the value must have no effect,
        // since only the switch makes it count.
        conf_config()->opus.bitrate = 32000;
        module_init();
        const struct aucodec* ac = load();
        ASSERT_NE(nullptr, ac);
        RefParams p;
        p.bitrate = r.expected;
        EXPECT_EQ(ref_packets(p, in, 1920), packets(ac, r.remote, in));
        module_close();
    }
}

// The peer's other parameters, each against libopus set the way it says,
// and each shown to change the packets.
TEST_F(Opus, RemoteParameters)
{
    struct Row
    {
        const char* remote;
        std::function<void(RefParams&)> want;
    };
    // The bandwidth is the widest one whose sample rate does not exceed maxplaybackrate. So 11999
    // still gives narrowband, which needs 8000, and 12000 is the first value to give mediumband.
    const Row rows[] = {
        {"maxplaybackrate=8000", [](auto& p) { p.bandwidth = OPUS_BANDWIDTH_NARROWBAND; }},
        {"maxplaybackrate=11999", [](auto& p) { p.bandwidth = OPUS_BANDWIDTH_NARROWBAND; }},
        {"maxplaybackrate=12000", [](auto& p) { p.bandwidth = OPUS_BANDWIDTH_MEDIUMBAND; }},
        {"maxplaybackrate=16000", [](auto& p) { p.bandwidth = OPUS_BANDWIDTH_WIDEBAND; }},
        {"maxplaybackrate=24000", [](auto& p) { p.bandwidth = OPUS_BANDWIDTH_SUPERWIDEBAND; }},
        {"stereo=0", [](auto& p) { p.force_channels = 1; }},
        {"cbr=1", [](auto& p) { p.vbr = 0; }},
        {"usedtx=1", [](auto& p) { p.dtx = 1; }},
        {"maxplaybackrate=16000;stereo=0;cbr=1",
         [](auto& p) {
             p.bandwidth = OPUS_BANDWIDTH_WIDEBAND;
             p.force_channels = 1;
             p.vbr = 0;
         }},
        // A name that ends in another parameter's name does not hide it.
        {"sprop-stereo=1; stereo=0", [](auto& p) { p.force_channels = 1; }},
        {"sprop-maxplaybackrate=48000;maxplaybackrate=16000",
         [](auto& p) { p.bandwidth = OPUS_BANDWIDTH_WIDEBAND; }},
        {"xcbr=0;cbr=1", [](auto& p) { p.vbr = 0; }},
    };
    // Out of range: the default stays.
    const char* ignored[] = {"maxplaybackrate=7999", "maxplaybackrate=48001", "stereo=2", "cbr=-1",
                             "usedtx=yes",           "sprop-stereo=0",        "xusedtx=1"};
    const std::vector<int16_t> in = opus_input(48000, 2);
    const struct aucodec* ac = load();
    ASSERT_NE(nullptr, ac);
    // The packets of an encoder with nothing changed. Rows that must have an effect have to differ
    // from these, and ignored parameters have to reproduce them.
    const auto plain = ref_packets(RefParams{}, in, 1920);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.remote);
        RefParams p;
        r.want(p);
        const auto want = ref_packets(p, in, 1920);
        ASSERT_NE(plain, want);
        EXPECT_EQ(want, packets(ac, r.remote, in));
    }
    // Besides values out of range, the list has sprop-stereo=0, which describes what the peer
    // sends and so does not limit this encoder, and xusedtx=1, which must not be read as usedtx.
    for (const char* remote : ignored) {
        SCOPED_TRACE(remote);
        EXPECT_EQ(plain, packets(ac, remote, in));
    }
}

// A second update applies the new parameters to the same encoder.
TEST_F(Opus, UpdateAppliesAgain)
{
    const std::vector<int16_t> in = opus_input(48000, 2);
    const struct aucodec* ac = load();
    struct auenc_param prm = {20};
    struct auenc_state* es = nullptr;
    ASSERT_EQ(0, ac->encupdh(&es, ac, &prm, "maxaveragebitrate=64000"));
    EncPtr enc(es);
    // Five stereo frames of 1920 samples. They lie within the twelve frames that carry sound, so
    // the change of rate acts on real signal and not on silence.
    const std::vector<int16_t> half(in.begin(), in.begin() + 1920 * 5);
    const auto first = encode_all(ac, enc.get(), half);
    // es still points to the encoder that enc owns, and the update must work on it in place. If a
    // different one came back, enc would no longer own the encoder in es, hence the pointer check
    // below.
    ASSERT_EQ(0, ac->encupdh(&es, ac, &prm, "maxaveragebitrate=24000;cbr=1"));
    EXPECT_EQ(enc.get(), es);
    const auto second = encode_all(ac, enc.get(), half);

    int err = 0;
    OpusEncoder* ref = opus_encoder_create(48000, 2, OPUS_APPLICATION_AUDIO, &err);
    opus_encoder_ctl(ref, OPUS_SET_COMPLEXITY(10));
    opus_encoder_ctl(ref, OPUS_SET_MAX_BANDWIDTH(OPUS_BANDWIDTH_FULLBAND));
    opus_encoder_ctl(ref, OPUS_SET_BITRATE(64000));
    // Both halves go through the same reference encoder, and the controls change between the runs.
    // A new encoder for the second half would lack the history of the first and produce other
    // packets even at the same settings.
    auto run = [&](std::vector<std::vector<uint8_t>>& out) {
        for (size_t i = 0; i < half.size(); i += 1920) {
            std::vector<uint8_t> pkt(1500);
            pkt.resize(opus_encode(ref, &half[i], 960, pkt.data(), 1500));
            out.push_back(pkt);
        }
    };
    std::vector<std::vector<uint8_t>> ref_first, ref_second;
    run(ref_first);
    opus_encoder_ctl(ref, OPUS_SET_BITRATE(24000));
    opus_encoder_ctl(ref, OPUS_SET_VBR(0));
    run(ref_second);
    opus_encoder_destroy(ref);
    EXPECT_EQ(ref_first, first);
    EXPECT_EQ(ref_second, second);
}

// Complexity, application and expected packet loss from the settings
// (values above their ceilings are cut), at a 16000 Hz mono record.
TEST_F(Opus, EncoderSettings)
{
    // set changes the engine's configuration and want makes the matching change to the reference,
    // so both must describe the same encoder. remote adds the peer's parameters where a row needs
    // them.
    struct Row
    {
        const char* what;
        std::function<void(struct config_opus&)> set;
        const char* remote;
        std::function<void(RefParams&)> want;
        bool differs; // from the defaults
    };
    // Two rows expect no change from the defaults. Complexity 99 is cut to 10, which is the
    // default already. A loss value without its switch is not used, and the peer's FEC alone
    // leaves these packets as they were.
    const Row rows[] = {
        {"complexity 3", [](auto& o) { o.complexity = 3; }, nullptr,
         [](auto& p) { p.complexity = 3; }, true},
        {"complexity 99", [](auto& o) { o.complexity = 99; }, nullptr, [](auto&) {}, false},
        {"VoIP",
         [](auto& o) {
             o.set_application = true;
             o.application = 1;
         },
         nullptr, [](auto& p) { p.application = OPUS_APPLICATION_VOIP; }, true},
        {"packet loss 150",
         [](auto& o) {
             o.set_packet_loss = true;
             // A percentage, so 150 is cut to 100, the value the reference gets.
             o.packet_loss = 150;
         },
         nullptr, [](auto& p) { p.packet_loss = 100; }, true},
        {"packet loss 20 and the peer's FEC",
         [](auto& o) {
             o.set_packet_loss = true;
             o.packet_loss = 20;
         },
         "useinbandfec=1",
         [](auto& p) {
             p.packet_loss = 20;
             p.fec = 1;
         },
         true},
        {"packet loss value without its switch", [](auto& o) { o.packet_loss = 30; },
         "useinbandfec=1", [](auto& p) { p.fec = 1; }, false},
    };
    const std::vector<int16_t> in = opus_input(16000, 1);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        conf_defaults(conf_config());
        // These lines and the three fields of RefParams below describe the same base encoder:
        // mono, 16000 Hz, 20000 bit/s. They come before r.set, so a row can still override them.
        conf_config()->opus.stereo = false;
        conf_config()->opus.set_samplerate = true;
        conf_config()->opus.samplerate = 16000;
        conf_config()->opus.set_bitrate = true;
        conf_config()->opus.bitrate = 20000;
        r.set(conf_config()->opus);
        module_init();
        const struct aucodec* ac = load();
        ASSERT_NE(nullptr, ac);
        RefParams p;
        p.srate = 16000;
        p.ch = 1;
        p.bitrate = 20000;
        // Encoded before r.want changes p, so plain and want differ by nothing but the row's own
        // setting. The frame is 16000 / 50 = 320 samples.
        const auto plain = ref_packets(p, in, 320);
        r.want(p);
        const auto want = ref_packets(p, in, 320);
        // Checks both directions: a setting that should matter has to change the reference
        // packets, and one that should not has to leave them alone.
        ASSERT_EQ(r.differs, plain != want);
        EXPECT_EQ(want, packets(ac, r.remote, in));
        module_close();
    }
}

// Runs the engine's decoder and a libopus decoder side by side over the same packets. Decoding
// depends on earlier packets, so both must see the same sequence, losses included; one step out of
// line would spoil the comparison for those that follow.
TEST_F(Opus, DecodeAndConcealBitExact)
{
    const std::vector<int16_t> in = opus_input(48000, 2);
    const struct aucodec* ac = load();
    const auto pkts = ref_packets(RefParams{}, in, 1920);
    struct audec_state* ds = nullptr;
    ASSERT_EQ(0, ac->decupdh(&ds, ac, nullptr));
    DecPtr dec(ds);
    // A second update with an existing decoder succeeds and keeps it, so dec remains the owner.
    EXPECT_EQ(0, ac->decupdh(&ds, ac, nullptr));
    EXPECT_EQ(dec.get(), ds);

    int err = 0;
    OpusDecoder* ref = opus_decoder_create(48000, 2, &err);
    for (size_t i = 0; i < pkts.size(); i++) {
        SCOPED_TRACE(i);
        // 5760 samples per channel are 120 ms at 48000 Hz, the longest Opus packet. Both buffers
        // are cut to the real length before they are compared.
        std::vector<int16_t> want(5760 * 2), got(5760 * 2);
        size_t sampc = got.size();
        // Of the 25 packets, numbers 3, 10, 17 and 24 are lost. The first is never among them, so
        // concealment always has decoded sound to continue from.
        if (i % 7 == 3) { // a lost packet
            // Null data asks libopus for concealment, and here the frame size sets how much it
            // produces: 960 samples per channel, the length of the packets before.
            const int n = opus_decode(ref, nullptr, 0, want.data(), 960, 0);
            ASSERT_EQ(960, n);
            // Room for the largest packet, as the audio stream gives:
            // still one packet's length of concealment, not 120 ms.
            ASSERT_EQ(0, ac->plch(dec.get(), got.data(), &sampc));
        } else {
            const int n =
                opus_decode(ref, pkts[i].data(), (opus_int32)pkts[i].size(), want.data(), 5760, 0);
            ASSERT_EQ(960, n);
            ASSERT_EQ(0, ac->dech(dec.get(), got.data(), &sampc, pkts[i].data(), pkts[i].size()));
        }
        // The engine counts samples over both channels while libopus counts per channel: 960 * 2 =
        // 1920.
        ASSERT_EQ(1920u, sampc);
        want.resize(1920);
        got.resize(1920);
        ASSERT_EQ(want, got);
    }
    opus_decoder_destroy(ref);
}

// Separates two kinds of failure. Missing arguments or a record without channels give EINVAL; a
// call that libopus itself refuses gives EPROTO, and for encoding and decoding also one log line
// with the libopus error text.
TEST_F(Opus, Errors)
{
    const struct aucodec* ac = load();
    ASSERT_NE(nullptr, ac);
    struct auenc_param prm = {20};
    // A copy, so the registered record keeps its channel count for the valid calls that follow.
    struct aucodec no_channels = *ac;
    no_channels.ch = 0;
    struct auenc_state* es = nullptr;
    struct audec_state* ds = nullptr;
    EXPECT_EQ(EINVAL, ac->encupdh(nullptr, ac, &prm, nullptr));
    EXPECT_EQ(EINVAL, ac->encupdh(&es, nullptr, &prm, nullptr));
    EXPECT_EQ(EINVAL, ac->encupdh(&es, &no_channels, &prm, nullptr));
    EXPECT_EQ(EINVAL, ac->decupdh(nullptr, ac, nullptr));
    EXPECT_EQ(EINVAL, ac->decupdh(&ds, &no_channels, nullptr));
    ASSERT_EQ(0, ac->encupdh(&es, ac, &prm, nullptr));
    EncPtr enc(es);
    ASSERT_EQ(0, ac->decupdh(&ds, ac, nullptr));
    DecPtr dec(ds);

    const std::vector<int16_t> in = codec_signal(960, 48000, 2);
    uint8_t buf[1500];
    int16_t pcm[1920];
    size_t len = sizeof(buf);
    EXPECT_EQ(EINVAL, ac->ench(nullptr, buf, &len, in.data(), 1920));
    EXPECT_EQ(EINVAL, ac->ench(enc.get(), nullptr, &len, in.data(), 1920));
    EXPECT_EQ(EINVAL, ac->ench(enc.get(), buf, nullptr, in.data(), 1920));
    EXPECT_EQ(EINVAL, ac->ench(enc.get(), buf, &len, nullptr, 1920));

    struct Row
    {
        const char* what;
        std::function<int()> call;
        const char* log;
    };
    const uint8_t bad_packet[] = {0x03, 0x00}; // code 3 with no frames
    const Row rows[] = {
        {"2.08 ms is no Opus frame size",
         [&] {
             // 200 samples are 100 per channel, 2.08 ms at 48000 Hz. Each call has its own length
             // variable because the handlers use it for input and output.
             size_t l = sizeof(buf);
             return ac->ench(enc.get(), buf, &l, in.data(), 200);
         },
         "opus: encode error: invalid argument\n"},
        {"no output space",
         [&] {
             size_t l = 0;
             return ac->ench(enc.get(), buf, &l, in.data(), 1920);
         },
         "opus: encode error: invalid argument\n"},
        {"corrupt packet",
         [&] {
             size_t n = 1920;
             return ac->dech(dec.get(), pcm, &n, bad_packet, sizeof(bad_packet));
         },
         "opus: decode error: corrupted stream\n"},
        {"output too small for the frame",
         [&] {
             // Encodes a good 20 ms packet first, so the output room is the only thing wrong: the
             // frame needs 1920 samples and gets 1000.
             uint8_t pkt[1500];
             size_t l = sizeof(pkt);
             EXPECT_EQ(0, ac->ench(enc.get(), pkt, &l, in.data(), 1920));
             size_t n = 1000;
             return ac->dech(dec.get(), pcm, &n, pkt, l);
         },
         "opus: decode error: buffer too small\n"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // A new capture for each row, so the count of one covers this call alone.
        EnginePrintCapture cap;
        EXPECT_EQ(EPROTO, r.call());
        EXPECT_EQ(1u, cap.count(r.log));
    }
    // 100 samples are 50 per channel, less than the shortest Opus frame of 2.5 ms, which is 120 at
    // 48000 Hz.
    size_t n = 100;
    EnginePrintCapture cap;
    EXPECT_EQ(EPROTO, ac->plch(dec.get(), pcm, &n));
    EXPECT_EQ(0u, cap.count("opus:")) << "concealment fails quietly";
    n = 1920;
    EXPECT_EQ(EINVAL, ac->dech(dec.get(), pcm, &n, nullptr, 10));
    EXPECT_EQ(EINVAL, ac->plch(nullptr, pcm, &n));
}

// Mirroring: the answer repeats the peer's format parameters, an offer
// carries this side's own.
TEST_F(Opus, MirroredFmtp)
{
    conf_config()->opus.mirror = true;
    const struct aucodec* ac = load();
    ASSERT_NE(nullptr, ac);
    ASSERT_NE(nullptr, ac->fmtp_ench);

    char id[] = "111";
    struct sdp_format fmt = {};
    fmt.id = id;
    // Returns the complete SDP line that the record writes, with its line end, as an offer or as
    // an answer. It reads fmt, which only points to id, so both must stay alive while the lambda
    // is in use.
    auto line = [&](bool offer) {
        struct mbuf* mb = mbuf_alloc(512);
        EXPECT_EQ(0, ac->fmtp_ench(mb, &fmt, offer, const_cast<struct aucodec*>(ac)));
        std::string s((const char*)mb->buf, mb->end);
        mem_deref(mb);
        return s;
    };
    EXPECT_EQ("a=fmtp:111 stereo=1;sprop-stereo=1\r\n", line(false)) << "nothing mirrored yet";

    struct auenc_param prm = {20};
    struct auenc_state* es = nullptr;
    // The peer's text arrives with an encoder update, yet fmtp_ench is given no encoder. The text
    // is therefore kept for the module as a whole and not per encoder.
    ASSERT_EQ(0, ac->encupdh(&es, ac, &prm, "maxplaybackrate=16000;stereo=0"));
    EncPtr enc(es);
    EXPECT_EQ("a=fmtp:111 maxplaybackrate=16000;stereo=0\r\n", line(false));
    EXPECT_EQ("a=fmtp:111 stereo=1;sprop-stereo=1\r\n", line(true));
    ASSERT_EQ(0, ac->encupdh(&es, ac, &prm, nullptr));
    EXPECT_EQ("a=fmtp:111 maxplaybackrate=16000;stereo=0\r\n", line(false))
        << "kept without new text";

    // Text that is too long is cut and not refused: of 300 characters the first 255 are kept, and
    // the update still succeeds.
    const std::string longtext(300, 'x');
    ASSERT_EQ(0, ac->encupdh(&es, ac, &prm, longtext.c_str()));
    EXPECT_EQ("a=fmtp:111 " + std::string(255, 'x') + "\r\n", line(false));

    // Without a format there is no id to write a line for: the call succeeds and leaves the buffer
    // empty.
    struct mbuf* mb = mbuf_alloc(16);
    EXPECT_EQ(0, ac->fmtp_ench(mb, nullptr, false, nullptr));
    EXPECT_EQ(0u, mb->end);
    mem_deref(mb);

    // The configuration still has mirroring on, so the new record has an fmtp_ench again, but it
    // is back to this side's own parameters.
    module_close();
    module_init();
    ac = load();
    EXPECT_EQ("a=fmtp:111 stereo=1;sprop-stereo=1\r\n", line(false))
        << "a restart clears the mirror";
}

// Without mirroring the peer's text is never copied.
TEST_F(Opus, NoMirrorWithoutTheSetting)
{
    const struct aucodec* ac = load();
    EXPECT_EQ(nullptr, ac->fmtp_ench);
    struct auenc_param prm = {20};
    struct auenc_state* es = nullptr;
    ASSERT_EQ(0, ac->encupdh(&es, ac, &prm, "maxplaybackrate=16000"));
    EncPtr enc(es);
    module_close();
    // Set between close and the next load, since the record gets its fmtp_ench at load. The
    // handler is needed here to see which text an answer would carry.
    conf_config()->opus.mirror = true;
    module_init();
    ac = load();
    char id[] = "96";
    struct sdp_format fmt = {};
    fmt.id = id;
    struct mbuf* mb = mbuf_alloc(128);
    // false asks for an answer, the case in which a peer's text would be repeated. The record
    // argument can be null, and the line still has this side's own parameters.
    ac->fmtp_ench(mb, &fmt, false, nullptr);
    EXPECT_EQ("a=fmtp:96 stereo=1;sprop-stereo=1\r\n", std::string((const char*)mb->buf, mb->end));
    mem_deref(mb);
}
