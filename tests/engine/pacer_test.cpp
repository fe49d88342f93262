#include "engine/modules/pacer.h"
#include "engine/ua/audev.h"
#include "tests/support/PacerTestClock.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace {

constexpr uint64_t ms = PacerTestClock::kMs;

}

// What one wake-up owes: every whole period passed since the deadline, up
// to the limit; beyond it the backlog goes and the pace restarts from the
// wake-up. An early wake owes nothing and keeps the deadline.
TEST(Pacer, WakeUpOwesThePassedFramesUpToTheLimit)
{
    struct Case
    {
        const char* name;
        uint64_t late_ns; // wake-up after the deadline (negative: early)
        bool early;
        unsigned due;
        uint64_t next_after; // the new deadline, from the old one
    };
    const Case cases[] = {
        {"on time", 0, false, 1, 20 * ms},
        {"a little late", 3 * ms, false, 1, 20 * ms},
        {"just before the next", 20 * ms - 1, false, 1, 20 * ms},
        {"one period late", 20 * ms, false, 2, 40 * ms},
        {"three and a half periods late", 70 * ms, false, 4, 80 * ms},
        {"four periods late: backlog given up", 80 * ms, false, 4, 100 * ms},
        {"ten periods late", 200 * ms, false, 4, 220 * ms},
        {"early", 5 * ms, true, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        struct pacer p = {1000 * ms, 20 * ms, 4};
        const uint64_t now = k.early ? p.next_ns - k.late_ns : p.next_ns + k.late_ns;
        EXPECT_EQ(k.due, pacer_take(&p, now));
        EXPECT_EQ(1000 * ms + k.next_after, p.next_ns);
    }
}

TEST(Pacer, FrameLengthAndStart)
{
    struct Case
    {
        uint32_t srate;
        uint8_t ch;
        uint32_t frame;
        uint64_t ns;
    };
    const Case cases[] = {
        {8000, 1, 160, 20 * ms},    {48000, 2, 960, 10 * ms}, {11025, 1, 220, 19954648},
        {16000, 1, 1920, 120 * ms}, {0, 1, 160, 0},           {8000, 0, 160, 0}};
    for (const Case& k : cases) {
        struct audev_prm prm = {0, k.srate, k.ch, k.frame};
        EXPECT_EQ(k.ns, pacer_frame_ns(&prm)) << k.srate << "/" << int(k.ch) << "/" << k.frame;
    }
    EXPECT_EQ(0u, pacer_frame_ns(nullptr));

    PacerTestClock clock;
    struct pacer p;
    pacer_start(&p, 0, 0);
    EXPECT_EQ(clock.Now(), p.next_ns) << "the first frame is due at once";
    EXPECT_EQ(1 * ms, p.period_ns) << "no frame length is paced, not spun";
    EXPECT_EQ(1u, p.max_due);
    unsigned due = 9;
    EXPECT_EQ(0, pacer_wait(&p, &due));
    EXPECT_EQ(1u, due);
    EXPECT_EQ(clock.Now() + 1 * ms, p.next_ns);
}
