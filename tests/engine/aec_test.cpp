/*
 * Runs the echo cancellers and the capture preprocessor as loaded filter modules on synthetic
 * audio and measures in dB how much energy they remove. Settings a test depends on go into the
 * shared config before its FilterPair is built, and the fixture puts the old config back
 * afterwards. In the echo runs each loudspeaker frame passes through decode before the microphone
 * frame of the same moment passes through encode, as the canceller needs the reference first. The
 * noise comes from fixed seeds, so every run sees the same samples.
 */
#include "engine/modules/aec_speex.h"
#include "engine/modules/aec_webrtc.h"
#include "engine/modules/preproc.h"
#include "engine/ua/conf.h"
#include "tests/support/EnginePrint.h"
#include "tests/support/FilterPair.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <speex/speex_preprocess.h>
#include <string>
#include <thread>
#include <vector>

namespace {

// The config is one object for the whole process, so each test works on it and TearDown restores
// the copy, also after a failed ASSERT. FilterPairs local to a test are gone by then.
class AecTest : public ::testing::Test
{
  protected:
    void SetUp() override { saved_ = *conf_config(); }
    void TearDown() override { *conf_config() = saved_; }
    struct config saved_;
};

// Noise with a speech-like spectrum: white noise through a one-pole low
// pass, in bursts so that the canceller sees changing levels.
std::vector<int16_t> farEnd(size_t count)
{
    std::vector<int16_t> out(count);
    uint32_t seed = 12345;
    double lp = 0;
    for (size_t i = 0; i < count; i++) {
        // Unsigned arithmetic wraps around by definition, so the sequence is the same on every
        // platform and for every call.
        seed = seed * 1103515245u + 12345u;
        // Takes bits 8 to 23, because the lowest bits of such a generator repeat after very few
        // steps, and maps 0..65535 to -1 up to just below 1.
        const double white = ((double)((seed >> 8) & 0xffff) - 32768.0) / 32768.0;
        // The two weights add up to 1, so lp stays within -1..1 and the sample below within
        // ±16000, well inside int16_t.
        lp = 0.7 * lp + 0.3 * white;
        // Swings between 0.2 and 1.0 once every 4000 samples: half a second at 8000 Hz, a quarter
        // at 16000 Hz.
        const double envelope = 0.6 + 0.4 * std::sin(2 * M_PI * (double)i / 4000.0);
        out[i] = (int16_t)std::lround(lp * 16000.0 * envelope);
    }
    return out;
}

struct EchoResult
{
    double inEnergy = 0;
    double outEnergy = 0;
    // The floor of 1.0 prevents a division by zero when the output is completely silent. An output
    // with a tenth of the input energy gives 10 dB.
    double reductionDb() const { return 10.0 * std::log10(inEnergy / std::max(outEnergy, 1.0)); }
};

// 8 s at 8000 Hz in 20 ms frames, both sides in lock step: each received
// frame goes to the loudspeaker (decode), then the microphone frame, which
// holds the loudspeaker's sound 40 ms later at half level, is captured
// (encode). Measures the last two seconds.
EchoResult runEcho(FilterPair& fp, uint32_t srate, uint32_t ptimeMs)
{
    // Sizes follow the arguments: 8000 Hz and 20 ms give frames of 160 samples and a delay of 320,
    // 16000 Hz and 10 ms give 160 and 640.
    const size_t frame = srate * ptimeMs / 1000;
    const size_t delay = srate * 40 / 1000;
    const size_t total = srate * 8;
    const std::vector<int16_t> far = farEnd(total);
    EchoResult res;

    for (size_t pos = 0; pos + frame <= total; pos += frame) {
        std::vector<int16_t> play(far.begin() + pos, far.begin() + pos + frame);
        // Has to come before encode in each round, since it hands the canceller the reference. The
        // check after it shows that playback itself is left untouched.
        EXPECT_EQ(0, fp.decode(play));
        EXPECT_TRUE(std::equal(play.begin(), play.end(), far.begin() + pos))
            << "the reference frame was changed";

        std::vector<int16_t> mic(frame);
        for (size_t i = 0; i < frame; i++)
            mic[i] = pos + i >= delay ? (int16_t)(far[pos + i - delay] / 2) : 0;
        // encode works in place, so the input must be copied first to compare energies. It holds
        // nothing but echo, hence whatever remains afterwards is echo not removed.
        const std::vector<int16_t> in = mic;
        EXPECT_EQ(0, fp.encode(mic));

        // The first six seconds are left out because the canceller is still adapting. At 8000 Hz
        // counting starts at sample 48000 of 64000.
        if (pos >= total - 2 * srate) {
            for (size_t i = 0; i < frame; i++) {
                res.inEnergy += (double)in[i] * in[i];
                res.outEnergy += (double)mic[i] * mic[i];
            }
        }
    }
    return res;
}

} // namespace

TEST_F(AecTest, EachCancellerRemovesTheEcho)
{
    struct Case
    {
        const vorn_mod_export* module;
        const char* filter;
        uint32_t srate;
        uint32_t ptime;
    };
    const Case cases[] = {
        {&exports_speex_aec, "speex_aec", 8000, 20},
        {&exports_speex_aec, "speex_aec", 16000, 20},
        {&exports_webrtc_aec, "webrtc_aec", 8000, 20},
        {&exports_webrtc_aec, "webrtc_aec", 8000, 10},
        {&exports_webrtc_aec, "webrtc_aec", 16000, 10},
    };
    // The sound card's buffer as the canceller is told it: here the echo
    // path is all there is.
    conf_config()->webrtc_aec = {40, 0};

    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.filter << " " << c.srate << " Hz " << c.ptime << " ms");
        // A new pair for each case, so that no canceller profits from what an earlier one learned.
        FilterPair fp(*c.module, c.filter);
        ASSERT_NE(nullptr, fp.filter());
        ASSERT_EQ(0, fp.setup(FilterPrm(c.srate, 1, c.ptime), FilterPrm(c.srate, 1, c.ptime)));
        const EchoResult r = runEcho(fp, c.srate, c.ptime);
        // Puts the measured value into the test report, where a slow decline can be seen long
        // before the limit is crossed.
        RecordProperty(std::string(c.filter) + "_" + std::to_string(c.srate) + "_" +
                           std::to_string(c.ptime),
                       std::to_string(r.reductionDb()));
        std::printf("%s %u Hz %u ms: %.1f dB\n", c.filter, c.srate, c.ptime, r.reductionDb());
        // 10 dB means that at most a tenth of the echo's energy is left.
        EXPECT_GE(r.reductionDb(), 10.0);
    }
}

TEST_F(AecTest, WebrtcTakesOnlyFramesItCanProcess)
{
    // What decides is the frame length in samples, rate times duration: 80 and 160 are taken, 240
    // and more are not. That is why 20 ms works at 8000 Hz but not at 16000 Hz.
    struct Case
    {
        uint32_t srate;
        uint32_t ptime;
        bool taken;
    };
    const Case cases[] = {
        {8000, 20, true},   // 160 samples
        {8000, 10, true},   // 80
        {16000, 10, true},  // 160
        {16000, 20, false}, // 320
        {48000, 20, false}, // 960
        {8000, 30, false},  // 240
    };
    // A value other than the 40 used elsewhere, so that the expected log line proves the setting
    // was read.
    conf_config()->webrtc_aec = {120, 0};

    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.srate << " Hz " << c.ptime << " ms");
        // Must exist before setup, which prints the lines counted below.
        EnginePrintCapture print;
        FilterPair fp(exports_webrtc_aec, "webrtc_aec");
        const int err = fp.setup(FilterPrm(c.srate, 1, c.ptime), FilterPrm(c.srate, 1, c.ptime));
        if (c.taken) {
            EXPECT_EQ(0, err);
            EXPECT_NE(nullptr, fp.enc());
            EXPECT_NE(nullptr, fp.dec());
            // Exactly one line although both an encoder and a decoder were set up: the canceller
            // is created once and shared.
            EXPECT_EQ(1u, print.count("WebRTC AEC loaded: enc=" + std::to_string(c.srate) +
                                      "Hz, msInSndCardBuf=120, skew=0\n"));
            EXPECT_EQ(0u, print.count("unsupported"));
        } else {
            EXPECT_EQ(EFAULT, err);
            EXPECT_EQ(nullptr, fp.enc());
            EXPECT_EQ(nullptr, fp.dec());
            // A single setup call reports the refusal twice, and neither side is left with a
            // state.
            EXPECT_EQ(2u, print.count("WebRTC AEC disabled - unsupported frame length\n"));
            EXPECT_EQ(0u, print.count("loaded"));
        }
    }
}

TEST_F(AecTest, FramesOfAnotherLengthPassUnchanged)
{
    conf_config()->webrtc_aec = {40, 0};
    for (const vorn_mod_export* m : {&exports_speex_aec, &exports_webrtc_aec}) {
        SCOPED_TRACE(m->name);
        FilterPair fp(*m, m->name);
        ASSERT_EQ(0, fp.setup(FilterPrm(8000, 1, 20), FilterPrm(8000, 1, 20)));
        const std::vector<int16_t> far = farEnd(8000);
        // The filters are set up for 160 samples. The lengths probe nothing at all, one sample,
        // half a frame, one too few, one too many and a double frame.
        for (size_t len : {0ul, 1ul, 80ul, 159ul, 161ul, 320ul}) {
            std::vector<int16_t> block(far.begin(), far.begin() + len);
            // The same block goes through both directions, so a change made by either would show
            // in the comparison that follows it.
            EXPECT_EQ(0, fp.decode(block));
            EXPECT_EQ(std::vector<int16_t>(far.begin(), far.begin() + len), block) << len;
            EXPECT_EQ(0, fp.encode(block));
            EXPECT_EQ(std::vector<int16_t>(far.begin(), far.begin() + len), block) << len;
        }
    }

    // A short received frame is no echo reference: with only such frames
    // the captured echo stays.
    FilterPair fp(exports_webrtc_aec, "webrtc_aec");
    ASSERT_EQ(0, fp.setup(FilterPrm(8000, 1, 20), FilterPrm(8000, 1, 20)));
    const std::vector<int16_t> far = farEnd(8000 * 4);
    double in = 0, out = 0;
    for (size_t pos = 0; pos + 160 <= far.size(); pos += 160) {
        // One sample short of a frame, while the microphone frames below are complete, so that
        // only the reference is missing.
        std::vector<int16_t> play(far.begin() + pos, far.begin() + pos + 159);
        fp.decode(play);
        std::vector<int16_t> mic(160);
        for (size_t i = 0; i < 160; i++)
            mic[i] = pos + i >= 320 ? (int16_t)(far[pos + i - 320] / 2) : 0;
        // Summed before encode overwrites the frame.
        for (int16_t s : mic)
            in += (double)s * s;
        fp.encode(mic);
        for (int16_t s : mic)
            out += (double)s * s;
    }
    // Below 3 dB more than half of the energy survives, whereas the same echo with full reference
    // frames must drop by at least 10 dB in the test above.
    EXPECT_LT(10.0 * std::log10(in / out), 3.0);
}

TEST_F(AecTest, SpeexSharesOneCancellerOfTenFrames)
{
    struct Case
    {
        uint32_t srate;
        uint32_t ptime;
        // Ten frames in samples: 8000 Hz and 20 ms give 160 per frame, so 1600. The echo tail
        // covered is thus 200 ms with 20 ms frames but only 100 ms with 10 ms frames.
        int length;
    };
    const Case cases[] = {{8000, 20, 1600}, {16000, 20, 3200}, {8000, 10, 800}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.srate << " Hz " << c.ptime << " ms");
        EnginePrintCapture print;
        FilterPair fp(exports_speex_aec, "speex_aec");
        ASSERT_EQ(0, fp.setup(FilterPrm(c.srate, 1, c.ptime), FilterPrm(c.srate, 1, c.ptime)));
        EXPECT_EQ(c.length, speex_aec_filter_length(fp.enc()));
        // One canceller for both sides.
        EXPECT_EQ(1u, print.count("Speex AEC loaded: enc=" + std::to_string(c.srate) + "Hz\n"));
    }
}

TEST_F(AecTest, UpdatesCheckTheirArguments)
{
    for (const vorn_mod_export* m : {&exports_speex_aec, &exports_webrtc_aec}) {
        SCOPED_TRACE(m->name);
        FilterPair fp(*m, m->name);
        const struct aufilt* af = fp.filter();
        ASSERT_NE(nullptr, af);
        aufilt_prm prm = FilterPrm(8000, 1, 20);
        void* ctx = nullptr;
        struct aufilt_enc_st* enc = nullptr;
        struct aufilt_dec_st* dec = nullptr;
        // Each call leaves out exactly one argument and keeps the rest valid, so every check is
        // exercised by itself.
        EXPECT_EQ(EINVAL, af->encupdh(nullptr, &ctx, af, &prm));
        EXPECT_EQ(EINVAL, af->encupdh(&enc, nullptr, af, &prm));
        EXPECT_EQ(EINVAL, af->encupdh(&enc, &ctx, nullptr, &prm));
        EXPECT_EQ(EINVAL, af->encupdh(&enc, &ctx, af, nullptr));
        EXPECT_EQ(EINVAL, af->decupdh(nullptr, &ctx, af, &prm));
        EXPECT_EQ(EINVAL, af->decupdh(&dec, nullptr, af, &prm));
        EXPECT_EQ(EINVAL, af->decupdh(&dec, &ctx, nullptr, &prm));
        EXPECT_EQ(EINVAL, af->decupdh(&dec, &ctx, af, nullptr));
        // Refused calls must not leave a shared context behind, as nobody would release it.
        EXPECT_EQ(nullptr, ctx);

        ASSERT_EQ(0, fp.setup(prm, prm));
        struct aufilt_dec_st* before = fp.dec();
        // A repeated update keeps the existing decoder state instead of replacing it, so the
        // pointer stays the same.
        EXPECT_EQ(0, fp.setupDecoder(prm));
        EXPECT_EQ(before, fp.dec());
        // Either side released first leaves the other working.
        std::vector<int16_t> block(160, 100);
        // The canceller is shared, so it has to live on until the decoder is released as well.
        fp.releaseEncoder();
        EXPECT_EQ(0, fp.decode(block));
    }
}

TEST_F(AecTest, CaptureAndPlaybackThreadsAtOnce)
{
    // The capture side runs on the source's thread while the engine
    // thread feeds the reference: both at full speed for a while, then
    // the canceller must still be whole and cancel.
    conf_config()->webrtc_aec = {40, 0};
    for (const vorn_mod_export* m : {&exports_speex_aec, &exports_webrtc_aec}) {
        SCOPED_TRACE(m->name);
        FilterPair fp(*m, m->name);
        ASSERT_EQ(0, fp.setup(FilterPrm(8000, 1, 20), FilterPrm(8000, 1, 20)));
        const std::vector<int16_t> far = farEnd(8000 * 4);
        // Uses fp and far by reference, so it must be joined before they go out of scope. Avoid an
        // ASSERT before the join: returning early would destroy a running std::thread, which ends
        // the process.
        std::thread playback([&] {
            for (int round = 0; round < 2; round++)
                for (size_t pos = 0; pos + 160 <= far.size(); pos += 160) {
                    std::vector<int16_t> b(far.begin() + pos, far.begin() + pos + 160);
                    fp.decode(b);
                }
        });
        // Both loops handle 400 frames without waiting for each other, so the pairing of reference
        // and capture is arbitrary here and no cancellation is measured.
        for (int round = 0; round < 2; round++)
            for (size_t pos = 0; pos + 160 <= far.size(); pos += 160) {
                std::vector<int16_t> b(far.begin() + pos, far.begin() + pos + 160);
                fp.encode(b);
            }
        playback.join();
        // Runs after the join, in lock step again. The canceller starts from whatever the unpaired
        // frames taught it and has six seconds to adapt before measuring begins.
        const EchoResult r = runEcho(fp, 8000, 20);
        EXPECT_GE(r.reductionDb(), 10.0);
    }
}

TEST_F(AecTest, PreprocessorFollowsItsSettings)
{
    struct Case
    {
        bool denoise, agc, vad, dereverb;
        int agcTarget; // what the preprocessor then holds
    };
    // Without the AGC its target is never set: speexdsp's own 8000 stays.
    const Case cases[] = {
        {true, false, false, false, 8000},
        {false, true, true, true, 12345},
        {true, true, false, false, 12345},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "denoise " << c.denoise << " agc " << c.agc);
        // The target 12345 is configured in every case, even with the AGC off, so the first case
        // can show that it is then not passed on.
        conf_config()->preproc_tx = {true, c.denoise, c.agc, c.vad, c.dereverb, 12345};
        EnginePrintCapture print;
        FilterPair fp(exports_speex_pp, "speex_pp");
        ASSERT_NE(nullptr, fp.filter());
        // The preprocessor works on captured audio only and offers no receiving side.
        EXPECT_EQ(ENOSYS, fp.setupDecoder(FilterPrm(8000, 1, 20)));
        ASSERT_EQ(0, fp.setupEncoder(FilterPrm(8000, 1, 20)));
        EXPECT_EQ(1u, print.count("Speex preprocessor loaded: enc=8000Hz\n"));

        spx_int32_t v = -1;
        speex_pp_ctl(fp.enc(), SPEEX_PREPROCESS_GET_DENOISE, &v);
        EXPECT_EQ(c.denoise, v != 0);
        speex_pp_ctl(fp.enc(), SPEEX_PREPROCESS_GET_AGC, &v);
        EXPECT_EQ(c.agc, v != 0);
        speex_pp_ctl(fp.enc(), SPEEX_PREPROCESS_GET_VAD, &v);
        EXPECT_EQ(c.vad, v != 0);
        speex_pp_ctl(fp.enc(), SPEEX_PREPROCESS_GET_DEREVERB, &v);
        EXPECT_EQ(c.dereverb, v != 0);
        float target = 0;
        speex_pp_ctl(fp.enc(), SPEEX_PREPROCESS_GET_AGC_TARGET, &v);
        target = (float)v;
        EXPECT_EQ(c.agcTarget, (int)target);

        // Frames keep their length; nothing is dropped.
        std::vector<int16_t> block = farEnd(160);
        EXPECT_EQ(0, fp.encode(block));
        EXPECT_EQ(160u, block.size());
    }
}

TEST_F(AecTest, PreprocessorNeedsMonoAndItsSwitch)
{
    conf_config()->preproc_tx.enabled = true;
    {
        // The scope ends this pair, and with it the loaded module, before the same module is
        // loaded again with the switch off.
        FilterPair fp(exports_speex_pp, "speex_pp");
        ASSERT_NE(nullptr, fp.filter());
        EXPECT_EQ(EINVAL, fp.setupEncoder(FilterPrm(8000, 2, 20)));
        EXPECT_EQ(nullptr, fp.enc());
    }
    conf_config()->preproc_tx.enabled = false;
    FilterPair off(exports_speex_pp, "speex_pp");
    // Switched off, the module still loads without an error but registers no filter. The switch is
    // therefore read at load time and must be set before the pair is built.
    EXPECT_EQ(0, off.initResult());
    EXPECT_EQ(nullptr, off.filter());
}

TEST_F(AecTest, PreprocessorReducesSteadyNoise)
{
    // Only noise suppression is on; an AGC would change the level and spoil the comparison of
    // energies.
    conf_config()->preproc_tx = {true, true, false, false, false, 8000};
    FilterPair fp(exports_speex_pp, "speex_pp");
    ASSERT_EQ(0, fp.setupEncoder(FilterPrm(8000, 1, 20)));
    // A steady white noise floor, which the suppressor learns.
    std::vector<int16_t> noise(8000 * 4);
    uint32_t seed = 99;
    for (int16_t& s : noise) {
        seed = seed * 1103515245u + 12345u;
        // Ten bits give 0..1023, shifted to -512..511: a quiet floor of constant level.
        s = (int16_t)((int)((seed >> 8) & 0x3ff) - 512);
    }
    double in = 0, out = 0;
    for (size_t pos = 0; pos + 160 <= noise.size(); pos += 160) {
        std::vector<int16_t> b(noise.begin() + pos, noise.begin() + pos + 160);
        const std::vector<int16_t> before = b;
        fp.encode(b);
        // Only the second half counts. The first two seconds, 16000 samples, are for learning the
        // noise.
        if (pos >= noise.size() / 2)
            for (size_t i = 0; i < b.size(); i++) {
                in += (double)before[i] * before[i];
                out += (double)b[i] * b[i];
            }
    }
    // 3 dB means that about half of the noise energy, or less, is left.
    EXPECT_GE(10.0 * std::log10(in / std::max(out, 1.0)), 3.0);
}
