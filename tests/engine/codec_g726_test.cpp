/*
 * Checks the two G.726 records at 32 kbit/s, which code the audio alike but pack the 4-bit words
 * into bytes in opposite order. One test rebuilds the expected bytes from spandsp's unpacked
 * words, so it does not depend on the library's own packing. Another compares encoder and decoder
 * with spandsp in both packings, and the last covers capacities and missing arguments. Encoders
 * and decoders are made by fixture helpers and belong to the test that asked for them.
 */
#include "engine/ua/aucodec.h"
#include "engine/ua/module.h"
#include "tests/support/CodecSignal.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <re.h>
#include <spandsp.h>
}

namespace {

using EncPtr = std::unique_ptr<struct auenc_state, MemDeref>;
using DecPtr = std::unique_ptr<struct audec_state, MemDeref>;

class G726 : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        module_init();
        // This one module supplies both records that the tests look up.
        ASSERT_EQ(0, module_load(nullptr, "g726_32"));
    }
    // The tests hold their codec states in local variables, which are gone by the time this runs,
    // so nothing outlives the module.
    void TearDown() override { module_close(); }

    // Returns a value, so a failure can only be recorded with EXPECT; the pointer handed back
    // would then be whatever the handler left in es, null if it was not set.
    static EncPtr encoder(const struct aucodec* ac)
    {
        struct auenc_param prm = {20};
        struct auenc_state* es = nullptr;
        EXPECT_EQ(0, ac->encupdh(&es, ac, &prm, nullptr));
        return EncPtr(es);
    }
    static DecPtr decoder(const struct aucodec* ac)
    {
        struct audec_state* ds = nullptr;
        EXPECT_EQ(0, ac->decupdh(&ds, ac, nullptr));
        return DecPtr(ds);
    }
};

// The 4-bit code words that spandsp's G.726-32 gives, one per byte.
std::vector<uint8_t> code_words(const std::vector<int16_t>& in)
{
    // Without packing, each 4-bit word gets a byte of its own, so the output needs as many bytes
    // as there are samples.
    g726_state_t* st = g726_init(nullptr, 32000, G726_ENCODING_LINEAR, G726_PACKING_NONE);
    std::vector<uint8_t> codes(in.size());
    const int n = g726_encode(st, codes.data(), in.data(), (int)in.size());
    g726_free(st);
    codes.resize((size_t)n);
    return codes;
}

} // namespace

// The audio of every standard G726-32 endpoint: RFC 3551 puts the first
// sample's code word in the low four bits of each byte. Checked against the
// unpacked code words, so a swapped nibble order cannot pass.
TEST_F(G726, PackingOrderOfBothRecords)
{
    const std::vector<int16_t> in = codec_signal(160 * 5, 8000);
    const std::vector<uint8_t> codes = code_words(in);
    // The loop below finds the words by sample position, so there must be exactly one per sample.
    ASSERT_EQ(in.size(), codes.size());

    struct Row
    {
        const char* name;
        bool first_in_low_nibble;
    };
    for (const Row& r : {Row{"G726-32", true}, Row{"AAL2-G726-32", false}}) {
        SCOPED_TRACE(r.name);
        const struct aucodec* ac = aucodec_find(r.name, 8000, 1);
        ASSERT_NE(nullptr, ac);
        EncPtr enc = encoder(ac);
        // Mismatches are counted and checked once per record, so a wrong order gives one failure
        // and not hundreds.
        size_t mismatches = 0, differing_pairs = 0;
        for (size_t f = 0; f < 5; f++) {
            uint8_t out[100];
            size_t len = sizeof(out);
            ASSERT_EQ(0, ac->ench(enc.get(), out, &len, &in[f * 160], 160));
            // 160 samples of 4 bits each fill 80 bytes.
            ASSERT_EQ(80u, len);
            for (size_t i = 0; i < 80; i++) {
                // Output byte i of frame f holds two neighbouring samples: for f = 1 and i = 3
                // these are words 166 and 167.
                const uint8_t first = codes[f * 160 + 2 * i];
                const uint8_t second = codes[f * 160 + 2 * i + 1];
                // With first = 3 and second = 10 the low-nibble order gives 0xA3 and the other
                // 0x3A. The shift binds tighter than the OR, so no inner brackets are needed.
                const uint8_t want = r.first_in_low_nibble ? (uint8_t)(first | second << 4)
                                                           : (uint8_t)(first << 4 | second);
                mismatches += out[i] != want;
                // Two equal words pack to the same byte in either order and prove nothing. Of the
                // 400 pairs, more than 100 must differ for the comparison to count.
                differing_pairs += first != second;
            }
        }
        EXPECT_EQ(0u, mismatches);
        EXPECT_GT(differing_pairs, 100u) << "input too plain to tell the orders apart";
    }
}

// Bit-exact against spandsp with the packing of each record, both ways, and
// a decoder of one order reads what the encoder of that order wrote.
TEST_F(G726, BitExactAgainstSpandsp)
{
    const std::vector<int16_t> in = codec_signal(160 * 10, 8000, 1, 7);
    struct Row
    {
        const char* name;
        int packing;
    };
    // Right packing puts the first word in the low bits, as G726-32 wants; left packing puts it in
    // the high bits.
    for (const Row& r :
         {Row{"G726-32", G726_PACKING_RIGHT}, Row{"AAL2-G726-32", G726_PACKING_LEFT}}) {
        SCOPED_TRACE(r.name);
        const struct aucodec* ac = aucodec_find(r.name, 8000, 1);
        ASSERT_NE(nullptr, ac);
        // New states for each record, ours and the reference alike: the codec adapts as it runs,
        // so both sides must start from the same point.
        EncPtr enc = encoder(ac);
        DecPtr dec = decoder(ac);
        g726_state_t* ref_enc = g726_init(nullptr, 32000, G726_ENCODING_LINEAR, r.packing);
        g726_state_t* ref_dec = g726_init(nullptr, 32000, G726_ENCODING_LINEAR, r.packing);
        for (size_t f = 0; f < 10; f++) {
            SCOPED_TRACE(f);
            uint8_t ref[80], out[80];
            ASSERT_EQ(80, g726_encode(ref_enc, ref, &in[f * 160], 160));
            size_t len = sizeof(out);
            ASSERT_EQ(0, ac->ench(enc.get(), out, &len, &in[f * 160], 160));
            ASSERT_EQ(80u, len);
            ASSERT_EQ(0, memcmp(ref, out, 80));

            int16_t ref_pcm[160], pcm[160];
            ASSERT_EQ(160, g726_decode(ref_dec, ref_pcm, ref, 80));
            size_t sampc = 160;
            // Decodes our own output, which the comparison above has just shown to equal the
            // reference bytes.
            ASSERT_EQ(0, ac->dech(dec.get(), pcm, &sampc, out, 80));
            ASSERT_EQ(160u, sampc);
            ASSERT_EQ(0, memcmp(ref_pcm, pcm, sizeof(pcm)));
        }
        g726_free(ref_enc);
        g726_free(ref_dec);
    }
}

TEST_F(G726, CapacityAndArgumentErrors)
{
    const struct aucodec* ac = aucodec_find("G726-32", 0, 0);
    ASSERT_NE(nullptr, ac);
    EncPtr enc = encoder(ac);
    DecPtr dec = decoder(ac);
    const std::vector<int16_t> in = codec_signal(160, 8000);
    uint8_t buf[80] = {};
    int16_t pcm[160];

    // One byte less than the 80 that 160 samples need. The length is set again before the next
    // call because it is also an output.
    size_t len = 79;
    EXPECT_EQ(ENOMEM, ac->ench(enc.get(), buf, &len, in.data(), 160));
    len = 80;
    EXPECT_EQ(0, ac->ench(enc.get(), buf, &len, in.data(), 160));
    EXPECT_EQ(80u, len);
    EXPECT_EQ(EINVAL, ac->ench(nullptr, buf, &len, in.data(), 160));
    EXPECT_EQ(EINVAL, ac->ench(enc.get(), buf, &len, nullptr, 160));

    // 80 bytes decode to 160 samples, so room for 159 is refused.
    size_t sampc = 159;
    EXPECT_EQ(ENOMEM, ac->dech(dec.get(), pcm, &sampc, buf, 80));
    sampc = 160;
    EXPECT_EQ(0, ac->dech(dec.get(), pcm, &sampc, buf, 80));
    EXPECT_EQ(160u, sampc);
    EXPECT_EQ(EINVAL, ac->dech(dec.get(), pcm, &sampc, nullptr, 80));

    struct auenc_param prm = {20};
    // Passing a filled state must leave it in place, while a null address for the state is an
    // error.
    struct auenc_state* es = enc.get();
    EXPECT_EQ(0, ac->encupdh(&es, ac, &prm, nullptr));
    EXPECT_EQ(enc.get(), es);
    EXPECT_EQ(EINVAL, ac->encupdh(nullptr, ac, &prm, nullptr));
    EXPECT_EQ(EINVAL, ac->decupdh(nullptr, ac, nullptr));
}
