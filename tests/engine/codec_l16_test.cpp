/*
 * Checks the L16 codec at three levels: the exact wire bytes of known samples, a 20 ms stereo
 * frame encoded and decoded again, and the results for odd, empty, missing or oversized input. The
 * fixture loads the module before each test and closes it afterwards, so a record pointer is used
 * only while the module is up. Coders are called with a null state throughout, and the length
 * argument goes in as room and comes back as the amount used.
 */
#include "engine/ua/aucodec.h"
#include "engine/ua/module.h"
#include "tests/support/CodecSignal.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <vector>

extern "C" {
#include <re.h>
}

namespace {

class L16 : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        module_init();
        ASSERT_EQ(0, module_load(nullptr, "l16"));
    }
    void TearDown() override { module_close(); }
};

} // namespace

// Every record shares one coder: network byte order both ways.
TEST_F(L16, NetworkByteOrder)
{
    for (struct le* le = aucodec_list()->head; le; le = le->next) {
        const auto* ac = static_cast<const struct aucodec*>(le->data);
        SCOPED_TRACE(testing::Message() << ac->srate << "/" << (int)ac->ch);
        const int16_t samples[] = {0x1234, -2, 0, INT16_MIN, INT16_MAX};
        uint8_t out[12];
        // The filler shows where the encoder stops: five samples make ten bytes, and the eleventh
        // byte of want must still be 0x5a.
        memset(out, 0x5a, sizeof(out));
        size_t len = sizeof(out);
        ASSERT_EQ(0, ac->ench(nullptr, out, &len, samples, 5));
        ASSERT_EQ(10u, len);
        const uint8_t want[] = {0x12, 0x34, 0xff, 0xfe, 0x00, 0x00, 0x80, 0x00, 0x7f, 0xff, 0x5a};
        EXPECT_EQ(0, memcmp(want, out, sizeof(want)));

        // One sample more room than needed, so a result of 5 must come from the decoder and not
        // from the capacity passed in.
        int16_t back[6] = {};
        size_t sampc = 6;
        ASSERT_EQ(0, ac->dech(nullptr, back, &sampc, out, 10));
        ASSERT_EQ(5u, sampc);
        EXPECT_EQ(0, memcmp(samples, back, sizeof(samples)));
    }
}

TEST_F(L16, RoundTripOfAFrame)
{
    const struct aucodec* ac = aucodec_find("L16", 48000, 2);
    ASSERT_NE(nullptr, ac);
    const std::vector<int16_t> in = codec_signal(960, 48000, 2);
    std::vector<uint8_t> wire(in.size() * 2);
    size_t len = wire.size();
    ASSERT_EQ(0, ac->ench(nullptr, wire.data(), &len, in.data(), in.size()));
    std::vector<int16_t> out(in.size());
    size_t sampc = out.size();
    ASSERT_EQ(0, ac->dech(nullptr, out.data(), &sampc, wire.data(), len));
    EXPECT_EQ(in, out);
}

TEST_F(L16, LengthsAndErrors)
{
    const struct aucodec* ac = aucodec_find("L16", 8000, 1);
    ASSERT_NE(nullptr, ac);
    const int16_t s[4] = {1, 2, 3, 4};
    uint8_t buf[8] = {0x12, 0x34, 0x56, 0x78, 0x9a, 0, 0, 0};
    int16_t out[4];

    struct DecRow
    {
        const char* what;
        const uint8_t* payload;
        size_t len;
        size_t capacity;
        int err;
        size_t sampc;
    };
    // Two bytes make a sample, so 5 bytes give 2 samples. On an error the count keeps the capacity
    // that went in: 4 for EINVAL, 3 for ENOMEM.
    const DecRow rows[] = {
        {"odd last byte ignored", buf, 5, 4, 0, 2},
        {"one byte: no whole sample", buf, 1, 4, 0, 0},
        {"empty payload", buf, 0, 4, EINVAL, 4},
        {"no payload", nullptr, 4, 4, EINVAL, 4},
        {"capacity below the samples", buf, 8, 3, ENOMEM, 3},
        {"exact capacity", buf, 8, 4, 0, 4},
    };
    for (const DecRow& r : rows) {
        SCOPED_TRACE(r.what);
        size_t sampc = r.capacity;
        EXPECT_EQ(r.err, ac->dech(nullptr, out, &sampc, r.payload, r.len));
        EXPECT_EQ(r.sampc, sampc);
    }
    size_t sampc = 4;
    EXPECT_EQ(EINVAL, ac->dech(nullptr, nullptr, &sampc, buf, 4));
    EXPECT_EQ(EINVAL, ac->dech(nullptr, out, nullptr, buf, 4));

    // Four samples need eight bytes: seven is one short, eight fits exactly.
    size_t len = 7;
    EXPECT_EQ(ENOMEM, ac->ench(nullptr, buf, &len, s, 4));
    len = 8;
    EXPECT_EQ(0, ac->ench(nullptr, buf, &len, s, 4));
    EXPECT_EQ(8u, len);
    EXPECT_EQ(EINVAL, ac->ench(nullptr, nullptr, &len, s, 4));
    EXPECT_EQ(EINVAL, ac->ench(nullptr, buf, nullptr, s, 4));
    EXPECT_EQ(EINVAL, ac->ench(nullptr, buf, &len, nullptr, 4));
}
