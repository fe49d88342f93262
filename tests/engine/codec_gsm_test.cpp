/*
 * Compares the engine's GSM codec with libgsm frame by frame and checks its treatment of wrong
 * sizes and damaged frames. A frame is fixed at 160 samples and 33 bytes, and the tests probe just
 * below and above these sizes. The fixture loads the module and creates one encoder and one
 * decoder, which keep their history from call to call. Length arguments carry the capacity in and
 * the amount written out.
 */
#include "engine/ua/aucodec.h"
#include "engine/ua/module.h"
#include "tests/support/CodecSignal.h"
#include "tests/support/EnginePrint.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

extern "C" {
#include <gsm.h>
#include <re.h>
}

namespace {

using EncPtr = std::unique_ptr<struct auenc_state, MemDeref>;
using DecPtr = std::unique_ptr<struct audec_state, MemDeref>;

class Gsm : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        module_init();
        ASSERT_EQ(0, module_load(nullptr, "gsm"));
        ac = aucodec_find("GSM", 8000, 1);
        ASSERT_NE(nullptr, ac);
        struct auenc_param prm = {20};
        struct auenc_state* es = nullptr;
        ASSERT_EQ(0, ac->encupdh(&es, ac, &prm, nullptr));
        enc.reset(es);
        struct audec_state* ds = nullptr;
        ASSERT_EQ(0, ac->decupdh(&ds, ac, nullptr));
        dec.reset(ds);
    }
    void TearDown() override
    {
        // The states must go before the module that made them is closed, and member destructors
        // would run too late for that.
        enc.reset();
        dec.reset();
        module_close();
    }

    const struct aucodec* ac = nullptr;
    EncPtr enc;
    DecPtr dec;
};

} // namespace

TEST_F(Gsm, BitExactAgainstLibgsm)
{
    const size_t frames = 15;
    std::vector<int16_t> in = codec_signal(160 * frames, 8000);
    // Created once for all frames, because each GSM frame is coded with the history of those
    // before it. Our states are just as new at this point.
    gsm ref_enc = gsm_create();
    gsm ref_dec = gsm_create();
    for (size_t f = 0; f < frames; f++) {
        SCOPED_TRACE(f);
        gsm_frame ref;
        gsm_encode(ref_enc, &in[f * 160], ref);
        // Larger than a frame, which leaves room for the extra byte that is added before decoding.
        uint8_t out[40];
        size_t len = sizeof(out);
        ASSERT_EQ(0, ac->ench(enc.get(), out, &len, &in[f * 160], 160));
        ASSERT_EQ(33u, len);
        ASSERT_EQ(0, memcmp(ref, out, 33));

        gsm_signal ref_pcm[160];
        ASSERT_EQ(0, gsm_decode(ref_dec, ref, ref_pcm));
        int16_t pcm[200];
        size_t sampc = 200;
        // A longer payload: only its first 33 bytes are a frame.
        out[33] = 0xAA;
        // Passes 34 bytes. The result must still be one frame of 160 samples, equal to what the
        // reference made from 33.
        ASSERT_EQ(0, ac->dech(dec.get(), pcm, &sampc, out, 34));
        ASSERT_EQ(160u, sampc);
        ASSERT_EQ(0, memcmp(ref_pcm, pcm, sizeof(ref_pcm)));
    }
    gsm_destroy(ref_enc);
    gsm_destroy(ref_dec);
}

TEST_F(Gsm, FrameSizeAndCapacityErrors)
{
    const std::vector<int16_t> in = codec_signal(320, 8000);
    uint8_t frame[33];
    size_t len = sizeof(frame);
    // The decoder rows below need a real frame: libgsm refuses one without its signature, so a
    // blank buffer would fail for the wrong reason.
    ASSERT_EQ(0, ac->ench(enc.get(), frame, &len, in.data(), 160));

    struct EncRow
    {
        size_t sampc;
        size_t capacity;
        int err;
    };
    // The encoder takes exactly one frame per call. Even 320 samples with room for two frames of
    // 33 bytes give EPROTO, while 160 samples with 32 bytes of room give ENOMEM.
    for (const EncRow& r : {EncRow{80, 33, EPROTO}, EncRow{161, 33, EPROTO},
                            EncRow{320, 66, EPROTO}, EncRow{160, 32, ENOMEM}, EncRow{160, 33, 0}}) {
        SCOPED_TRACE(testing::Message() << r.sampc << " samples into " << r.capacity);
        uint8_t out[66];
        size_t l = r.capacity;
        EXPECT_EQ(r.err, ac->ench(enc.get(), out, &l, in.data(), r.sampc));
        // The written length is checked only after a success, the one case where it has to be 33.
        if (!r.err) {
            EXPECT_EQ(33u, l);
        }
    }

    struct DecRow
    {
        size_t payload;
        size_t capacity;
        int err;
    };
    // A payload shorter than a frame, an empty one included, is a bad message. A full frame with
    // room for only 159 samples is a capacity error.
    for (const DecRow& r : {DecRow{32, 160, EBADMSG}, DecRow{0, 160, EBADMSG},
                            DecRow{33, 159, ENOMEM}, DecRow{33, 160, 0}}) {
        SCOPED_TRACE(testing::Message() << r.payload << " bytes into " << r.capacity);
        int16_t pcm[160];
        size_t sampc = r.capacity;
        EXPECT_EQ(r.err, ac->dech(dec.get(), pcm, &sampc, frame, r.payload));
    }
    size_t sampc = 160;
    int16_t pcm[160];
    EXPECT_EQ(EINVAL, ac->dech(nullptr, pcm, &sampc, frame, 33));
    EXPECT_EQ(EINVAL, ac->dech(dec.get(), pcm, &sampc, nullptr, 33));
    EXPECT_EQ(EINVAL, ac->ench(nullptr, frame, &len, in.data(), 160));
}

// A frame without the GSM signature nibble is refused by libgsm; the
// failure is logged with the library's result.
TEST_F(Gsm, RejectedFrameIsLogged)
{
    uint8_t frame[33] = {};
    int16_t pcm[160];
    size_t sampc = 160;
    EnginePrintCapture cap;
    // Size and capacity are right here, so the call gets past those checks and the error comes
    // from the library.
    EXPECT_EQ(EPROTO, ac->dech(dec.get(), pcm, &sampc, frame, 33));
    EXPECT_EQ(1u, cap.count("decode: gsm_decode() failed (ret=-1)\n"));
}

TEST_F(Gsm, UpdateKeepsAFilledState)
{
    struct auenc_param prm = {20};
    struct auenc_state* es = enc.get();
    // A second call on a filled state succeeds and keeps the same object, so the codec's history
    // is not lost.
    EXPECT_EQ(0, ac->encupdh(&es, ac, &prm, nullptr));
    EXPECT_EQ(enc.get(), es);
    struct audec_state* ds = dec.get();
    EXPECT_EQ(0, ac->decupdh(&ds, ac, nullptr));
    EXPECT_EQ(dec.get(), ds);
    EXPECT_EQ(EINVAL, ac->encupdh(nullptr, ac, &prm, nullptr));
    EXPECT_EQ(EINVAL, ac->decupdh(nullptr, ac, nullptr));
}
