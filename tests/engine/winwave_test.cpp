#include "engine/modules/winwave.h"
#include "engine/modules/winwave2.h"
#include "engine/ua/audev.h"
#include "engine/ua/module.h"
#include "tests/support/AlsaTestConfig.h"
#include "tests/support/EnginePrint.h"
#include "tests/support/FakeWaveBackend.h"
#include "tests/support/PollUntil.h"
#include "tests/support/TempDir.h"
#include "tests/support/ThreadWait.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <vector>

extern "C" {
#include <re.h>
}

namespace {

// Before this program's first ALSA call.
const AlsaTestConfig& alsa = AlsaTestConfig::Install();

// What the audio stream would get (source) or give (player).
struct Stream
{
    std::mutex lock;
    std::vector<std::string> reads;
    std::string written;
    unsigned writes = 0;
    std::thread::id engine = std::this_thread::get_id();
    bool on_engine = false;

    size_t reads_count()
    {
        std::lock_guard<std::mutex> g(lock);
        return reads.size();
    }
};

void on_read(const uint8_t* buf, size_t sz, void* arg)
{
    auto* s = static_cast<Stream*>(arg);
    std::lock_guard<std::mutex> g(s->lock);
    s->reads.emplace_back(reinterpret_cast<const char*>(buf), sz);
}

bool on_write(uint8_t* buf, size_t sz, void* arg)
{
    auto* s = static_cast<Stream*>(arg);
    std::lock_guard<std::mutex> g(s->lock);
    if (std::this_thread::get_id() == s->engine && s->writes >= 4)
        s->on_engine = true;
    for (size_t i = 0; i < sz; i++)
        buf[i] = uint8_t('A' + (s->written.size() + i) % 23);
    s->written.append(reinterpret_cast<char*>(buf), sz);
    s->writes++;
    return true;
}

std::string pattern(size_t from, size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; i++)
        s.push_back(char(FakeWaveBackend::CaptureByte(from + i)));
    return s;
}

bool wait_for(const std::function<bool()>& done, unsigned ms = 3000)
{
    return PollUntil(done, static_cast<int>(ms));
}

class WaveModule : public ::testing::TestWithParam<const char*>
{
  protected:
    void SetUp() override
    {
        module_init();
        ASSERT_EQ(0, module_load(nullptr, GetParam()));
    }
    void TearDown() override { module_close(); }
    bool v2() const { return std::string(GetParam()) == "winwave2"; }
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Modules, WaveModule, ::testing::Values("winwave", "winwave2"));

// The device walk waits for the first device opened after the load, and
// runs once per load.
TEST(WaveModules, FirstOpenLogsDeviceCountsOnceAndInitRegisters)
{
    FakeWaveBackend fake({"Mic A", "Mic B"}, {"Speaker"});
    fake.Grant(WAVE_OUT, 1 << 24); // so no release waits for the device
    for (const char* name : {"winwave", "winwave2"}) {
        SCOPED_TRACE(name);
        const std::string counts = std::string(name) + ": output devices: 1, input devices: 2\n";
        for (int load = 0; load < 2; load++) {
            module_init();
            EnginePrintCapture print;
            ASSERT_EQ(0, module_load(nullptr, name));
            EXPECT_EQ(0u, print.count(counts)) << print.all();
            EXPECT_STREQ(name, ausrc_name(ausrc_find(name)));
            EXPECT_STREQ(name, auplay_name(auplay_find(name)));
            Stream s;
            for (int open = 0; open < 2; open++) {
                struct audev_prm prm = {0, 8000, 1, 160};
                struct ausrc_st* src = nullptr;
                struct auplay_st* play = nullptr;
                ASSERT_EQ(0, ausrc_alloc(&src, name, &prm, "", on_read, nullptr, &s));
                ASSERT_EQ(0, auplay_alloc(&play, name, &prm, "", on_write, &s));
                mem_deref(src);
                mem_deref(play);
            }
            EXPECT_EQ(1u, print.count(counts)) << print.all();
            module_close();
            EXPECT_EQ(nullptr, ausrc_find(name));
        }
    }
    EXPECT_STREQ("sound", exports_winwave.type);
    EXPECT_STREQ("sound", exports_winwave2.type);
}

// The device with exactly the configured name, else the default one.
TEST_P(WaveModule, SelectsDeviceByExactName)
{
    FakeWaveBackend fake({"Mic A", "Mic B", "Mic C"}, {"Speaker", "Mic B"});
    fake.HideName(WAVE_IN, 0);
    fake.Grant(WAVE_OUT, 1 << 24); // so no release waits for the device
    struct Case
    {
        const char* name;
        int in;
        int out;
    };
    const Case cases[] = {{"Mic B", 1, 1},
                          {"Speaker", WAVE_MAPPER, 0},
                          {"mic b", WAVE_MAPPER, WAVE_MAPPER},
                          {"", WAVE_MAPPER, WAVE_MAPPER},
                          {nullptr, WAVE_MAPPER, WAVE_MAPPER},
                          {"Mic A", WAVE_MAPPER, WAVE_MAPPER},
                          {"Mic C", 2, WAVE_MAPPER}};
    std::vector<int> want_in, want_out;
    for (const Case& k : cases) {
        Stream s;
        struct audev_prm prm = {0, 8000, 1, 160};
        struct ausrc_st* src = nullptr;
        struct auplay_st* play = nullptr;
        ASSERT_EQ(0, ausrc_alloc(&src, GetParam(), &prm, k.name, on_read, nullptr, &s));
        ASSERT_EQ(0, auplay_alloc(&play, GetParam(), &prm, k.name, on_write, &s));
        mem_deref(src);
        mem_deref(play);
        want_in.push_back(k.in);
        want_out.push_back(k.out);
    }
    EXPECT_EQ(want_in, fake.Opened(WAVE_IN));
    EXPECT_EQ(want_out, fake.Opened(WAVE_OUT));
    EXPECT_EQ(0, fake.OpenHandles());
}

// Four buffers go round: everything the device captures reaches the read
// handler in order, a buffer at a time. winwave2 hands each buffer over on
// its next pass, so its first four deliveries are empty.
TEST_P(WaveModule, CaptureBuffersCycle)
{
    FakeWaveBackend fake({"Mic"}, {});
    Stream s;
    struct audev_prm prm = {3, 8000, 1, 160};
    struct ausrc_st* st = nullptr;
    ASSERT_EQ(0, ausrc_alloc(&st, GetParam(), &prm, "Mic", on_read, nullptr, &s));
    EXPECT_EQ(AUFMT_S16LE, prm.fmt);

    const size_t buffers = 10;
    const size_t leading = v2() ? 4 : 0;
    fake.Grant(WAVE_IN, buffers * 320);
    ASSERT_TRUE(wait_for([&] { return s.reads_count() >= leading + buffers; }));
    mem_deref(st);
    const size_t after = s.reads_count();

    std::lock_guard<std::mutex> g(s.lock);
    for (size_t i = 0; i < leading; i++)
        EXPECT_EQ(0u, s.reads[i].size()) << "delivery " << i;
    std::string got;
    for (size_t i = leading; i < leading + buffers; i++) {
        EXPECT_EQ(320u, s.reads[i].size()) << "delivery " << i;
        got += s.reads[i];
    }
    EXPECT_EQ(pattern(0, buffers * 320), got);
    EXPECT_EQ(after, s.reads.size()) << "a delivery after the release";
    EXPECT_EQ(0, fake.OpenHandles());
}

// The write handler fills every buffer before the device plays it; the
// device plays them all, in order, off the engine thread.
TEST_P(WaveModule, PlaybackBuffersCycle)
{
    FakeWaveBackend fake({}, {"Speaker"});
    Stream s;
    struct audev_prm prm = {0, 8000, 1, 160};
    struct auplay_st* st = nullptr;
    ASSERT_EQ(0, auplay_alloc(&st, GetParam(), &prm, "Speaker", on_write, &s));
    if (!v2()) {
        // winwave fills and queues all four at once.
        std::lock_guard<std::mutex> g(s.lock);
        EXPECT_EQ(4u, s.writes);
    }
    fake.Grant(WAVE_OUT, 1 << 24);
    ASSERT_TRUE(fake.WaitMoved(WAVE_OUT, 12 * 320, 3000));
    mem_deref(st);

    const std::string played = fake.Played();
    std::lock_guard<std::mutex> g(s.lock);
    ASSERT_GE(played.size(), 12u * 320);
    const size_t n = std::min(played.size(), s.written.size());
    EXPECT_EQ(s.written.substr(0, n), played.substr(0, n));
    EXPECT_EQ(std::string(played.size() - n, '\0'), played.substr(n));
    EXPECT_GE(s.writes, 12u);
    EXPECT_FALSE(s.on_engine);
}

TEST_P(WaveModule, OpenFailureIsLoggedAndRefused)
{
    FakeWaveBackend fake({"Mic"}, {"Speaker"});
    fake.FailOpen(true);
    EnginePrintCapture print;
    Stream s;
    struct audev_prm prm = {0, 8000, 1, 160};
    struct ausrc_st* src = nullptr;
    struct auplay_st* play = nullptr;
    EXPECT_EQ(EINVAL, ausrc_alloc(&src, GetParam(), &prm, "Mic", on_read, nullptr, &s));
    EXPECT_EQ(EINVAL, auplay_alloc(&play, GetParam(), &prm, "Speaker", on_write, &s));
    EXPECT_EQ(nullptr, src);
    EXPECT_EQ(nullptr, play);
    EXPECT_EQ(1u, print.count("waveInOpen: failed " + std::to_string(ENODEV) + "\n"))
        << print.all();
    EXPECT_EQ(1u, print.count("waveOutOpen: failed " + std::to_string(ENODEV) + "\n"));

    struct audev_prm zero = {0, 0, 1, 160};
    EXPECT_EQ(EINVAL, ausrc_alloc(&src, GetParam(), &zero, "Mic", on_read, nullptr, &s));
    EXPECT_EQ(EINVAL, auplay_alloc(&play, GetParam(), &zero, "Speaker", on_write, &s));
}

TEST(WinwavePlayer, ShortFramesGetLongerBuffers)
{
    struct Case
    {
        uint32_t srate;
        uint8_t ch;
        uint32_t frame;
        size_t samples;
    };
    const Case cases[] = {{8000, 1, 160, 160},  {8000, 1, 80, 160},   {8000, 1, 40, 160},
                          {16000, 1, 320, 320}, {48000, 2, 960, 960}, {48000, 1, 480, 960}};
    for (const Case& k : cases) {
        struct audev_prm prm = {0, k.srate, k.ch, k.frame};
        EXPECT_EQ(k.samples, winwave_play_buffer_samples(&prm)) << k.srate << "/" << k.frame;
    }

    // And the device is really handed buffers of that size.
    // The device plays nothing until granted: what was written is the
    // buffers the player queued at its start, however late this looks.
    FakeWaveBackend fake({}, {"Speaker"});
    module_init();
    ASSERT_EQ(0, module_load(nullptr, "winwave"));
    Stream s;
    struct audev_prm prm = {0, 8000, 1, 40};
    struct auplay_st* st = nullptr;
    ASSERT_EQ(0, auplay_alloc(&st, "winwave", &prm, "", on_write, &s));
    {
        std::lock_guard<std::mutex> g(s.lock);
        EXPECT_EQ(4u * 320, s.written.size());
    }
    // Played out, the buffers come back and the release need not wait.
    fake.Grant(WAVE_OUT, 1 << 20);
    mem_deref(st);
    module_close();
}

// Releasing a winwave player waits until the device has given back every
// buffer it holds; a device that never does is given up on, with a line.
TEST(WinwavePlayer, ReleaseWaitsForQueuedBuffers)
{
    FakeWaveBackend fake({}, {"Speaker"});
    module_init();
    ASSERT_EQ(0, module_load(nullptr, "winwave"));
    Stream s;
    struct audev_prm prm = {0, 8000, 1, 160};
    struct auplay_st* st = nullptr;
    ASSERT_EQ(0, auplay_alloc(&st, "winwave", &prm, "", on_write, &s));
    // The device gives its buffers back only once the release waits for
    // them (the releasing thread sleeps between its looks).
    const pid_t releasing = CurrentThreadId();
    std::thread late([&] {
        if (wait_for([&] { return BlockedSyscall(releasing) == SYS_clock_nanosleep; }))
            fake.Grant(WAVE_OUT, 4 * 320);
    });
    EnginePrintCapture print;
    mem_deref(st);
    late.join();
    EXPECT_EQ(4u * 320, fake.Played().size()) << "released before the device returned its buffers";
    EXPECT_EQ(0u, print.count("not returned"));

    ASSERT_EQ(0, auplay_alloc(&st, "winwave", &prm, "", on_write, &s));
    mem_deref(st); // the device plays nothing more: bounded wait
    EXPECT_EQ(1u,
              print.count("winwave: 4 playback buffers not returned after 2000 ms, resetting\n"))
        << print.all();
    EXPECT_EQ(0, fake.OpenHandles());
    module_close();
}

// The handler's argument belongs to the stream, which goes away as soon as
// the release returns: a release that meets winwave2's thread inside the
// handler returns only after the handler did, and the handler is not called
// again. (The thread used to be left inside the handler after 2000 ms, with
// the stream freed under it.)
TEST(Winwave2Source, ReleaseWaitsForARunningHandler)
{
    FakeWaveBackend fake({"Mic"}, {});
    module_init();
    ASSERT_EQ(0, module_load(nullptr, "winwave2"));
    struct Stuck
    {
        std::mutex lock;
        std::condition_variable cv;
        bool inside = false;
        bool go = false;
        bool released = false;
        bool inside_at_release = false;
        unsigned calls = 0;
    } stuck;
    auto rh = [](const uint8_t*, size_t, void* arg) {
        auto* k = static_cast<Stuck*>(arg);
        std::unique_lock<std::mutex> g(k->lock);
        k->calls++;
        k->inside = true;
        k->cv.notify_all();
        k->cv.wait(g, [k] { return k->go; });
        k->inside = false;
    };
    struct audev_prm prm = {0, 8000, 1, 160};
    struct ausrc_st* st = nullptr;
    ASSERT_EQ(0, ausrc_alloc(&st, "winwave2", &prm, "", rh, nullptr, &stuck));
    {
        std::unique_lock<std::mutex> g(stuck.lock);
        ASSERT_TRUE(stuck.cv.wait_for(g, std::chrono::seconds(3), [&] { return stuck.inside; }));
    }
    EnginePrintCapture print;
    std::thread release([&] {
        mem_deref(st);
        std::lock_guard<std::mutex> g(stuck.lock);
        stuck.released = true;
        stuck.inside_at_release = stuck.inside;
        stuck.cv.notify_all();
    });
    {
        // Longer than the release ever waited for a thread before it went
        // on: a release that returns now returns with the handler inside.
        std::unique_lock<std::mutex> g(stuck.lock);
        stuck.cv.wait_for(g, std::chrono::seconds(3), [&] { return stuck.released; });
        stuck.go = true;
        stuck.cv.notify_all();
    }
    release.join();
    EXPECT_FALSE(stuck.inside_at_release) << "the release returned while the handler ran";
    EXPECT_EQ(0u, print.count("leaving it")) << print.all();
    EXPECT_EQ(1u, stuck.calls) << "the handler was called again after the release";
    EXPECT_EQ(0, fake.OpenHandles());
    module_close();
}

// On ALSA with the tests' configuration: the file device's bytes reach
// the read handler exactly, and what the write handler gives lands in the
// device's file exactly.
TEST(WaveModulesAlsa, FileDeviceDataPaths)
{
    std::string input(320 * 12, '\0');
    for (size_t i = 0; i < input.size(); i++)
        input[i] = char(1 + (i * 5) % 247);
    for (const char* name : {"winwave", "winwave2"}) {
        SCOPED_TRACE(name);
        const bool v2 = std::string(name) == "winwave2";
        ASSERT_TRUE(WriteFileBytes(alsa.capture_in(), input));
        module_init();
        ASSERT_EQ(0, module_load(nullptr, name));

        Stream s;
        struct audev_prm prm = {0, 8000, 1, 160};
        struct ausrc_st* src = nullptr;
        ASSERT_EQ(0, ausrc_alloc(&src, name, &prm, "vorn_file", on_read, nullptr, &s));
        const size_t leading = v2 ? 4 : 0;
        ASSERT_TRUE(wait_for([&] { return s.reads_count() >= leading + 8; }));
        mem_deref(src);
        {
            std::lock_guard<std::mutex> g(s.lock);
            std::string got;
            for (size_t i = leading; i < leading + 8; i++)
                got += s.reads[i];
            EXPECT_EQ(input.substr(0, 8 * 320), got);
        }

        Stream p;
        struct auplay_st* play = nullptr;
        ASSERT_EQ(0, auplay_alloc(&play, name, &prm, "vorn_file", on_write, &p));
        ASSERT_TRUE(wait_for([&] {
            std::lock_guard<std::mutex> g(p.lock);
            return p.writes >= 8;
        }));
        mem_deref(play);
        const std::string out = ReadFileBytes(alsa.playback_out());
        {
            std::lock_guard<std::mutex> g(p.lock);
            ASSERT_GE(out.size(), 4u * 320);
            // What was filled was played in order; anything played after
            // the handler was let go is silence, never stale samples.
            const size_t n = std::min(out.size(), p.written.size());
            EXPECT_EQ(p.written.substr(0, n), out.substr(0, n));
            EXPECT_EQ(std::string(out.size() - n, '\0'), out.substr(n));
        }
        module_close();
    }
}
