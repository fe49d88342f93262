/*
 * Exercises the counted, hook-guarded initialise and terminate calls for PortAudio, then the
 * engine's portaudio module on top of them. The lock tests install hooks that record their order
 * and notice overlap, and drain the library's count afterwards so that the next test starts
 * uninitialised. The device tests load the module, force a first open to bring the library up, and
 * run capture and playback streams against ALSA devices backed by files. Stream callbacks report
 * through a Sink shared with the test thread, so a stream has to be released before its Sink goes
 * away.
 */
#include "engine/modules/portaudio.h"
#include "engine/ua/audev.h"
#include "engine/ua/module.h"
#include "platform/PortaudioLock.h"
#include "tests/support/AlsaTestConfig.h"
#include "tests/support/EnginePrint.h"
#include "tests/support/PollUntil.h"
#include "tests/support/TempDir.h"

#include <atomic>
#include <cerrno>
#include <gtest/gtest.h>
#include <mutex>
#include <portaudio.h>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <re.h>
}

namespace {

// Before anything in this program touches ALSA.
const AlsaTestConfig& alsa = AlsaTestConfig::Install();

// Written by the hooks while hook_lock is held; the tests read it without the lock, which holds
// because no worker is running at that point.
std::vector<std::string> hook_events;
std::mutex hook_lock;
std::atomic<int> inside{0};
// Sticky: once set it stays true until a test clears it, so one overlap among many calls is enough
// to be seen.
std::atomic<bool> overlapped{false};

// The mutex is taken first, so the counter can pass 1 only if a second caller gets in before the
// first has run on_unlock.
void on_lock()
{
    hook_lock.lock();
    if (++inside > 1)
        overlapped = true;
    hook_events.push_back("lock");
}

// The mutex goes last: the event and the counter must be settled before another thread can enter
// on_lock.
void on_unlock()
{
    hook_events.push_back("unlock");
    --inside;
    hook_lock.unlock();
}

class PortAudioLock : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        hook_events.clear();
        pa_lock_hooks_set(on_lock, on_unlock);
    }
    // Hooks come off first, so they cannot fire after the test. The loop is needed because
    // PortAudio counts initialisations: a test that stopped halfway may have left more than one,
    // and each Pa_Terminate takes back one until it reports an error.
    void TearDown() override
    {
        pa_lock_hooks_set(nullptr, nullptr);
        // Leave the library as found: not initialised.
        while (Pa_Terminate() == paNoError) {
        }
    }
};

// Needs an initialised library: otherwise Pa_GetDeviceCount is a negative error code, the loop
// body never runs and the result is -1, the same as for a name not listed.
int device_index(const char* name)
{
    for (int i = 0; i < Pa_GetDeviceCount(); i++)
        if (std::string(Pa_GetDeviceInfo(i)->name) == name)
            return i;
    return -1;
}

// What a stream callback saw, shared between the audio thread and the test. The counters are
// atomic so they can be polled without the lock; bytes needs it.
struct Sink
{
    std::atomic<unsigned> calls{0};
    std::atomic<unsigned> bad_size{0};
    // Block size in bytes that the callbacks compare against; set before the stream opens, since
    // it is read without the lock.
    size_t expect = 0;
    std::mutex lock;
    std::string bytes; // what the first calls carried
};

// Keeps the start of the capture. The limit is tested before appending, so blocks of 320 bytes
// fill it in 200 calls and later ones are only counted.
void on_read(const uint8_t* buf, size_t sz, void* arg)
{
    auto* s = static_cast<Sink*>(arg);
    if (sz != s->expect)
        s->bad_size++;
    {
        std::lock_guard<std::mutex> g(s->lock);
        if (s->bytes.size() < 64000)
            s->bytes.append(reinterpret_cast<const char*>(buf), sz);
    }
    // Counted last, so a waiter that sees n calls also finds the bytes of those n blocks stored,
    // up to the limit.
    s->calls++;
}

// Fills playback with a pattern that runs on across calls: n is the number of earlier calls, so
// with 7680-byte blocks the second starts at 1 + 7680 % 251 = 151. Values stay within 1 to 251,
// never 0, which lets silence be told from data.
bool on_write(uint8_t* buf, size_t sz, void* arg)
{
    auto* s = static_cast<Sink*>(arg);
    if (sz != s->expect)
        s->bad_size++;
    const unsigned n = s->calls++;
    for (size_t i = 0; i < sz; i++)
        buf[i] = uint8_t(1 + (n * sz + i) % 251);
    return true;
}

// Gives up after the 5000 limit and returns false, so a stream that never starts fails the test
// instead of hanging it.
bool wait_calls(const Sink& s, unsigned n)
{
    return PollUntil([&] { return s.calls >= n; }, 5000);
}

} // namespace

TEST_F(PortAudioLock, HooksRunOnceAroundInitialiseAndTerminate)
{
    ASSERT_EQ(paNoError, pa_lock_initialize());
    EXPECT_EQ((std::vector<std::string>{"lock", "unlock"}), hook_events);
    EXPECT_GE(Pa_GetDeviceCount(), 0);

    hook_events.clear();
    EXPECT_EQ(paNoError, pa_lock_terminate());
    EXPECT_EQ((std::vector<std::string>{"lock", "unlock"}), hook_events);
    EXPECT_EQ(paNotInitialized, Pa_GetDeviceCount());
}

TEST_F(PortAudioLock, TerminateWithoutInitialiseStillCallsBothHooks)
{
    // -10000 is the value of paNotInitialized, written out here so that the number itself is
    // pinned.
    EXPECT_EQ(-10000, pa_lock_terminate());
    EXPECT_EQ((std::vector<std::string>{"lock", "unlock"}), hook_events);
}

TEST_F(PortAudioLock, CountKeepsLibraryUpUntilLastTerminate)
{
    ASSERT_EQ(paNoError, pa_lock_initialize());
    ASSERT_EQ(paNoError, pa_lock_initialize());
    EXPECT_EQ(paNoError, pa_lock_terminate());
    EXPECT_GE(Pa_GetDeviceCount(), 0) << "one terminate shut down a library initialised twice";
    EXPECT_EQ(paNoError, pa_lock_terminate());
    EXPECT_EQ(paNotInitialized, Pa_GetDeviceCount());
}

TEST_F(PortAudioLock, NoHooksRunsUnlocked)
{
    pa_lock_hooks_set(nullptr, nullptr);
    ASSERT_EQ(paNoError, pa_lock_initialize());
    EXPECT_EQ(paNoError, pa_lock_terminate());
    EXPECT_TRUE(hook_events.empty());
}

// The GUI's device lists and the engine's module initialise and terminate
// at the same time: every call stays whole under the lock and the count
// ends where it started.
TEST_F(PortAudioLock, ConcurrentInitialiseAndTerminateStaySerialised)
{
    // SetUp clears the events but not this flag, so it is reset here.
    overlapped = false;
    std::atomic<int> failures{0};
    auto worker = [&] {
        for (int i = 0; i < 10; i++) {
            if (pa_lock_initialize() != paNoError)
                failures++;
            else if (pa_lock_terminate() != paNoError)
                failures++;
        }
    };
    std::thread a(worker), b(worker);
    a.join();
    b.join();
    EXPECT_EQ(0, failures.load());
    EXPECT_FALSE(overlapped.load());
    // 2 threads x 10 rounds x 2 calls x 2 hooks = 80; a call that skipped a hook would change the
    // sum.
    EXPECT_EQ(80u, hook_events.size());
    // A count left above zero by the workers would make this extra terminate succeed.
    EXPECT_EQ(paNotInitialized, pa_lock_terminate());
}

TEST(PortAudioModule, FrameSizesFollowThePacket)
{
    struct Case
    {
        uint32_t srate;
        uint8_t ch;
        uint32_t frame_size; // 20 ms over all channels
        unsigned long frames;
        size_t bytes;
    };
    // frame_size counts samples over the channels and is expected unchanged as the frame count.
    // The callback size then multiplies by channels and 2 bytes a sample: 1920 x 2 x 2 = 7680 for
    // 48000 Hz stereo.
    const Case cases[] = {
        {8000, 1, 160, 160, 320}, {48000, 2, 1920, 1920, 7680}, {16000, 1, 320, 320, 640}};
    for (const Case& k : cases) {
        struct audev_prm prm = {0, k.srate, k.ch, k.frame_size};
        const unsigned long frames = portaudio_frames_per_buffer(&prm);
        EXPECT_EQ(k.frames, frames) << k.srate;
        EXPECT_EQ(k.bytes, portaudio_callback_bytes(frames, k.ch)) << k.srate;
    }
}

class PortAudioDevices : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        module_init();
        EnginePrintCapture print;
        ASSERT_EQ(0, module_load(nullptr, "portaudio"));
        // The first stream asked for sets the library up, even one that
        // cannot open (more channels than any device has).
        struct audev_prm prm = {0, 8000, 200, 160};
        struct auplay_st* play = nullptr;
        (void)auplay_alloc(&play, "portaudio", &prm, "vorn_null", on_write, nullptr);
        // Taken before the capture ends with SetUp, because the device list is printed on the
        // first open only.
        log_ = print.all();
        if (Pa_GetDeviceCount() <= 0 || device_index("vorn_file") < 0)
            GTEST_SKIP() << "PortAudio lists no device of the test ALSA configuration ("
                         << alsa.dir() << "/asound.conf)";
    }
    // Runs after a skip or a failed SetUp too, so the module is closed in those cases as well.
    void TearDown() override { module_close(); }
    std::string log_;
};

TEST_F(PortAudioDevices, FirstOpenListsDevicesAndBothAreRegistered)
{
    const int n = Pa_GetDeviceCount();
    EXPECT_NE(std::string::npos,
              log_.find("Portaudio driver: Device count " + std::to_string(n) + "\n"));
    const int file = device_index("vorn_file");
    EXPECT_NE(std::string::npos,
              log_.find(" device " + std::to_string(file) + ": vorn_file (channels in: "))
        << log_;
    EXPECT_STREQ("portaudio", ausrc_name(ausrc_find("portaudio")));
    EXPECT_STREQ("portaudio", auplay_name(auplay_find("portaudio")));
}

TEST_F(PortAudioDevices, SelectsExactNameElseDefault)
{
    const int file = device_index("vorn_file");
    const int def_in =
        Pa_GetHostApiInfo(Pa_HostApiTypeIdToHostApiIndex(paALSA))->defaultInputDevice;
    const int def_out =
        Pa_GetHostApiInfo(Pa_HostApiTypeIdToHostApiIndex(paALSA))->defaultOutputDevice;
    // With equal indexes a match and a fallback would look the same, and the cases below would
    // prove nothing.
    ASSERT_NE(file, def_in) << "the test needs a default other than vorn_file";
    struct Case
    {
        const char* name;
        bool match;
    };
    const Case cases[] = {{"vorn_file", true}, {"VORN_FILE", false}, {"vorn_fil", false},
                          {"", false},         {nullptr, false},     {"no such device", false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name ? k.name : "(null)");
        EXPECT_EQ(k.match ? file : def_in, portaudio_device_select(k.name, true));
        EXPECT_EQ(k.match ? file : def_out, portaudio_device_select(k.name, false));
    }
}

// A capture stream on the file device: 8000 Hz mono 20 ms hands 320 bytes
// per call, and the bytes are the device's.
TEST_F(PortAudioDevices, CaptureStreamHandsFramesOfThePacket)
{
    // Bytes run from 1 to 253 and start over, so zeros never occur and a lost or repeated block
    // shows as a break in the sequence.
    std::string input(32000, '\0');
    for (size_t i = 0; i < input.size(); i++)
        input[i] = char(1 + i % 253);
    ASSERT_TRUE(WriteFileBytes(alsa.capture_in(), input));

    Sink s;
    s.expect = 320;
    EnginePrintCapture print;
    // The first field goes in as 5, and fmt is expected to read AUFMT_S16LE after the open: the
    // caller learns the format from its own struct.
    struct audev_prm prm = {5, 8000, 1, 160};
    struct ausrc_st* st = nullptr;
    ASSERT_EQ(0, ausrc_alloc(&st, "portaudio", &prm, "vorn_file", on_read, nullptr, &s));
    EXPECT_EQ(AUFMT_S16LE, prm.fmt);
    EXPECT_TRUE(wait_calls(s, 20));
    // The callback holds a pointer to s on this stack, so the stream is released before s is
    // examined and destroyed.
    mem_deref(st);
    EXPECT_EQ(0u, s.bad_size.load());
    EXPECT_EQ(1u, print.count("read stream latency = "));

    // The device is not paced, so the stream has run ahead before the
    // state was ready; what the handler got is still the device's bytes in
    // order: each one follows the one before in the input's pattern.
    std::lock_guard<std::mutex> g(s.lock);
    ASSERT_GE(s.bytes.size(), 320u);
    EXPECT_NE(0, s.bytes[0]);
    for (size_t i = 1; i < 320; i++) {
        const uint8_t prev = uint8_t(s.bytes[i - 1]);
        ASSERT_EQ(prev == 253 ? 1 : prev + 1, uint8_t(s.bytes[i])) << "byte " << i;
    }
}

TEST_F(PortAudioDevices, PlaybackStreamPullsFramesOfThePacket)
{
    Sink s;
    s.expect = 7680;
    EnginePrintCapture print;
    struct audev_prm prm = {0, 48000, 2, 1920};
    struct auplay_st* st = nullptr;
    ASSERT_EQ(0, auplay_alloc(&st, "portaudio", &prm, "vorn_file", on_write, &s));
    EXPECT_TRUE(wait_calls(s, 5));
    mem_deref(st);
    EXPECT_EQ(0u, s.bad_size.load());
    EXPECT_EQ(1u, print.count("write stream latency = "));

    // The device wrote what the handler gave, after whatever silence the
    // library primed the stream with.
    const std::string out = ReadFileBytes(alsa.playback_out());
    // The pattern has no zero byte, so the first non-zero one is the start of the handler's first
    // block.
    const size_t first = out.find_first_not_of('\0');
    ASSERT_NE(std::string::npos, first);
    // Two whole blocks are compared, which also covers the seam between the first and second call.
    ASSERT_GE(out.size() - first, 7680u * 2);
    for (size_t i = 0; i < 7680u * 2; i++)
        ASSERT_EQ(uint8_t(1 + i % 251), uint8_t(out[first + i])) << "byte " << i;
}

TEST_F(PortAudioDevices, OpenFailuresAreReportedAndReleased)
{
    Sink s;
    EnginePrintCapture print;
    struct audev_prm prm = {0, 8000, 200, 160}; // far more channels than any device
    struct ausrc_st* src = nullptr;
    struct auplay_st* play = nullptr;
    EXPECT_EQ(EINVAL, ausrc_alloc(&src, "portaudio", &prm, "vorn_null", on_read, nullptr, &s));
    EXPECT_EQ(EINVAL, auplay_alloc(&play, "portaudio", &prm, "vorn_null", on_write, &s));
    // A failed open must leave the caller's pointers null, so there is nothing for the test to
    // release.
    EXPECT_EQ(nullptr, src);
    EXPECT_EQ(nullptr, play);
    EXPECT_EQ(1u, print.count("read: Pa_OpenStream: ")) << print.all();
    EXPECT_EQ(1u, print.count("write: Pa_OpenStream: ")) << print.all();
}

// The module's close gives back only its own count: the device lists'
// count (taken here first) keeps the library up.
TEST(PortAudioModuleCount, CloseKeepsOtherUsersCount)
{
    ASSERT_EQ(paNoError, pa_lock_initialize());
    module_init();
    ASSERT_EQ(0, module_load(nullptr, "portaudio"));
    // A first stream makes the module take its own count.
    struct audev_prm prm = {0, 8000, 200, 160};
    struct auplay_st* play = nullptr;
    (void)auplay_alloc(&play, "portaudio", &prm, "vorn_null", on_write, nullptr);
    module_close();
    // Had close given back more than its own count, the library would be down and this would be a
    // negative error code.
    EXPECT_GE(Pa_GetDeviceCount(), 0);
    EXPECT_EQ(paNoError, pa_lock_terminate());
    EXPECT_EQ(paNotInitialized, Pa_GetDeviceCount());
}
