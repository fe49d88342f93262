/*
 * Compares the engine's G.722 codec with spandsp byte for byte and checks how it reports bad
 * arguments and short buffers. The fixture loads the module, looks the codec up and creates one
 * encoder and one decoder, and the tests call them through the handlers of the codec record.
 * Lengths go both ways: the caller passes the capacity in and reads the amount written back. The
 * states must be released before the module is closed.
 */
#include "engine/ua/aucodec.h"
#include "engine/ua/module.h"
#include "tests/support/CodecSignal.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

extern "C" {
#include <re.h>
#include <spandsp.h>
}

namespace {

using EncPtr = std::unique_ptr<struct auenc_state, MemDeref>;
using DecPtr = std::unique_ptr<struct audec_state, MemDeref>;

class G722 : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        module_init();
        ASSERT_EQ(0, module_load(nullptr, "g722"));
        // Looked up by name, with 0 for both rate and channels.
        ac = aucodec_find("G722", 0, 0);
        ASSERT_NE(nullptr, ac);
        struct auenc_param prm = {20};
        struct auenc_state* es = nullptr;
        // The handler fills a raw pointer, which is then handed to the smart pointer that drops
        // the reference.
        ASSERT_EQ(0, ac->encupdh(&es, ac, &prm, nullptr));
        enc.reset(es);
        struct audec_state* ds = nullptr;
        ASSERT_EQ(0, ac->decupdh(&ds, ac, nullptr));
        dec.reset(ds);
    }
    void TearDown() override
    {
        // Member destructors would run after TearDown(), so the states are released by hand here
        // while the module is still open.
        enc.reset();
        dec.reset();
        module_close();
    }

    const struct aucodec* ac = nullptr;
    EncPtr enc;
    DecPtr dec;
};

} // namespace

// Twenty 20 ms frames (320 samples at 16 kHz) through our encoder and
// decoder give exactly what spandsp gives at 64000 bit/s, options 0.
TEST_F(G722, BitExactAgainstSpandsp)
{
    const size_t frame = 320, frames = 20;
    const std::vector<int16_t> in = codec_signal(frame * frames, 16000);

    // G.722 adapts to the signal, so the reference states live across the whole loop and see the
    // same frames in the same order as ours.
    g722_encode_state_t* ref_enc = g722_encode_init(nullptr, 64000, 0);
    g722_decode_state_t* ref_dec = g722_decode_init(nullptr, 64000, 0);
    ASSERT_TRUE(ref_enc && ref_dec);

    for (size_t f = 0; f < frames; f++) {
        SCOPED_TRACE(f);
        const int16_t* s = &in[f * frame];
        uint8_t ref[160], out[200];
        // 20 ms at 64000 bit/s are 1280 bits, or 160 bytes: one byte for two samples.
        ASSERT_EQ(160, g722_encode(ref_enc, ref, s, (int)frame));
        // The capacity is larger than the frame on purpose: reading 160 afterwards proves that the
        // encoder wrote the length back.
        size_t len = sizeof(out);
        ASSERT_EQ(0, ac->ench(enc.get(), out, &len, s, frame));
        ASSERT_EQ(160u, len);
        ASSERT_EQ(0, memcmp(ref, out, 160));

        int16_t ref_pcm[320], pcm[400];
        ASSERT_EQ(320, g722_decode(ref_dec, ref_pcm, ref, 160));
        size_t sampc = 400;
        ASSERT_EQ(0, ac->dech(dec.get(), pcm, &sampc, out, len));
        ASSERT_EQ(320u, sampc);
        ASSERT_EQ(0, memcmp(ref_pcm, pcm, sizeof(ref_pcm)));
    }
    g722_encode_free(ref_enc);
    g722_decode_free(ref_dec);
}

TEST_F(G722, UpdateKeepsAFilledState)
{
    struct auenc_param prm = {20};
    struct auenc_state* es = enc.get();
    // A state that exists already is kept, whatever the format parameters say: the call succeeds
    // and the pointer does not change.
    EXPECT_EQ(0, ac->encupdh(&es, ac, &prm, "anything"));
    EXPECT_EQ(enc.get(), es);
    struct audec_state* ds = dec.get();
    EXPECT_EQ(0, ac->decupdh(&ds, ac, nullptr));
    EXPECT_EQ(dec.get(), ds);

    struct auenc_state* none = nullptr;
    EXPECT_EQ(EINVAL, ac->encupdh(nullptr, ac, &prm, nullptr));
    EXPECT_EQ(EINVAL, ac->encupdh(&none, nullptr, &prm, nullptr));
    struct audec_state* dnone = nullptr;
    EXPECT_EQ(EINVAL, ac->decupdh(nullptr, ac, nullptr));
    EXPECT_EQ(EINVAL, ac->decupdh(&dnone, nullptr, nullptr));
}

TEST_F(G722, CapacityAndArgumentErrors)
{
    const std::vector<int16_t> in = codec_signal(320, 16000);
    uint8_t buf[160] = {};
    int16_t pcm[320];

    struct Row
    {
        const char* what;
        size_t capacity;
        size_t sampc;
        int err;
    };
    // Samples are coded in pairs, so 319 is refused with EPROTO even though the buffer has room.
    const Row enc_rows[] = {
        {"exact capacity", 160, 320, 0},
        {"one byte short", 159, 320, ENOMEM},
        {"odd frame would overread", 160, 319, EPROTO},
    };
    for (const Row& r : enc_rows) {
        SCOPED_TRACE(r.what);
        // Set anew for each row, because the encoder may overwrite it.
        size_t len = r.capacity;
        EXPECT_EQ(r.err, ac->ench(enc.get(), buf, &len, in.data(), r.sampc));
    }
    size_t len = sizeof(buf);
    EXPECT_EQ(EINVAL, ac->ench(nullptr, buf, &len, in.data(), 320));
    EXPECT_EQ(EINVAL, ac->ench(enc.get(), nullptr, &len, in.data(), 320));
    EXPECT_EQ(EINVAL, ac->ench(enc.get(), buf, &len, nullptr, 320));

    // The columns change meaning here: capacity counts samples, and sampc holds the number of
    // payload bytes. 160 bytes need room for 320 samples, so 319 gives ENOMEM.
    const Row dec_rows[] = {
        {"two samples per byte", 320, 160, 0},
        {"one sample short", 319, 160, ENOMEM},
    };
    for (const Row& r : dec_rows) {
        SCOPED_TRACE(r.what);
        size_t sampc = r.capacity;
        EXPECT_EQ(r.err, ac->dech(dec.get(), pcm, &sampc, buf, r.sampc));
    }
    size_t sampc = 320;
    EXPECT_EQ(EINVAL, ac->dech(nullptr, pcm, &sampc, buf, 160));
    EXPECT_EQ(EINVAL, ac->dech(dec.get(), nullptr, &sampc, buf, 160));
    EXPECT_EQ(EINVAL, ac->dech(dec.get(), pcm, &sampc, nullptr, 160));
}
