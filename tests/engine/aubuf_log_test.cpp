#include "engine/ua/eaubuf.h"
#include "tests/support/EnginePrint.h"

#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <re.h>
}

namespace {

// Frames of 4 bytes, each filled with its sequence number.
constexpr size_t frame_sz = 4;

std::vector<uint8_t> frame(uint8_t seq)
{
    return std::vector<uint8_t>(frame_sz, seq);
}

std::string status(const struct eaubuf* ab)
{
    char* s = nullptr;
    EXPECT_EQ(0, re_sdprintf(&s, "%H", eaubuf_debug, ab));
    std::string out = s ? s : "";
    mem_deref(s);
    return out;
}

std::string line(const char* what, const struct eaubuf* ab, size_t cur)
{
    char buf[128];
    re_snprintf(buf, sizeof(buf), "aubuf: %p %s (cur=%zu)\n", ab, what, cur);
    return buf;
}

class Aubuf : public ::testing::Test
{
  protected:
    void SetUp() override { eaubuf_set_debug(false); }
    void TearDown() override
    {
        mem_deref(ab);
        eaubuf_set_debug(false);
    }

    void make(size_t min_sz, size_t max_sz) { ASSERT_EQ(0, eaubuf_alloc(&ab, min_sz, max_sz)); }
    void write(uint8_t seq)
    {
        auto f = frame(seq);
        ASSERT_EQ(0, eaubuf_write(ab, f.data(), f.size()));
    }
    std::vector<uint8_t> read(size_t sz)
    {
        std::vector<uint8_t> out(sz, 0xee);
        eaubuf_read(ab, out.data(), sz);
        return out;
    }

    struct eaubuf* ab = nullptr;
    EnginePrintCapture print;
};

const std::vector<uint8_t> silence(frame_sz, 0);

} // namespace

// Counting and logging are all the switch changes: without it overruns
// still drop the oldest frame and underruns still deliver silence.
TEST_F(Aubuf, BehavesTheSameWithSwitchOnOrOff)
{
    for (bool on : {false, true}) {
        SCOPED_TRACE(on ? "on" : "off");
        mem_deref(ab);
        make(frame_sz, 3 * frame_sz);
        eaubuf_set_debug(on);
        print.clear();

        for (uint8_t seq = 1; seq <= 5; ++seq)
            write(seq); // 4 and 5 push out 1 and 2
        EXPECT_EQ(3 * frame_sz, eaubuf_cur_size(ab));
        EXPECT_EQ(frame(3), read(frame_sz));
        EXPECT_EQ(frame(4), read(frame_sz));
        EXPECT_EQ(frame(5), read(frame_sz));
        EXPECT_EQ(silence, read(frame_sz));
        EXPECT_EQ(silence, read(frame_sz));

        if (on) {
            EXPECT_EQ(2u, eaubuf_overruns(ab));
            EXPECT_EQ(1u, eaubuf_underruns(ab));
            EXPECT_EQ((std::vector<std::string>{line("overrun", ab, 16), line("overrun", ab, 16),
                                                line("underrun", ab, 0)}),
                      print.texts());
        } else {
            EXPECT_EQ(0u, eaubuf_overruns(ab));
            EXPECT_EQ(0u, eaubuf_underruns(ab));
            EXPECT_TRUE(print.texts().empty());
        }
    }
}

// A starved buffer is logged once, at its first starved read; the next one
// only after it delivered data again. Filling up at the start is no
// underrun.
TEST_F(Aubuf, StarvedRunIsLoggedOnce)
{
    make(2 * frame_sz, 0);
    eaubuf_set_debug(true);

    EXPECT_EQ(silence, read(frame_sz)); // still filling up
    write(1);
    EXPECT_EQ(silence, read(frame_sz)); // below the wished size
    EXPECT_EQ(0u, eaubuf_underruns(ab));
    write(2);
    EXPECT_EQ(frame(1), read(frame_sz));
    EXPECT_EQ(frame(2), read(frame_sz));

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(silence, read(frame_sz));
    EXPECT_EQ(1u, eaubuf_underruns(ab));

    // Delivering again needs the wished size first.
    write(3);
    EXPECT_EQ(silence, read(frame_sz));
    write(4);
    EXPECT_EQ(frame(3), read(frame_sz));
    EXPECT_EQ(frame(4), read(frame_sz));
    EXPECT_EQ(silence, read(frame_sz));
    EXPECT_EQ(silence, read(frame_sz));

    EXPECT_EQ(2u, eaubuf_underruns(ab));
    EXPECT_EQ((std::vector<std::string>{line("underrun", ab, 0), line("underrun", ab, 0)}),
              print.texts());
}

// Turned on in mid-stream, the counters count from that moment.
TEST_F(Aubuf, SwitchTakesEffectAtOnce)
{
    make(frame_sz, 2 * frame_sz);
    write(1);
    write(2);
    write(3); // overrun while off
    EXPECT_EQ(frame(2), read(frame_sz));
    EXPECT_EQ(frame(3), read(frame_sz));
    EXPECT_EQ(silence, read(frame_sz)); // underrun while off

    eaubuf_set_debug(true);
    EXPECT_EQ(silence, read(frame_sz)); // same starved run: not logged
    write(4);
    write(5);
    write(6);
    EXPECT_EQ(1u, eaubuf_overruns(ab));
    EXPECT_EQ(0u, eaubuf_underruns(ab));

    eaubuf_set_debug(false);
    write(7);
    EXPECT_EQ(1u, eaubuf_overruns(ab));
    EXPECT_EQ(std::vector<std::string>{line("overrun", ab, 12)}, print.texts());
}

TEST_F(Aubuf, StatusText)
{
    make(2 * frame_sz, 4 * frame_sz);
    EXPECT_EQ("wish_sz=8 cur_sz=0 filling=1", status(ab));
    write(1);
    write(2);
    write(3);
    (void)read(frame_sz);
    EXPECT_EQ("wish_sz=8 cur_sz=8 filling=0", status(ab));

    eaubuf_set_debug(true);
    for (uint8_t seq = 4; seq <= 7; ++seq)
        write(seq);
    EXPECT_EQ("wish_sz=8 cur_sz=16 filling=0 [overrun=2 underrun=0]", status(ab));
}

// Reads take bytes across frame boundaries and keep the rest of a frame.
TEST_F(Aubuf, ReadsSpanFrames)
{
    make(0, 0);
    const uint8_t a[] = {1, 2, 3};
    const uint8_t b[] = {4, 5, 6, 7, 8};
    ASSERT_EQ(0, eaubuf_write(ab, a, sizeof(a)));
    ASSERT_EQ(0, eaubuf_write(ab, b, sizeof(b)));
    EXPECT_EQ((std::vector<uint8_t>{1, 2}), read(2));
    EXPECT_EQ((std::vector<uint8_t>{3, 4, 5, 6}), read(4));
    EXPECT_EQ(2u, eaubuf_cur_size(ab));
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0}), read(3)); // not enough: silence
    EXPECT_EQ(2u, eaubuf_cur_size(ab));

    // Complete reads take nothing until the whole request is there.
    uint8_t out[3] = {9, 9, 9};
    EXPECT_FALSE(eaubuf_read_complete(ab, out, 3));
    EXPECT_EQ(9, out[0]);
    const uint8_t c[] = {10};
    ASSERT_EQ(0, eaubuf_write(ab, c, sizeof(c)));
    EXPECT_TRUE(eaubuf_read_complete(ab, out, 3));
    EXPECT_EQ((std::vector<uint8_t>{7, 8, 10}), std::vector<uint8_t>(out, out + 3));
    EXPECT_EQ(0u, eaubuf_cur_size(ab));

    write(1);
    eaubuf_flush(ab);
    EXPECT_EQ(0u, eaubuf_cur_size(ab));
    EXPECT_EQ("wish_sz=0 cur_sz=0 filling=1", status(ab));
}

// A device thread writes while the engine reads: no frame is torn or
// reordered, and every counted overrun and underrun has its one line.
TEST_F(Aubuf, CountersAndLinesFromTwoThreads)
{
    make(frame_sz, 4 * frame_sz);
    eaubuf_set_debug(true);
    constexpr uint16_t frames = 20000;
    std::atomic<bool> done{false};

    // Each frame: its sequence number (from 1) twice.
    std::thread writer([&] {
        for (uint16_t seq = 1; seq <= frames; ++seq) {
            const uint16_t f[2] = {seq, seq};
            EXPECT_EQ(0, eaubuf_write_samp(ab, reinterpret_cast<const int16_t*>(f), 2));
            if (seq % 3 == 0)
                std::this_thread::yield();
        }
        done.store(true);
    });

    std::vector<uint16_t> seqs;
    size_t silent = 0;
    while (!done.load() || eaubuf_cur_size(ab) > 0) {
        uint16_t f[2];
        eaubuf_read_samp(ab, reinterpret_cast<int16_t*>(f), 2);
        ASSERT_EQ(f[0], f[1]) << "torn frame";
        if (f[0])
            seqs.push_back(f[0]);
        else
            ++silent;
        if ((seqs.size() + silent) % 5 == 0)
            std::this_thread::yield();
    }
    writer.join();

    for (size_t i = 1; i < seqs.size(); ++i)
        ASSERT_LT(seqs[i - 1], seqs[i]) << "reordered at " << i;

    const size_t overruns = eaubuf_overruns(ab);
    const size_t underruns = eaubuf_underruns(ab);
    EXPECT_EQ(frames, seqs.size() + overruns);
    EXPECT_LE(underruns, silent);
    EXPECT_EQ(overruns, print.count(" overrun (cur="));
    EXPECT_EQ(underruns, print.count(" underrun (cur="));
    EXPECT_EQ(overruns + underruns, print.texts().size());
}
