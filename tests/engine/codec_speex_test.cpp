/*
 * Checks the engine's Speex codec by comparing it, packet by packet, with libspeex driven directly
 * through two small reference classes. The fixture loads the speex module, and the tests reach the
 * codec through the function pointers of the registered aucodec records. Encoders and decoders
 * carry state from one frame to the next, so the reference and the tested side must start fresh
 * and be fed the same frames in the same order. Further tests cover the peer's format parameters,
 * damaged payloads, buffer limits and null arguments, with log lines read through
 * EnginePrintCapture.
 */
#include "engine/ua/aucodec.h"
#include "engine/ua/module.h"
#include "tests/support/CodecSignal.h"
#include "tests/support/EnginePrint.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <re.h>
#include <speex/speex.h>
#include <speex/speex_callbacks.h>
#include <speex/speex_stereo.h>
}

namespace {

using EncPtr = std::unique_ptr<struct auenc_state, MemDeref>;
using DecPtr = std::unique_ptr<struct audec_state, MemDeref>;

// Rates other than 32000 and 16000 fall through to narrowband, so an unexpected rate gives a
// working 8 kHz mode and not an error.
const SpeexMode* mode_for(uint32_t srate)
{
    return srate == 32000   ? speex_lib_get_mode(SPEEX_MODEID_UWB)
           : srate == 16000 ? speex_lib_get_mode(SPEEX_MODEID_WB)
                            : speex_lib_get_mode(SPEEX_MODEID_NB);
}

// libspeex driven directly with this system's parameters: one packet per
// call, every frame of the block in it, terminated by code 15.
class RefEncoder
{
  public:
    // These settings have to match those of the tested encoder, since one differing control can
    // change the bits. VBR and VAD are set even when zero, while DTX keeps the library's default
    // unless asked for. The frame size is read back from the library: 160, 320 or 640 samples per
    // channel.
    RefEncoder(uint32_t srate, unsigned ch, int vbr = 0, int vad = 0, int dtx = 0) : ch_(ch)
    {
        enc_ = speex_encoder_init(mode_for(srate));
        speex_bits_init(&bits_);
        spx_int32_t q = 3, c = 2;
        speex_encoder_ctl(enc_, SPEEX_SET_QUALITY, &q);
        speex_encoder_ctl(enc_, SPEEX_SET_COMPLEXITY, &c);
        speex_encoder_ctl(enc_, SPEEX_SET_VBR, &vbr);
        speex_encoder_ctl(enc_, SPEEX_SET_VAD, &vad);
        if (dtx)
            speex_encoder_ctl(enc_, SPEEX_SET_DTX, &dtx);
        speex_encoder_ctl(enc_, SPEEX_GET_FRAME_SIZE, &fs_);
    }
    ~RefEncoder()
    {
        speex_bits_destroy(&bits_);
        speex_encoder_destroy(enc_);
    }
    // n counts the samples of all channels together and must be a whole number of frames, because
    // the loop copies ch_ * fs_ samples per step without checking what is left. For 16 kHz stereo
    // one step is 2 * 320 = 640 samples.
    std::vector<uint8_t> packet(const int16_t* s, size_t n)
    {
        for (size_t i = 0; i < n; i += ch_ * fs_) {
            // The stereo call mixes the frame down to mono in place, so it needs a copy that it
            // may overwrite.
            std::vector<int16_t> f(s + i, s + i + ch_ * fs_);
            if (ch_ == 2)
                speex_encode_stereo_int(f.data(), fs_, &bits_);
            // For stereo, the first fs_ samples now hold the mono mix, and the side information
            // already stands in the bits ahead of this frame.
            speex_encode_int(enc_, f.data(), &bits_);
        }
        // Five bits, 01111: a zero wideband bit and then mode 15.
        speex_bits_pack(&bits_, 15, 5);
        std::vector<uint8_t> out(1000);
        out.resize(speex_bits_write(&bits_, (char*)out.data(), (int)out.size()));
        // Without the reset the next packet would begin with the frames of this one.
        speex_bits_reset(&bits_);
        return out;
    }
    int frame_size() const { return fs_; }

  private:
    // Raw library state, freed in the destructor: copying the object would free it twice.
    void* enc_;
    SpeexBits bits_;
    unsigned ch_;
    int fs_ = 0;
};

// Decoding counterpart that keeps its state between calls, so packets must arrive in the order
// they were encoded. cb_ holds the address of stereo_, which ties the decoder to this object's
// place in memory; a moved or copied object would leave that pointer aimed at the old one.
class RefDecoder
{
  public:
    RefDecoder(uint32_t srate, unsigned ch) : ch_(ch)
    {
        dec_ = speex_decoder_init(mode_for(srate));
        speex_bits_init(&bits_);
        // Samples per channel in 20 ms, scaled from 160 at 8 kHz: 16000 * 160 / 8000 = 320, and
        // 32000 gives 640.
        fs_ = (int)(srate * 160 / 8000);
        // Stereo data travel in the stream as an in-band request. The handler stores them in
        // stereo_ while a frame is being decoded; without it stereo_ would stay at its initial
        // value and the channels would not get their balance back.
        if (ch == 2) {
            cb_.callback_id = SPEEX_INBAND_STEREO;
            cb_.func = speex_std_stereo_request_handler;
            cb_.data = &stereo_;
            speex_decoder_ctl(dec_, SPEEX_SET_HANDLER, &cb_);
        }
        // The perceptual enhancer alters the decoded samples, so its setting matters for an exact
        // comparison.
        spx_int32_t enh = 0;
        speex_decoder_ctl(dec_, SPEEX_SET_ENH, &enh);
    }
    ~RefDecoder()
    {
        speex_bits_destroy(&bits_);
        speex_decoder_destroy(dec_);
    }
    std::vector<int16_t> decode(const std::vector<uint8_t>& p)
    {
        std::vector<int16_t> out;
        speex_bits_read_from(&bits_, (const char*)p.data(), (int)p.size());
        // A packet can hold several frames, so this goes on until fewer than 43 bits are left, or
        // until the library returns a negative value for the terminator or a corrupt frame. The
        // padding of the last byte is too short to be taken for a frame.
        while (speex_bits_remaining(&bits_) >= 43) {
            std::vector<int16_t> f(ch_ * fs_);
            if (speex_decode_int(dec_, &bits_, f.data()) < 0)
                break;
            // The library has written fs_ mono samples at the start of f. This call widens them in
            // place to 2 * fs_ interleaved samples, which is why f is allocated at full size.
            if (ch_ == 2)
                speex_decode_stereo_int(f.data(), fs_, &stereo_);
            out.insert(out.end(), f.begin(), f.end());
        }
        return out;
    }
    std::vector<int16_t> conceal()
    {
        std::vector<int16_t> f(ch_ * fs_);
        // A null bit buffer tells libspeex that the packet was lost, and it extrapolates from
        // earlier frames. The stereo step then reuses the last balance received.
        speex_decode_int(dec_, nullptr, f.data());
        if (ch_ == 2)
            speex_decode_stereo_int(f.data(), fs_, &stereo_);
        return f;
    }

  private:
    void* dec_;
    SpeexBits bits_;
    SpeexStereoState stereo_ = SPEEX_STEREO_STATE_INIT;
    SpeexCallback cb_{};
    unsigned ch_;
    int fs_;
};

class Speex : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        module_init();
        ASSERT_EQ(0, module_load(nullptr, "speex"));
    }
    void TearDown() override { module_close(); }

    // EXPECT records a failure but goes on, so the returned pointer may be empty. On success it
    // owns the state and releases it through MemDeref.
    static EncPtr encoder(const struct aucodec* ac, const char* fmtp = nullptr)
    {
        struct auenc_param prm = {20};
        struct auenc_state* es = nullptr;
        EXPECT_EQ(0, ac->encupdh(&es, ac, &prm, fmtp));
        return EncPtr(es);
    }
    static DecPtr decoder(const struct aucodec* ac)
    {
        struct audec_state* ds = nullptr;
        EXPECT_EQ(0, ac->decupdh(&ds, ac, nullptr));
        return DecPtr(ds);
    }
    // len goes in as the room in the buffer and comes back as the length of the packet, to which
    // out is then cut.
    static std::vector<uint8_t> encode(const struct aucodec* ac, struct auenc_state* es,
                                       const int16_t* s, size_t n)
    {
        std::vector<uint8_t> out(400);
        size_t len = out.size();
        EXPECT_EQ(0, ac->ench(es, out.data(), &len, s, n));
        out.resize(len);
        return out;
    }
    // sampc is room and result in the same way, counted in samples over all channels. 4000 is
    // ample for a 20 ms stereo frame at 32 kHz, which has 2 * 640 = 1280.
    static std::vector<int16_t> decode(const struct aucodec* ac, struct audec_state* ds,
                                       const std::vector<uint8_t>& p)
    {
        std::vector<int16_t> out(4000);
        size_t sampc = out.size();
        EXPECT_EQ(0, ac->dech(ds, out.data(), &sampc, p.data(), p.size()));
        out.resize(sampc);
        return out;
    }
};

} // namespace

TEST_F(Speex, FmtpTextOfEveryRecord)
{
    size_t n = 0;
    for (struct le* le = aucodec_list()->head; le; le = le->next, n++) {
        const auto* ac = static_cast<const struct aucodec*>(le->data);
        EXPECT_STREQ("mode=\"7\";vbr=off;cng=on", ac->fmtp);
    }
    // The count also catches an empty list, over which the loop would pass without checking
    // anything.
    EXPECT_EQ(6u, n);
}

// All six records, mono and stereo, 20 ms frames: packets equal libspeex's
// own with quality 3, complexity 2, no VBR, no VAD; decoding equals the
// library's decoder (stereo through the in-band stereo handler), and so
// does concealment of a lost packet.
TEST_F(Speex, BitExactAgainstLibspeex)
{
    for (struct le* le = aucodec_list()->head; le; le = le->next) {
        const auto* ac = static_cast<const struct aucodec*>(le->data);
        SCOPED_TRACE(testing::Message() << ac->srate << "/" << (int)ac->ch);
        // Samples in 20 ms over all channels: 16000 / 50 * 2 = 640 for wideband stereo.
        const size_t frame = ac->srate / 50 * ac->ch;
        const size_t frames = 8;
        const std::vector<int16_t> in = codec_signal(frame / ac->ch * frames, ac->srate, ac->ch);
        EncPtr enc = encoder(ac);
        DecPtr dec = decoder(ac);
        RefEncoder ref_enc(ac->srate, ac->ch);
        RefDecoder ref_dec(ac->srate, ac->ch);
        ASSERT_EQ((int)(frame / ac->ch), ref_enc.frame_size());

        for (size_t f = 0; f < frames; f++) {
            SCOPED_TRACE(f);
            const std::vector<uint8_t> ref = ref_enc.packet(&in[f * frame], frame);
            const std::vector<uint8_t> got = encode(ac, enc.get(), &in[f * frame], frame);
            // Stops at the first difference, since the states of the two encoders can no longer be
            // relied on to agree after it.
            ASSERT_EQ(ref, got);
            ASSERT_EQ(ref_dec.decode(ref), decode(ac, dec.get(), got));
        }
        std::vector<int16_t> plc(frame);
        // Here too sampc is the room offered and then the samples written. One sample too few must
        // be refused, not filled in part.
        size_t sampc = frame;
        ASSERT_EQ(0, ac->plch(dec.get(), plc.data(), &sampc));
        EXPECT_EQ(frame, sampc);
        EXPECT_EQ(ref_dec.conceal(), plc);
        sampc = frame - 1;
        EXPECT_EQ(ENOMEM, ac->plch(dec.get(), plc.data(), &sampc));
    }
}

// 40 ms at 16 kHz is two 320-sample frames in one packet.
TEST_F(Speex, TwoFramesInOnePacket)
{
    const struct aucodec* ac = aucodec_find("speex", 16000, 1);
    ASSERT_NE(nullptr, ac);
    EncPtr enc = encoder(ac);
    DecPtr dec = decoder(ac);
    const std::vector<int16_t> in = codec_signal(640, 16000);
    RefEncoder ref(16000, 1);
    ASSERT_EQ(320, ref.frame_size());
    // The encoder was set up for 20 ms but takes a 40 ms block: the number of samples handed over
    // decides how many frames go into the packet, here 640 / 320 = 2.
    const std::vector<uint8_t> packet = encode(ac, enc.get(), in.data(), 640);
    EXPECT_EQ(ref.packet(in.data(), 640), packet);
    EXPECT_EQ(640u, decode(ac, dec.get(), packet).size());
}

TEST_F(Speex, SilenceFrameWithoutSamples)
{
    const struct aucodec* ac = aucodec_find("speex", 8000, 1);
    EncPtr enc = encoder(ac);
    SpeexBits bits;
    speex_bits_init(&bits);
    // Packet made by hand: 00000 is a narrowband frame of mode 0, which carries no further bits,
    // and 01111 is the terminator. These ten bits take two bytes once padded.
    speex_bits_pack(&bits, 0, 5);
    speex_bits_pack(&bits, 15, 5);
    std::vector<uint8_t> want(10);
    want.resize(speex_bits_write(&bits, (char*)want.data(), (int)want.size()));
    speex_bits_destroy(&bits);
    EXPECT_EQ(want, encode(ac, enc.get(), nullptr, 0));
    // The sample count of zero decides, not the pointer: a real buffer must give the same packet
    // as a null one.
    int16_t s[160] = {};
    EXPECT_EQ(want, encode(ac, enc.get(), s, 0));
}

TEST_F(Speex, EncoderErrors)
{
    const struct aucodec* ac = aucodec_find("speex", 16000, 2);
    ASSERT_NE(nullptr, ac);
    // 30 ms at 16 kHz is 480 samples per channel, one and a half frames of 320, so it cannot be
    // cut into whole frames.
    struct auenc_param prm = {30};
    struct auenc_state* es = nullptr;
    EXPECT_EQ(EPROTO, ac->encupdh(&es, ac, &prm, nullptr));
    EXPECT_EQ(nullptr, es);
    EXPECT_EQ(EINVAL, ac->encupdh(&es, ac, nullptr, nullptr));
    EXPECT_EQ(EINVAL, ac->encupdh(&es, nullptr, &prm, nullptr));
    EXPECT_EQ(EINVAL, ac->encupdh(nullptr, ac, &prm, nullptr));

    EncPtr enc = encoder(ac);
    // An existing encoder is kept and not replaced. enc goes on owning the state, and es is just a
    // borrowed pointer to it.
    es = enc.get();
    prm.ptime = 20;
    EXPECT_EQ(0, ac->encupdh(&es, ac, &prm, nullptr));
    EXPECT_EQ(enc.get(), es);

    const std::vector<int16_t> in = codec_signal(640, 16000, 2);
    uint8_t out[200];
    struct Row
    {
        const char* what;
        size_t capacity;
        size_t sampc;
        int err;
    };
    // sampc counts both channels, so a 20 ms frame is 2 * 320 = 640 samples, and neither 320 nor
    // 639 is a whole number of frames. The first two rows lie one byte apart, on either side of
    // the capacity limit.
    const Row rows[] = {
        {"capacity 127", 127, 640, ENOMEM},
        {"capacity 128", 128, 640, 0},
        {"half a stereo frame", 200, 320, EPROTO},
        {"one sample more than a frame", 200, 639, EPROTO},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        size_t len = r.capacity;
        EXPECT_EQ(r.err, ac->ench(enc.get(), out, &len, in.data(), r.sampc));
    }
}

// The peer's format parameters: what each one logs, and what it does to
// the packets (compared with libspeex set up the way the parameters say).
TEST_F(Speex, RemoteFmtpParameters)
{
    struct Row
    {
        const char* fmtp;
        std::vector<std::string> logs;
        std::vector<std::string> absent;
        // Settings for the RefEncoder whose packets must be matched. dtx is the opposite of cng:
        // cng=off gives 1.
        int vbr, vad, dtx;
    };
    // DTX only changes packets where VAD or VBR finds silence, so the
    // first two rows tell DTX on from DTX off.
    const Row rows[] = {
        {"mode=\"any\";vbr=vad;cng=off", {"Setting VBR=0 VAD=1\n"}, {"SPEEX_SET_MODE"}, 0, 1, 1},
        {"vbr=vad;cng=on", {"Setting VBR=0 VAD=1\n"}, {}, 0, 1, 0},
        {"VBR=ON", {"Setting VBR=1 VAD=0\n"}, {}, 1, 0, 0},
        {"vbr=off;cng=on", {"Setting VBR=0 VAD=0\n"}, {}, 0, 0, 0},
        {"vbr=maybe", {"invalid vbr value maybe\n", "Setting VBR=0 VAD=0\n"}, {}, 0, 0, 0},
        {"cng=OFF", {}, {"Setting"}, 0, 0, 1},
        {"ptime=20;foo=bar",
         {"unknown Speex param: ptime=20\n", "unknown Speex param: foo=bar\n"},
         {},
         0,
         0,
         0},
        {"mode=any", {}, {"SPEEX_SET_MODE"}, 0, 0, 0},
    };
    {
        RefEncoder vad_dtx(8000, 1, 0, 1, 1), vad_only(8000, 1, 0, 1, 0);
        std::vector<int16_t> sil(160 * 12, 0);
        bool differ = false;
        // Both encoders advance on each pass because |= evaluates its right side even when differ
        // is already true.
        for (size_t f = 0; f < 12; f++)
            differ |= vad_dtx.packet(&sil[f * 160], 160) != vad_only.packet(&sil[f * 160], 160);
        ASSERT_TRUE(differ) << "DTX must show in the packets for this test to mean anything";
    }
    const struct aucodec* ac = aucodec_find("speex", 8000, 1);
    ASSERT_NE(nullptr, ac);
    // Speech, then silence, so that VAD and DTX change the packets.
    std::vector<int16_t> in = codec_signal(160 * 12, 8000);
    // Frames 0 to 3 keep the signal, frames 4 to 11 are silent.
    std::fill(in.begin() + 160 * 4, in.end(), 0);

    for (const Row& r : rows) {
        SCOPED_TRACE(r.fmtp);
        // The capture has to exist before the encoder is made, because the parameters are read and
        // logged during encupdh.
        EnginePrintCapture cap;
        EncPtr enc = encoder(ac, r.fmtp);
        for (const std::string& l : r.logs)
            EXPECT_EQ(1u, cap.count(l)) << l;
        for (const std::string& l : r.absent)
            EXPECT_EQ(0u, cap.count(l)) << l;

        RefEncoder ref(8000, 1, r.vbr, r.vad, r.dtx);
        RefEncoder plain(8000, 1);
        bool differs_from_plain = false;
        for (size_t f = 0; f < 12; f++) {
            const std::vector<uint8_t> want = ref.packet(&in[f * 160], 160);
            differs_from_plain |= want != plain.packet(&in[f * 160], 160);
            ASSERT_EQ(want, encode(ac, enc.get(), &in[f * 160], 160)) << "frame " << f;
        }
        // The row with cng=OFF alone turns on DTX without VAD or VBR, so its packets must still
        // equal those of the plain encoder.
        EXPECT_EQ(r.vbr || r.vad, differs_from_plain);
    }
}

// A numeric mode goes to the library; one the library cannot take (the
// narrowband encoder would index past its mode table) is refused.
TEST_F(Speex, RemoteModeValues)
{
    struct Row
    {
        const char* fmtp;
        const char* log;
        int mode; // -1: not applied
    };
    // Quotes and upper case are accepted. In 16,1 the first entry decides, and the valid 1 behind
    // it is not tried. 4294967295 is the largest unsigned 32-bit value and would read as -1 if
    // stored signed.
    const Row rows[] = {
        {"mode=3", "SPEEX_SET_MODE: mode=3\n", 3},
        {"MODE=\"5\"", "SPEEX_SET_MODE: mode=5\n", 5},
        {"mode=\"10\"", "SPEEX_SET_MODE: mode=10\n", 10},
        // A list of modes: the first is the one the peer prefers.
        {"mode=\"1,any\"", "SPEEX_SET_MODE: mode=1\n", 1},
        {"mode=\"16,1\"", "invalid mode value 16,1\n", -1},
        {"mode=16", "invalid mode value 16\n", -1},
        {"mode=4294967295", "invalid mode value 4294967295\n", -1},
        {"mode=\"x\"", "invalid mode value x\n", -1},
    };
    const struct aucodec* ac = aucodec_find("speex", 8000, 1);
    const std::vector<int16_t> in = codec_signal(160 * 3, 8000);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.fmtp);
        EnginePrintCapture cap;
        EncPtr enc = encoder(ac, r.fmtp);
        // An invalid mode is logged and skipped, but the encoder must still be created.
        ASSERT_TRUE(enc);
        EXPECT_EQ(1u, cap.count(r.log));

        RefEncoder ref(8000, 1);
        if (r.mode >= 0) {
            // RefEncoder has no mode knob: set it on a fresh library encoder.
            void* e = speex_encoder_init(speex_lib_get_mode(SPEEX_MODEID_NB));
            spx_int32_t q = 3, c = 2, z = 0, m = r.mode;
            speex_encoder_ctl(e, SPEEX_SET_QUALITY, &q);
            speex_encoder_ctl(e, SPEEX_SET_COMPLEXITY, &c);
            speex_encoder_ctl(e, SPEEX_SET_VBR, &z);
            speex_encoder_ctl(e, SPEEX_SET_VAD, &z);
            // Has to come after the quality, because setting the quality selects a mode too and
            // would overwrite this one.
            speex_encoder_ctl(e, SPEEX_SET_MODE, &m);
            SpeexBits bits;
            speex_bits_init(&bits);
            for (size_t f = 0; f < 3; f++) {
                std::vector<int16_t> frame(in.begin() + f * 160, in.begin() + f * 160 + 160);
                speex_encode_int(e, frame.data(), &bits);
                speex_bits_pack(&bits, 15, 5);
                std::vector<uint8_t> want(400);
                want.resize(speex_bits_write(&bits, (char*)want.data(), 400));
                speex_bits_reset(&bits);
                EXPECT_EQ(want, encode(ac, enc.get(), frame.data(), 160));
            }
            speex_bits_destroy(&bits);
            speex_encoder_destroy(e);
        } else {
            // After a refused mode the packets must be those of an encoder that was given no mode
            // at all.
            for (size_t f = 0; f < 3; f++)
                EXPECT_EQ(ref.packet(&in[f * 160], 160), encode(ac, enc.get(), &in[f * 160], 160));
        }
    }
}

TEST_F(Speex, DecoderStopsAtBadFrames)
{
    const struct aucodec* ac = aucodec_find("speex", 8000, 1);
    EncPtr enc = encoder(ac);
    const std::vector<int16_t> in = codec_signal(320, 8000);
    const std::vector<uint8_t> good = encode(ac, enc.get(), in.data(), 320);

    struct Row
    {
        const char* what;
        std::vector<uint8_t> payload;
        size_t capacity;
        int err;
        // Value of sampc after the call. In the ENOMEM row it is still the 319 offered; in the
        // rows that end before a first frame it is 0, with no error.
        size_t sampc;
        const char* log;
    };
    // Narrowband: one wideband bit, then four bits of mode: 9 is no mode
    // (corrupt), 15 the terminator.
    const Row rows[] = {
        {"two frames", good, 320, 0, 320, nullptr},
        {"room for one frame only", good, 319, ENOMEM, 319, nullptr},
        {"corrupt mode", {0x48, 0, 0, 0, 0, 0}, 160, 0, 0, "decode: corrupt stream\n"},
        {"terminator first", {0x78, 0, 0, 0, 0, 0}, 160, 0, 0, nullptr},
        {"under 43 bits", {0x12, 0x34, 0x56, 0x78, 0x9a}, 160, 0, 0, nullptr},
    };
    // 0x48 is 0 1001 000 in bits, so mode 9, and 0x78 is 0 1111 000, so mode 15. Those payloads
    // have six bytes, 48 bits, to get past the 43-bit limit; the five-byte one has 40 bits and is
    // never tried as a frame.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // A fresh decoder per row, so that a corrupt stream cannot affect the rows after it.
        DecPtr dec = decoder(ac);
        EnginePrintCapture cap;
        std::vector<int16_t> out(r.capacity);
        size_t sampc = r.capacity;
        EXPECT_EQ(r.err,
                  ac->dech(dec.get(), out.data(), &sampc, r.payload.data(), r.payload.size()));
        EXPECT_EQ(r.sampc, sampc);
        if (r.log) {
            EXPECT_EQ(1u, cap.count(r.log));
        } else {
            EXPECT_EQ(0u, cap.count("decode:"));
        }
    }
}

TEST_F(Speex, StereoDecoderLogsAndKeepsItsState)
{
    const struct aucodec* ac = aucodec_find("speex", 32000, 2);
    EnginePrintCapture cap;
    DecPtr dec = decoder(ac);
    EXPECT_EQ(1u, cap.count("decoder: Stereo enabled\n"));
    struct audec_state* ds = dec.get();
    // Updating an existing decoder keeps the same state, and ds stays a borrowed pointer. The log
    // count at the end shows that neither this call nor the mono decoder printed the stereo line
    // again.
    EXPECT_EQ(0, ac->decupdh(&ds, ac, nullptr));
    EXPECT_EQ(dec.get(), ds);
    EXPECT_EQ(EINVAL, ac->decupdh(&ds, nullptr, nullptr));
    EXPECT_EQ(EINVAL, ac->decupdh(nullptr, ac, nullptr));
    DecPtr mono = decoder(aucodec_find("speex", 32000, 1));
    EXPECT_EQ(1u, cap.count("decoder: Stereo enabled\n"));
}
