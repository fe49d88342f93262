#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "engine/modules/nullaudio.h"
#include "engine/ua/audev.h"
#include "engine/ua/module.h"

extern "C" {
#include <re.h>
}

namespace {

struct Counter {
    std::atomic<unsigned> calls{0};
    std::atomic<unsigned> bad_size{0};
    std::atomic<unsigned> nonzero{0};
    std::atomic<bool> other_thread{true};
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
    c->calls++;
}

bool on_write(uint8_t* buf, size_t sz, void* arg)
{
    auto* c = static_cast<Counter*>(arg);
    if (sz != c->expect_sz)
        c->bad_size++;
    memset(buf, 0x55, sz);   // the player must survive being handed noise
    if (std::this_thread::get_id() == c->creator)
        c->other_thread = false;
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

void wait_ms(unsigned ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Polls cond until it holds; a busy machine only makes this take longer.
template <class Cond>
bool wait_for(Cond cond)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        wait_ms(2);
    }
    return true;
}

// Milliseconds since start.
unsigned long since_ms(std::chrono::steady_clock::time_point start)
{
    return (unsigned long)std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now() - start)
        .count();
}

}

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

// The source delivers zeroed frames of frame size x 2 bytes, about one per
// packet time, from a thread of its own; after release nothing more comes.
TEST_F(NullAudio, SourceDeliversPacedSilenceUntilReleased)
{
    Counter c;
    c.expect_sz = 320;
    struct audev_prm prm = {7, 8000, 1, 160};   // 20 ms
    struct ausrc_st* st = nullptr;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(0, ausrc_alloc(&st, "nullaudio", &prm, "", on_read, nullptr, &c));
    EXPECT_EQ(AUFMT_S16LE, prm.fmt);

    ASSERT_TRUE(wait_for([&] { return c.calls >= 5; }));
    mem_deref(st);
    const unsigned long elapsed = since_ms(start);
    const unsigned n = c.calls;
    // At most one frame per 20 ms since the start (and the first at once):
    // a thread that spins delivers far more.
    EXPECT_LE(n, elapsed / 20 + 2) << "not paced: the thread spins (" << elapsed << " ms)";
    EXPECT_EQ(0u, c.bad_size);
    EXPECT_EQ(0u, c.nonzero);
    EXPECT_TRUE(c.other_thread);

    wait_ms(60);
    EXPECT_EQ(n, c.calls.load()) << "the thread outlived its release";
}

TEST_F(NullAudio, PlayerPullsFramesUntilReleased)
{
    Counter c;
    c.expect_sz = 1920;
    struct audev_prm prm = {0, 48000, 2, 960};   // 10 ms stereo
    struct auplay_st* st = nullptr;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(0, auplay_alloc(&st, "nullaudio", &prm, "any device", on_write, &c));

    ASSERT_TRUE(wait_for([&] { return c.calls >= 5; }));
    mem_deref(st);
    const unsigned long elapsed = since_ms(start);
    const unsigned n = c.calls;
    EXPECT_LE(n, elapsed / 10 + 2) << "not paced: the thread spins (" << elapsed << " ms)";
    EXPECT_EQ(0u, c.bad_size);
    EXPECT_TRUE(c.other_thread);

    wait_ms(40);
    EXPECT_EQ(n, c.calls.load());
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
    struct Case {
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
