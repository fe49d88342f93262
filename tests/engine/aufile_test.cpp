#include "engine/modules/aufile.h"
#include "engine/modules/aufile_mm.h"
#include "engine/ua/audev.h"
#include "engine/ua/module.h"
#include "tests/support/EnginePrint.h"
#include "tests/support/ReLoop.h"
#include "tests/support/TempDir.h"
#include "tests/support/WavFile.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <functional>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <mutex>
#include <string>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern "C" {
#include <re.h>
}

namespace {

// What a file source hands to the audio stream, from its pacing thread.
struct Sink
{
    std::mutex lock;
    std::vector<std::string> frames;
    std::vector<std::pair<int, std::string>> errors; // engine thread
    std::thread::id engine = std::this_thread::get_id();
    bool read_on_engine = false;
    bool error_off_engine = false;

    size_t count()
    {
        std::lock_guard<std::mutex> g(lock);
        return frames.size();
    }
    std::vector<std::string> taken()
    {
        std::lock_guard<std::mutex> g(lock);
        return frames;
    }
};

void on_read(const uint8_t* buf, size_t sz, void* arg)
{
    auto* s = static_cast<Sink*>(arg);
    std::lock_guard<std::mutex> g(s->lock);
    if (std::this_thread::get_id() == s->engine)
        s->read_on_engine = true;
    s->frames.emplace_back(reinterpret_cast<const char*>(buf), sz);
}

void on_error(int err, const char* str, void* arg)
{
    auto* s = static_cast<Sink*>(arg);
    std::lock_guard<std::mutex> g(s->lock);
    if (std::this_thread::get_id() != s->engine)
        s->error_off_engine = true;
    s->errors.emplace_back(err, str ? str : "(null)");
}

// Samples that are never zero, so silence and data cannot be confused.
std::vector<int16_t> Ramp(size_t n, size_t channels = 1)
{
    std::vector<int16_t> v(n * channels);
    for (size_t i = 0; i < v.size(); i++)
        v[i] = int16_t(1 + (i * 37) % 20000);
    return v;
}

// Runs fn in a child process in which no thread can be started (the
// kernel refuses clone with EAGAIN, as it does when a process is out of
// threads) and returns fn's result as the child's exit code, or -1.
int InChildWithoutThreads(const std::function<int()>& fn)
{
#if defined(__x86_64__)
    constexpr uint32_t arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr uint32_t arch = AUDIT_ARCH_AARCH64;
#endif
    const pid_t pid = fork();
    if (pid == 0) {
        struct sock_filter f[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, arch, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
            // Without clone3 the C library falls back to clone.
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone3, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EAGAIN),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        struct sock_fprog prog = {static_cast<unsigned short>(std::size(f)), f};
        if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) ||
            prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog))
            _exit(250);
        _exit(fn() & 0xff);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

bool IsSilent(const std::string& frame)
{
    return frame.find_first_not_of('\0') == std::string::npos;
}

class FileSource : public ::testing::TestWithParam<const char*>
{
  protected:
    static void SetUpTestSuite() { lib_ = new ReLibrary; }
    static void TearDownTestSuite()
    {
        delete lib_;
        lib_ = nullptr;
    }
    void SetUp() override
    {
        ASSERT_EQ(0, lib_->Error());
        module_init();
        ASSERT_EQ(0, module_load(nullptr, "aufile"));
        ASSERT_EQ(0, module_load(nullptr, "aufile_mm"));
    }
    void TearDown() override { module_close(); }

    std::string Write(const std::string& name, const std::string& image)
    {
        const std::string path = dir_.file(name);
        EXPECT_TRUE(WriteFileBytes(path, image));
        return path;
    }

    // Runs the engine loop until the end of the file has been reported,
    // then a little longer, so a second report would show.
    void RunToEnd(Sink& s, unsigned limit_ms = 5000)
    {
        ReLoopRunUntil(
            [&] {
                std::lock_guard<std::mutex> g(s.lock);
                return !s.errors.empty();
            },
            limit_ms);
        ReLoopRun(300);
    }

    static ReLibrary* lib_;
    TempDir dir_;
};

ReLibrary* FileSource::lib_ = nullptr;

} // namespace

INSTANTIATE_TEST_SUITE_P(Modules, FileSource, ::testing::Values("aufile", "aufile_mm"));

TEST(FileSourceModules, RecordsAndRegistration)
{
    EXPECT_STREQ("aufile", exports_aufile.name);
    EXPECT_STREQ("ausrc", exports_aufile.type);
    EXPECT_STREQ("aufile_mm", exports_aufile_mm.name);
    EXPECT_STREQ("ausrc", exports_aufile_mm.type);

    module_init();
    ASSERT_EQ(0, module_load(nullptr, "aufile"));
    ASSERT_EQ(0, module_load(nullptr, "aufile_mm"));
    EXPECT_STREQ("aufile", ausrc_name(ausrc_find("aufile")));
    EXPECT_STREQ("aufile_mm", ausrc_name(ausrc_find("aufile_mm")));
    EXPECT_EQ(nullptr, auplay_find("aufile"));
    module_close();
    EXPECT_EQ(nullptr, ausrc_find("aufile"));
    EXPECT_EQ(nullptr, ausrc_find("aufile_mm"));
}

// The whole file leaves in order, byte for byte, one frame per packet,
// then silence; its end is reported once, on the engine thread. Files of
// a second and of half a second: the shorter one must not be held back
// waiting for a fill it can never reach.
TEST_P(FileSource, DeliversWholeFileThenReportsEndOnce)
{
    struct Case
    {
        size_t samples;
        size_t frames;
    };
    for (const Case k : {Case{8000, 50}, Case{4000, 25}}) {
        SCOPED_TRACE(k.samples);
        const std::vector<int16_t> pcm = Ramp(k.samples);
        const std::string path = Write("in.wav", WavImageS16(1, 8000, pcm));

        EnginePrintCapture print;
        Sink s;
        struct audev_prm prm = {9, 8000, 1, 160};
        struct ausrc_st* st = nullptr;
        ASSERT_EQ(0, ausrc_alloc(&st, GetParam(), &prm, path.c_str(), on_read, on_error, &s));
        EXPECT_EQ(AUFMT_S16LE, prm.fmt);

        RunToEnd(s);
        mem_deref(st);
        const size_t after_release = s.count();

        const std::vector<std::string> frames = s.taken();
        ASSERT_GE(frames.size(), k.frames);
        std::string played;
        for (size_t i = 0; i < frames.size(); i++) {
            ASSERT_EQ(320u, frames[i].size()) << "frame " << i;
            if (i < k.frames)
                played += frames[i];
            else
                EXPECT_TRUE(IsSilent(frames[i])) << "frame " << i << " after the end";
        }
        EXPECT_EQ(SamplesBytes(pcm), played);

        ASSERT_EQ(1u, s.errors.size());
        EXPECT_EQ(0, s.errors[0].first);
        EXPECT_EQ("end of file", s.errors[0].second);
        EXPECT_FALSE(s.error_off_engine);
        EXPECT_FALSE(s.read_on_engine);

        EXPECT_EQ(1u, print.count("aufile: end of file, calling errh\n"));
        EXPECT_EQ(1u, print.count("aufile: loading input file '" + path + "'\n"));
        EXPECT_EQ(1u, print.count("aufile: " + path + ": 8000 Hz, 1 channels\n"));
        EXPECT_EQ(1u, print.count("aufile: audio ptime=20 sampc=160 aubuf=[16000:320000]\n"));
        EXPECT_EQ(1u, print.count("aufile: loaded " + std::to_string(k.samples * 2) + " bytes\n"));
        EXPECT_EQ(0u, print.count("resampler"));

        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        EXPECT_EQ(after_release, s.count()) << "a frame came after the release";
    }
}

TEST_P(FileSource, EmptyDataChunkEndsAtFirstCheck)
{
    const std::string path = Write("empty.wav", WavImage(1, 1, 8000, 16, ""));
    Sink s;
    struct audev_prm prm = {0, 8000, 1, 160};
    struct ausrc_st* st = nullptr;
    ASSERT_EQ(0, ausrc_alloc(&st, GetParam(), &prm, path.c_str(), on_read, on_error, &s));
    RunToEnd(s);
    mem_deref(st);
    ASSERT_EQ(1u, s.errors.size());
    EXPECT_EQ(0, s.errors[0].first);
    for (const std::string& f : s.taken())
        EXPECT_TRUE(IsSilent(f));
}

// A 44.1 kHz file on a 16 kHz stream: file frames of 882 samples become
// stream frames of 320, and a 1 kHz tone stays a 1 kHz tone.
TEST_P(FileSource, ResamplesOtherRates)
{
    const double pi = std::acos(-1.0);
    std::vector<int16_t> tone(44100);
    for (size_t i = 0; i < tone.size(); i++)
        tone[i] = int16_t(std::lround(12000.0 * std::sin(2 * pi * 1000.0 * double(i) / 44100.0)));
    const std::string path = Write("tone.wav", WavImageS16(1, 44100, tone));

    EnginePrintCapture print;
    Sink s;
    struct audev_prm prm = {0, 16000, 1, 320};
    struct ausrc_st* st = nullptr;
    ASSERT_EQ(0, ausrc_alloc(&st, GetParam(), &prm, path.c_str(), on_read, on_error, &s));
    RunToEnd(s);
    mem_deref(st);

    EXPECT_EQ(1u, print.count("aufile: using speex resampler\n"));
    EXPECT_EQ(1u, print.count("aufile: audio ptime=20 sampc=320 aubuf=[32000:640000]\n"));
    ASSERT_EQ(1u, s.errors.size());

    // 44100 / 882 = 50 file frames, each resampled into one stream frame.
    const std::vector<std::string> frames = s.taken();
    ASSERT_GE(frames.size(), 50u);
    std::vector<int16_t> out;
    for (size_t i = 0; i < 50; i++) {
        ASSERT_EQ(640u, frames[i].size());
        EXPECT_FALSE(IsSilent(frames[i])) << "frame " << i;
        const auto* p = reinterpret_cast<const int16_t*>(frames[i].data());
        out.insert(out.end(), p, p + 320);
    }
    // Skip the resampler's start-up; count rising zero crossings over 0.9 s.
    size_t rising = 0;
    int peak = 0;
    for (size_t i = 800; i < 800 + 14400; i++) {
        if (out[i - 1] < 0 && out[i] >= 0)
            rising++;
        peak = std::max(peak, std::abs(int(out[i])));
    }
    EXPECT_NEAR(900.0, double(rising), 10.0);
    EXPECT_GT(peak, 9000);
    EXPECT_LT(peak, 14000);
}

// A stereo file whose frame at the file's rate is an odd number of
// samples (11025 Hz for 20 ms stereo at 8000 Hz: 441) is read in whole
// sample frames, so the left channel stays left in every frame.
TEST_P(FileSource, StereoResamplingKeepsTheChannels)
{
    std::vector<int16_t> lr(11025 * 2);
    for (size_t i = 0; i < lr.size(); i++)
        lr[i] = i % 2 ? -8000 : 8000;
    const std::string path = Write("stereo11025.wav", WavImageS16(2, 11025, lr));

    Sink s;
    struct audev_prm prm = {0, 8000, 2, 320};
    struct ausrc_st* st = nullptr;
    ASSERT_EQ(0, ausrc_alloc(&st, GetParam(), &prm, path.c_str(), on_read, on_error, &s));
    RunToEnd(s);
    mem_deref(st);

    const std::vector<std::string> frames = s.taken();
    ASSERT_GE(frames.size(), 40u);
    for (size_t f = 2; f < 40; f++) {
        ASSERT_EQ(640u, frames[f].size());
        const auto* p = reinterpret_cast<const int16_t*>(frames[f].data());
        size_t loud = 0;
        for (size_t i = 0; i < 160; i++) {
            ASSERT_GE(p[2 * i], 0) << "frame " << f << " pair " << i;
            ASSERT_LE(p[2 * i + 1], 0) << "frame " << f << " pair " << i;
            if (p[2 * i] > 4000 && p[2 * i + 1] < -4000)
                loud++;
        }
        EXPECT_GE(loud, 150u) << "frame " << f;
    }
}

// 11025 Hz on an 8000 Hz stream: 20 ms are 220.5 file samples, so the
// file frames of 220 leave the resampler short of a stream frame now and
// then. The missing sample is taken from the file, not left silent: a
// steady level stays steady instead of clicking 50 times a second.
TEST_P(FileSource, UnevenRateRatioLeavesNoGaps)
{
    const std::vector<int16_t> level(11025 * 2, 8000);
    const std::string path = Write("level11025.wav", WavImageS16(1, 11025, level));

    Sink s;
    struct audev_prm prm = {0, 8000, 1, 160};
    struct ausrc_st* st = nullptr;
    ASSERT_EQ(0, ausrc_alloc(&st, GetParam(), &prm, path.c_str(), on_read, on_error, &s));
    RunToEnd(s);
    mem_deref(st);

    // Two seconds of file make 100 stream frames; the end comes no sooner.
    const std::vector<std::string> frames = s.taken();
    ASSERT_GE(frames.size(), 99u);
    for (size_t f = 2; f < 95; f++) {
        ASSERT_EQ(320u, frames[f].size());
        const auto* p = reinterpret_cast<const int16_t*>(frames[f].data());
        for (size_t i = 0; i < 160; i++)
            ASSERT_GT(p[i], 6000) << "frame " << f << " sample " << i;
    }
}

TEST_P(FileSource, RefusesFilesItCannotPlay)
{
    struct Case
    {
        const char* name;
        std::string image;
        int err;
        std::string line;
    };
    const std::vector<int16_t> pcm = Ramp(800, 2);
    const std::string alaw(1600, '\x55');
    const Case cases[] = {
        {"stereo.wav", WavImageS16(2, 8000, pcm), ENODEV, "must have channels = 1\n"},
        {"alaw.wav", WavImage(6, 1, 8000, 8, alaw), ENODEV,
         "aufile: input file must have format S16LE\n"},
        // PCM of other widths and float samples: WAV files of a known
        // layout whose samples are just not 16-bit.
        {"pcm8.wav", WavImage(1, 1, 8000, 8, alaw), ENODEV,
         "aufile: input file must have format S16LE\n"},
        {"pcm24.wav", WavImage(1, 1, 8000, 24, alaw + alaw.substr(0, 798)), ENODEV,
         "aufile: input file must have format S16LE\n"},
        {"float.wav", WavImage(3, 1, 8000, 32, alaw + alaw), ENODEV,
         "aufile: input file must have format S16LE\n"},
        {"pcm8stereo.wav", WavImage(1, 2, 8000, 8, alaw), ENODEV, "must have channels = 1\n"},
        {"text.wav", "this is no wave file at all, but longer than a header would be", -1,
         "aufile: failed to open file '"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string path = Write(k.name, k.image);
        EnginePrintCapture print;
        Sink s;
        struct audev_prm prm = {0, 8000, 1, 160};
        struct ausrc_st* st = nullptr;
        const int err = ausrc_alloc(&st, GetParam(), &prm, path.c_str(), on_read, on_error, &s);
        if (k.err > 0)
            EXPECT_EQ(k.err, err);
        else
            EXPECT_NE(0, err);
        EXPECT_EQ(nullptr, st);
        EXPECT_EQ(1u, print.count(k.line)) << print.all();
        ReLoopRun(150); // no end-of-file check may survive a failed allocation
        EXPECT_TRUE(s.errors.empty());
        EXPECT_EQ(0u, s.count());
    }

    EnginePrintCapture print;
    struct audev_prm prm = {0, 8000, 1, 160};
    struct ausrc_st* st = nullptr;
    const std::string missing = dir_.file("missing.wav");
    EXPECT_EQ(ENOENT,
              ausrc_alloc(&st, GetParam(), &prm, missing.c_str(), on_read, on_error, nullptr));
    EXPECT_EQ(1u, print.count("aufile: failed to open file '" + missing + "' ("));
}

TEST_P(FileSource, RefusesMissingArguments)
{
    const std::string path = Write("in.wav", WavImageS16(1, 8000, Ramp(800)));
    const struct ausrc* as = ausrc_find(GetParam());
    ASSERT_NE(nullptr, as);
    struct audev_prm prm = {0, 8000, 1, 160};
    struct audev_prm zero_rate = {0, 0, 1, 160};
    struct ausrc_st* st = nullptr;
    Sink s;
    EXPECT_EQ(EINVAL, ausrc_alloc(&st, GetParam(), &prm, path.c_str(), nullptr, on_error, &s));
    EXPECT_EQ(EINVAL, ausrc_alloc(&st, GetParam(), nullptr, path.c_str(), on_read, on_error, &s));
    EXPECT_EQ(EINVAL,
              ausrc_alloc(&st, GetParam(), &zero_rate, path.c_str(), on_read, on_error, &s));
    EXPECT_EQ(nullptr, st);
}

// Releasing in the middle of the file stops the pacing at once, and the
// end that was never reached is not reported.
TEST_P(FileSource, ReleaseStopsDelivery)
{
    const std::string path = Write("long.wav", WavImageS16(1, 8000, Ramp(8000 * 5)));
    for (int i = 0; i < 5; i++) {
        Sink s;
        struct audev_prm prm = {0, 8000, 1, 160};
        struct ausrc_st* st = nullptr;
        ASSERT_EQ(0, ausrc_alloc(&st, GetParam(), &prm, path.c_str(), on_read, on_error, &s));
        ReLoopRun(i * 30);
        mem_deref(st);
        const size_t n = s.count();
        ReLoopRun(150);
        EXPECT_EQ(n, s.count());
        EXPECT_TRUE(s.errors.empty());
    }
}

// A source whose pacing thread cannot start fails its allocation with the
// error instead of running silent under a success.
TEST_P(FileSource, ThreadThatCannotStartFailsTheAllocation)
{
    const std::string path = Write("short.wav", WavImageS16(1, 8000, Ramp(8000)));
    Sink s;
    const int got = InChildWithoutThreads([&] {
        struct audev_prm prm = {0, 8000, 1, 160};
        struct ausrc_st* st = nullptr;
        const int err = ausrc_alloc(&st, GetParam(), &prm, path.c_str(), on_read, on_error, &s);
        return err == 0 ? 0 : st ? 251 : err;
    });
    ASSERT_NE(250, got) << "no seccomp filter in the child";
    EXPECT_EQ(std::string(GetParam()) == "aufile" ? EAGAIN : ENODEV, got);
}
