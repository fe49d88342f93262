#include "engine/modules/nullaudio.h"
#include "engine/ua/audev.h"
#include "engine/ua/module.h"
#include "tests/support/PacerTestClock.h"
#include "tests/support/PollUntil.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <thread>

extern "C" {
#include <re.h>
}

namespace {

struct Counter
{
    std::atomic<unsigned> calls{0};
    std::atomic<unsigned> bad_size{0};
    std::atomic<unsigned> nonzero{0};
    std::atomic<bool> other_thread{true};
    std::atomic<bool> released{false};
    std::atomic<unsigned> after_release{0};
    std::thread::id creator = std::this_thread::get_id();
    size_t expect_sz = 0;
};

void on_read(const uint8_t* buf, size_t sz, void* arg)
{
    auto* c = static_cast<Counter*>(arg);
    if (sz != c->expect_sz)
        c->bad_size++;
    for (size_t i = 0; i < sz; i++)
        if (buf[i]) {
            c->nonzero++;
            break;
        }
    if (std::this_thread::get_id() == c->creator)
        c->other_thread = false;
    if (c->released)
        c->after_release++;
    c->calls++;
}

bool on_write(uint8_t* buf, size_t sz, void* arg)
{
    auto* c = static_cast<Counter*>(arg);
    if (sz != c->expect_sz)
        c->bad_size++;
    memset(buf, 0x55, sz); // the player must survive being handed noise
    if (std::this_thread::get_id() == c->creator)
        c->other_thread = false;
    if (c->released)
        c->after_release++;
    c->calls++;
    return true;
}

class NullAudio : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        module_init();
        ASSERT_EQ(0, module_load(nullptr, "nullaudio"));
    }
    void TearDown() override { module_close(); }
};

// Polls cond until it holds; a busy machine only makes this take longer.
template <class Cond> bool wait_for(Cond cond)
{
    return PollUntil(cond, 20000);
}

// The threads of this process, as the kernel lists them.
// The module's clock threads: tasks named "nullaudio" (a sanitizer's
// own threads come and go on their own, so all tasks would not do).
unsigned thread_count()
{
    unsigned n = 0;
    DIR* d = opendir("/proc/self/task");
    if (!d)
        return 0;
    while (struct dirent* e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        n += name == "nullaudio";
    }
    closedir(d);
    return n;
}

// The audio stream of a call: its source and player get the same handler
// argument.
struct Call
{
    Counter src, play;
};

void on_call_read(const uint8_t* buf, size_t sz, void* arg)
{
    on_read(buf, sz, &static_cast<Call*>(arg)->src);
}

bool on_call_write(uint8_t* buf, size_t sz, void* arg)
{
    return on_write(buf, sz, &static_cast<Call*>(arg)->play);
}

} // namespace

TEST_F(NullAudio, RegistersSourceAndPlayer)
{
    EXPECT_STREQ("nullaudio", exports_nullaudio.name);
    EXPECT_STREQ("sound", exports_nullaudio.type);
    EXPECT_STREQ("nullaudio", ausrc_name(ausrc_find("nullaudio")));
    EXPECT_STREQ("nullaudio", auplay_name(auplay_find("NullAudio")));
}

TEST(NullAudioModule, CloseRemovesRegistrations)
{
    module_init();
    ASSERT_EQ(0, module_load(nullptr, "nullaudio"));
    module_close();
    EXPECT_EQ(nullptr, ausrc_find("nullaudio"));
    EXPECT_EQ(nullptr, auplay_find("nullaudio"));
}

// Source and player hand out one frame per packet time (computed from the
// frame size, rate and channels, not rounded to milliseconds), each as the
// packet time passes on the clock; a thread that woke late delivers the
// frames it owes at once, at most four, and keeps its pace from there.
// After the release the handler is not called any more.
TEST_F(NullAudio, OneFramePerPacketTimeAndABoundedCatchUp)
{
    struct Case
    {
        bool source;
        uint32_t srate;
        uint8_t ch;
        uint32_t frame;
        uint64_t period_ns;
    };
    const Case cases[] = {
        {true, 8000, 1, 160, 20000000},  {false, 8000, 1, 160, 20000000},
        {true, 48000, 2, 960, 10000000}, {false, 48000, 2, 960, 10000000},
        {true, 16000, 1, 480, 30000000}, {true, 11025, 1, 220, 19954648},
        {false, 8000, 1, 0, 1000000}, // empty frames: paced at 1 ms, not spun
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << (k.source ? "source " : "player ") << k.srate << "/"
                                        << int(k.ch) << "/" << k.frame);
        PacerTestClock clock;
        Counter c;
        c.expect_sz = k.frame * 2u;
        struct audev_prm prm = {7, k.srate, k.ch, k.frame};
        struct ausrc_st* src = nullptr;
        struct auplay_st* play = nullptr;
        const uint64_t t0 = clock.Now();
        ASSERT_EQ(0, k.source ? ausrc_alloc(&src, "nullaudio", &prm, "", on_read, nullptr, &c)
                              : auplay_alloc(&play, "nullaudio", &prm, "", on_write, &c));
        EXPECT_EQ(AUFMT_S16LE, prm.fmt);

        // The first frame at once, then one per period.
        uint64_t next = t0 + k.period_ns;
        ASSERT_TRUE(clock.WaitSleepingUntil(next));
        EXPECT_EQ(1u, c.calls.load());
        for (unsigned i = 2; i <= 4; i++) {
            clock.Advance(k.period_ns);
            next += k.period_ns;
            ASSERT_TRUE(clock.WaitSleepingUntil(next));
            EXPECT_EQ(i, c.calls.load());
        }
        // Woken ten periods late: four frames now, the pace from the wake.
        clock.Advance(10 * k.period_ns);
        ASSERT_TRUE(clock.WaitSleepingUntil(clock.Now() + k.period_ns));
        EXPECT_EQ(8u, c.calls.load());

        clock.Unblock();
        mem_deref(src);
        mem_deref(play);
        c.released = true;
        EXPECT_EQ(0u, c.bad_size);
        EXPECT_EQ(0u, c.nonzero);
        EXPECT_TRUE(c.other_thread);
        EXPECT_EQ(0u, c.after_release) << "the thread outlived its release";
    }
}

// Releasing right after allocation, before the thread ever ran, must not
// hang or crash.
TEST_F(NullAudio, ImmediateReleaseJoins)
{
    for (int i = 0; i < 20; i++) {
        Counter c;
        c.expect_sz = 320;
        struct audev_prm prm = {0, 8000, 1, 160};
        struct ausrc_st* src = nullptr;
        struct auplay_st* play = nullptr;
        ASSERT_EQ(0, ausrc_alloc(&src, "nullaudio", &prm, nullptr, on_read, nullptr, &c));
        ASSERT_EQ(0, auplay_alloc(&play, "nullaudio", &prm, nullptr, on_write, &c));
        mem_deref(src);
        mem_deref(play);
    }
}

TEST_F(NullAudio, RefusesUnusableParameters)
{
    struct Case
    {
        uint32_t srate;
        uint8_t ch;
        uint32_t frame;
    };
    const Case cases[] = {{0, 1, 160}, {8000, 0, 160}};
    const struct ausrc* as = ausrc_find("nullaudio");
    const struct auplay* ap = auplay_find("nullaudio");
    ASSERT_TRUE(as && ap);
    Counter c;
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.srate << "/" << (int)k.ch << "/" << k.frame);
        struct audev_prm prm = {0, k.srate, k.ch, k.frame};
        struct ausrc_st* src = nullptr;
        EXPECT_EQ(EINVAL, ausrc_alloc(&src, "nullaudio", &prm, "", on_read, nullptr, &c));
        EXPECT_EQ(nullptr, src);
        struct auplay_st* play = nullptr;
        EXPECT_EQ(EINVAL, auplay_alloc(&play, "nullaudio", &prm, "", on_write, &c));
        EXPECT_EQ(nullptr, play);
    }
    // A frame size of 0 leaves the source nothing to deliver; the player
    // runs and asks for empty frames only.
    {
        struct audev_prm prm = {0, 8000, 1, 0};
        struct ausrc_st* src = nullptr;
        EXPECT_EQ(EINVAL, ausrc_alloc(&src, "nullaudio", &prm, "", on_read, nullptr, &c));
        EXPECT_EQ(nullptr, src);
        Counter empty;
        struct auplay_st* play = nullptr;
        ASSERT_EQ(0, auplay_alloc(&play, "nullaudio", &prm, "", on_write, &empty));
        ASSERT_NE(nullptr, play);
        ASSERT_TRUE(wait_for([&] { return empty.calls >= 2; }));
        mem_deref(play);
        EXPECT_EQ(0u, empty.bad_size);
        EXPECT_TRUE(empty.other_thread);
    }
    struct ausrc_st* src = nullptr;
    EXPECT_EQ(EINVAL, ausrc_alloc(&src, "nullaudio", nullptr, "", on_read, nullptr, &c));
    EXPECT_EQ(EINVAL, ausrc_alloc(nullptr, "nullaudio", nullptr, "", on_read, nullptr, &c));
    EXPECT_EQ(0u, c.calls.load());
}

// The source and the player of one call are paced by one thread, whichever
// of the two goes first, and releasing them in either order stops each one's
// frames at its release; the other keeps its pace until its own release,
// and then no thread is left.
TEST_F(NullAudio, OneCallsSourceAndPlayerShareOneThread)
{
    for (bool source_first : {true, false}) {
        SCOPED_TRACE(source_first ? "source released first" : "player released first");
        const unsigned before = thread_count();
        Call call;
        call.src.expect_sz = call.play.expect_sz = 320;
        struct audev_prm prm = {0, 8000, 1, 160};
        struct ausrc_st* src = nullptr;
        struct auplay_st* play = nullptr;
        // The audio stream starts the player before the source.
        ASSERT_EQ(0, auplay_alloc(&play, "nullaudio", &prm, "", on_call_write, &call));
        ASSERT_EQ(0, ausrc_alloc(&src, "nullaudio", &prm, "", on_call_read, nullptr, &call));
        EXPECT_EQ(before + 1, thread_count()) << "one clock thread for the call";
        ASSERT_TRUE(wait_for([&] { return call.src.calls >= 3 && call.play.calls >= 3; }));

        Counter& gone = source_first ? call.src : call.play;
        Counter& kept = source_first ? call.play : call.src;
        if (source_first)
            mem_deref(src);
        else
            mem_deref(play);
        gone.released = true;
        const unsigned kept_at = kept.calls;
        ASSERT_TRUE(wait_for([&] { return kept.calls >= kept_at + 3; }))
            << "the other device lost its clock";
        EXPECT_EQ(before + 1, thread_count());
        if (source_first)
            mem_deref(play);
        else
            mem_deref(src);
        kept.released = true;

        EXPECT_EQ(0u, gone.after_release) << "frames after the release";
        EXPECT_EQ(0u, kept.after_release) << "frames after the release";
        EXPECT_TRUE(wait_for([&] { return thread_count() == before; }))
            << "the clock thread outlived both devices";
        for (const Counter* c : {&call.src, &call.play}) {
            EXPECT_EQ(0u, c->bad_size);
            EXPECT_TRUE(c->other_thread);
        }
        EXPECT_EQ(0u, call.src.nonzero);
    }
}

// Over a second on the real clock a call's source and player each get about
// one frame per packet time: never more than the deadlines passed (a spin
// or a second clock would give more), and not far fewer (the bound only
// allows for a very busy machine).
TEST_F(NullAudio, SharedClockKeepsThePaceOverASecond)
{
    struct Case
    {
        uint32_t srate;
        uint8_t ch;
        uint32_t frame;
        unsigned ptime_ms;
    };
    const Case cases[] = {{8000, 1, 160, 20}, {48000, 2, 960, 10}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.ptime_ms << " ms");
        Call call;
        call.src.expect_sz = call.play.expect_sz = k.frame * 2u;
        struct audev_prm prm = {0, k.srate, k.ch, k.frame};
        struct ausrc_st* src = nullptr;
        struct auplay_st* play = nullptr;
        const auto t0 = std::chrono::steady_clock::now();
        ASSERT_EQ(0, auplay_alloc(&play, "nullaudio", &prm, "", on_call_write, &call));
        ASSERT_EQ(0, ausrc_alloc(&src, "nullaudio", &prm, "", on_call_read, nullptr, &call));
        std::this_thread::sleep_for(std::chrono::seconds(1)); // the time being paced
        mem_deref(src);
        mem_deref(play);
        const double elapsed_ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count();
        const double owed = 1 + elapsed_ms / k.ptime_ms;
        const double expected = 1000.0 / k.ptime_ms;
        for (const Counter* c : {&call.play, &call.src}) {
            EXPECT_LE(c->calls, owed + 1);
            EXPECT_GE(c->calls, expected / 2);
            EXPECT_EQ(0u, c->bad_size);
        }
    }
}
