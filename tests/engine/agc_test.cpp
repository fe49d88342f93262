#include "engine/modules/softvol.h"
#include "engine/ua/conf.h"
#include "tests/support/FilterPair.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// The receiving side of one 8000 Hz, 20 ms stream with the AGC on.
class AgcTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        saved_ = *conf_config();
        conf_config()->softvol = {128, 128};
        conf_config()->agc_rx = {true, 20000, 6.0f, 0.01f, 0.01f};
        fp_ = std::make_unique<FilterPair>(exports_softvol, "softvol");
        ASSERT_EQ(0, fp_->setup(FilterPrm(8000, 1, 20), FilterPrm(8000, 1, 20)));
    }
    void TearDown() override
    {
        fp_.reset();
        *conf_config() = saved_;
    }

    // One block whose peak is `peak` (first sample), the rest at half and
    // at minus a quarter of it; returns the gain the block was given, read
    // from its first sample.
    double feed(int peak)
    {
        std::vector<int16_t> block(160);
        for (size_t i = 0; i < block.size(); i++)
            block[i] = (int16_t)(i == 0 ? peak : (i % 2 ? peak / 2 : -peak / 4));
        EXPECT_EQ(0, fp_->decode(block));
        if (peak == 0) {
            for (int16_t s : block)
                EXPECT_EQ(0, s);
            return 0.0;
        }
        // Every sample has had the same gain, truncated toward zero.
        const double g = (double)block[0] / peak;
        EXPECT_NEAR(g * (peak / 2), block[1], 1.0 + std::abs(peak) * 1e-4);
        EXPECT_NEAR(g * (-peak / 4), block[2], 1.0 + std::abs(peak) * 1e-4);
        return g;
    }

    struct config saved_;
    std::unique_ptr<FilterPair> fp_;
};

} // namespace

TEST_F(AgcTest, QuietAudioIsRaisedTowardTheTargetUpToTheMaximumGain)
{
    for (int i = 1; i <= 74; i++)
        ASSERT_EQ(1.0, feed(2000)) << "block " << i << " changed before the AGC starts";

    // From the 75th block on, 1 % of the way from the gain to 10 per block.
    double expected = 1.0;
    for (int i = 75; i < 75 + 120; i++) {
        expected = expected * 0.99 + 10.0 * 0.01;
        const double want = std::min(expected, 6.0);
        ASSERT_NEAR(want, feed(2000), 1e-3) << "block " << i;
    }

    // Long after, it sits at the maximum gain: 2000 becomes 12000.
    for (int i = 0; i < 200; i++)
        feed(2000);
    EXPECT_NEAR(6.0, feed(2000), 1e-3);
}

TEST_F(AgcTest, GainIsLimitedByTheBlockPeak)
{
    struct Case
    {
        int peak;
        double gain;
    };
    // 16535 / 4000; above 16535 no gain at all; the maximum gain for a
    // peak low enough.
    const Case cases[] = {
        {4000, 16535.0 / 4000.0}, {16536, 1.0}, {30000, 1.0}, {-32768, 1.0}, {1000, 6.0}};

    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "peak " << c.peak);
        fp_->release();
        ASSERT_EQ(0, fp_->setup(FilterPrm(8000, 1, 20), FilterPrm(8000, 1, 20)));
        double g = 0;
        for (int i = 0; i < 600; i++) {
            g = feed(c.peak);
            ASSERT_GE(g, 1.0 - 1e-3);
            ASSERT_LE(std::abs(g * c.peak), std::max(16535.0, std::abs((double)c.peak)) + 1.0);
        }
        EXPECT_NEAR(c.gain, g, 1e-3);
    }
}

TEST_F(AgcTest, NothingHappensWhenOffOrWithoutTarget)
{
    struct Case
    {
        bool enabled;
        uint16_t target;
    };
    for (const Case& c : {Case{false, 20000}, Case{true, 0}}) {
        SCOPED_TRACE(::testing::Message() << "enabled " << c.enabled << " target " << c.target);
        fp_->release();
        ASSERT_EQ(0, fp_->setup(FilterPrm(8000, 1, 20), FilterPrm(8000, 1, 20)));
        conf_config()->agc_rx.enabled = c.enabled;
        conf_config()->agc_rx.target = c.target;
        for (int i = 0; i < 300; i++)
            ASSERT_EQ(1.0, feed(2000)) << "block " << i;
    }
}

TEST_F(AgcTest, RunsBeforeTheReceiveVolume)
{
    // On 8000 the AGC stops at 16535 / 8000 and the volume then halves
    // that. Had the volume come first, the AGC would see 4000 and take
    // the block up to 16535.
    conf_config()->softvol.rx = 64;
    double g = 0;
    for (int i = 0; i < 1000; i++)
        g = feed(8000);
    EXPECT_NEAR(16535.0 / 8000.0 / 2.0, g, 1e-3);
}

TEST_F(AgcTest, DigitalSilenceOverTheWholeRingKeepsTheGain)
{
    struct Case
    {
        int raiseBlocks; // blocks at peak 2000 before the silence
        float maxGain;
        double expected; // gain of the first block of 1000 afterwards
    };
    // Without a raise the gain is 1.0 when the ring holds only zeros;
    // after 100 blocks of 2000 it went on rising toward 10 for as long as
    // one of them was in the ring (blocks 75 to 399: 325 steps). Either
    // way the next block moves on from there by 1 % toward
    // 20000 / 1000 = 20.
    const double raised = 1.0 + 9.0 * (1.0 - std::pow(0.99, 325));
    const Case cases[] = {
        {0, 6.0f, 0.99 * 1.0 + 0.2},
        {100, 50.0f, 0.99 * raised + 0.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "raised for " << c.raiseBlocks << " blocks");
        fp_->release();
        ASSERT_EQ(0, fp_->setup(FilterPrm(8000, 1, 20), FilterPrm(8000, 1, 20)));
        conf_config()->agc_rx.max_gain = c.maxGain;

        for (int i = 0; i < c.raiseBlocks; i++)
            feed(2000);
        // Until the ring holds nothing but zeros, and then some more.
        for (int i = 0; i < SOFTVOL_AGC_RING + 10; i++)
            feed(0);

        EXPECT_NEAR(c.expected, feed(1000), 5e-3);
    }
}
