/*
 * Checks the software volume filter on the sending and the receiving side, and the level meter
 * that publishes the peak of received audio. FilterPair loads the module and runs blocks of
 * samples through its encoder and decoder in place. Volumes come from the global configuration
 * record, which tests change between blocks, so the fixture saves and restores it. The meter is
 * state shared by both sides, and setting up a stream resets it.
 */
#include "engine/modules/softvol.h"
#include "engine/ua/conf.h"
#include "tests/support/FilterPair.h"

#include <cerrno>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Restores the configuration record a test changes.
class SoftvolTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        saved_ = *conf_config();
        // The first value is the sending side, the second the receiving side; 128 leaves samples
        // unchanged.
        conf_config()->softvol = {128, 128};
        conf_config()->agc_rx.enabled = false;
    }
    void TearDown() override { *conf_config() = saved_; }

    // A copy of the whole record, so a test may change any directly stored setting and not only
    // the volumes.
    struct config saved_;
};

// The result is in * vol / 128, cut toward zero and then limited to 16 bits. 100 at volume 10 is
// 7.8 and gives 7; -3 at 64 is -1.5 and gives -1, where an arithmetic shift would give -2. 9000 at
// 512 is 36000 and is limited to 32767.
struct VolumeCase
{
    uint32_t vol;
    int16_t in;
    int16_t out;
};

// Unity, both limits and truncation toward zero on either sign.
const VolumeCase kVolumeCases[] = {
    {128, 20000, 20000}, {128, -32768, -32768}, {128, 32767, 32767},
    {256, 20000, 32767}, {256, -20000, -32768}, {256, 100, 200},
    {10, 100, 7},        {10, -100, -7},        {10, 1, 0},
    {512, 9000, 32767},  {512, -9000, -32768},  {64, -3, -1},
    {0, 12345, 0},
};

} // namespace

TEST_F(SoftvolTest, BothSidesScaleByTheirVolume)
{
    FilterPair fp(exports_softvol, "softvol");
    ASSERT_NE(nullptr, fp.filter());
    ASSERT_EQ(0, fp.setup(FilterPrm(8000, 1, 20), FilterPrm(8000, 1, 20)));

    for (const VolumeCase& c : kVolumeCases) {
        SCOPED_TRACE(::testing::Message() << "vol " << c.vol << " in " << c.in);

        // Set after the filter is running; it takes effect because the volume is read again for
        // each block.
        conf_config()->softvol = {c.vol, 128};
        // 20 ms at 8000 Hz and one channel are 160 samples.
        std::vector<int16_t> tx(160, c.in);
        EXPECT_EQ(0, fp.encode(tx));
        EXPECT_EQ(std::vector<int16_t>(160, c.out), tx);

        conf_config()->softvol = {128, c.vol};
        std::vector<int16_t> rx(160, c.in);
        EXPECT_EQ(0, fp.decode(rx));
        EXPECT_EQ(std::vector<int16_t>(160, c.out), rx);

        EXPECT_EQ(c.out, softvol_scale(c.in, c.vol));
    }
}

TEST_F(SoftvolTest, EachSideUsesOnlyItsOwnVolume)
{
    FilterPair fp(exports_softvol, "softvol");
    ASSERT_EQ(0, fp.setup(FilterPrm(8000, 1, 20), FilterPrm(8000, 1, 20)));

    // One side is halved and the other doubled, so swapped volumes would show: 1000 becomes 500
    // and 2000.
    conf_config()->softvol = {64, 256};
    std::vector<int16_t> tx(160, 1000), rx(160, 1000);
    fp.encode(tx);
    fp.decode(rx);
    EXPECT_EQ(500, tx[0]);
    EXPECT_EQ(2000, rx[0]);

    // A command changes the volume of running audio from the next block on.
    conf_config()->softvol = {256, 64};
    // The filter overwrote the samples in place, so both blocks need fresh input.
    tx.assign(160, 1000);
    rx.assign(160, 1000);
    fp.encode(tx);
    fp.decode(rx);
    EXPECT_EQ(2000, tx[0]);
    EXPECT_EQ(500, rx[0]);
}

TEST_F(SoftvolTest, LevelIsPublishedEveryPeriodPlusOneSamples)
{
    struct Case
    {
        uint32_t srate;
        int16_t peak;
        // Wider than the samples, because the magnitude of -32768 is 32768 and does not fit
        // int16_t.
        int expected;
    };
    const Case cases[] = {
        {8000, 1234, 1234},
        {8000, -32768, 32768},
        {16000, -777, 777},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.srate << " Hz peak " << c.peak);
        FilterPair fp(exports_softvol, "softvol");
        ASSERT_EQ(0, fp.setup(FilterPrm(c.srate, 1, 20), FilterPrm(c.srate, 1, 20)));
        // In later rounds the previous one left a level of 100, which the new setup has to clear.
        EXPECT_EQ(0, softvol_get_rx_level());

        // A tenth of a second: 800 samples at 8000 Hz, 1600 at 16000 Hz. The level appears one
        // sample later, with number 801 or 1601.
        const size_t period = c.srate / 10;
        // One window: the peak sits in the middle, the window's last sample
        // closes it.
        std::vector<int16_t> block(period, 5);
        block[period / 2] = c.peak;
        fp.decode(block);
        EXPECT_EQ(0, softvol_get_rx_level()) << "published too early";

        std::vector<int16_t> last(1, 3);
        fp.decode(last);
        EXPECT_EQ(c.expected, softvol_get_rx_level());

        // The next window starts from a zero peak.
        std::vector<int16_t> quiet(period + 1, -9);
        // Exactly one more window. A peak carried over from the last one would hide the 9.
        fp.decode(quiet);
        EXPECT_EQ(9, softvol_get_rx_level());

        // The meter reads the block before the receive volume scales it.
        conf_config()->softvol.rx = 256;
        quiet.assign(period + 1, 100);
        fp.decode(quiet);
        EXPECT_EQ(100, softvol_get_rx_level());
        // SetUp runs once per test, not per round, so unity has to be restored here.
        conf_config()->softvol.rx = 128;
    }
}

TEST_F(SoftvolTest, NewStreamResetsTheLevelAndAnEndedCallKeepsIt)
{
    {
        FilterPair fp(exports_softvol, "softvol");
        ASSERT_EQ(0, fp.setup(FilterPrm(8000, 1, 20), FilterPrm(8000, 1, 20)));
        // 801 samples are one full window at 8000 Hz, just enough to publish a level.
        std::vector<int16_t> block(801, 4000);
        fp.decode(block);
        ASSERT_EQ(4000, softvol_get_rx_level());
        fp.release();
        EXPECT_EQ(4000, softvol_get_rx_level());
    }
    EXPECT_EQ(4000, softvol_get_rx_level());

    FilterPair next(exports_softvol, "softvol");
    // Setting up the encoder alone is enough to clear the receive level, as both sides use the
    // same meter.
    ASSERT_EQ(0, next.setupEncoder(FilterPrm(8000, 1, 20)));
    EXPECT_EQ(0, softvol_get_rx_level());
}

TEST_F(SoftvolTest, TheTwoSidesShareOneMeter)
{
    FilterPair fp(exports_softvol, "softvol");
    // The sides run at different rates: the meter's period comes from the
    // side set up first (the encoder here: 8000 Hz, 800 samples).
    ASSERT_EQ(0, fp.setup(FilterPrm(8000, 1, 20), FilterPrm(16000, 1, 20)));
    std::vector<int16_t> block(801, 300);
    // With a period taken from the decoder's 16000 Hz the window would be 1601 samples, and the
    // level would still be 0 after this block.
    fp.decode(block);
    EXPECT_EQ(300, softvol_get_rx_level());
}

TEST_F(SoftvolTest, UpdateChecksItsArguments)
{
    FilterPair fp(exports_softvol, "softvol");
    const struct aufilt* af = fp.filter();
    ASSERT_NE(nullptr, af);
    aufilt_prm prm = FilterPrm(8000, 1, 20);
    void* ctx = nullptr;
    struct aufilt_enc_st* enc = nullptr;
    struct aufilt_dec_st* dec = nullptr;

    // The handlers are called directly, each time with a single null argument. They must refuse
    // before they store anything, so the slots and the context stay null.
    EXPECT_EQ(EINVAL, af->encupdh(nullptr, &ctx, af, &prm));
    EXPECT_EQ(EINVAL, af->encupdh(&enc, nullptr, af, &prm));
    EXPECT_EQ(EINVAL, af->encupdh(&enc, &ctx, nullptr, &prm));
    EXPECT_EQ(EINVAL, af->encupdh(&enc, &ctx, af, nullptr));
    EXPECT_EQ(EINVAL, af->decupdh(nullptr, &ctx, af, &prm));
    EXPECT_EQ(EINVAL, af->decupdh(&dec, nullptr, af, &prm));
    EXPECT_EQ(EINVAL, af->decupdh(&dec, &ctx, nullptr, &prm));
    EXPECT_EQ(EINVAL, af->decupdh(&dec, &ctx, af, nullptr));
    EXPECT_EQ(nullptr, enc);
    EXPECT_EQ(nullptr, dec);
    EXPECT_EQ(nullptr, ctx);

    // A filled slot is left as it is.
    ASSERT_EQ(0, fp.setup(prm, prm));
    struct aufilt_enc_st* before = fp.enc();
    // A second setup reports success but keeps the existing state, so the pointer must not change.
    EXPECT_EQ(0, fp.setupEncoder(prm));
    EXPECT_EQ(before, fp.enc());
    EXPECT_EQ(af, fp.enc()->af);
    EXPECT_EQ(af, fp.dec()->af);
}

TEST_F(SoftvolTest, ModuleRegistersAndUnregistersItsFilter)
{
    {
        FilterPair fp(exports_softvol, "softvol");
        EXPECT_EQ(0, fp.initResult());
        EXPECT_NE(nullptr, fp.filter());
        EXPECT_STREQ("softvol", exports_softvol.name);
        EXPECT_STREQ("filter", exports_softvol.type);
    }
    // The pair has gone out of scope, which must have removed the filter from the global list.
    // Other filters may remain, and an empty list passes too.
    for (struct le* le = list_head(aufilt_list()); le; le = le->next)
        EXPECT_STRNE("softvol", static_cast<const struct aufilt*>(le->data)->name);
}
