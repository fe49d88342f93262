// The tone and file player against real WAV files and a recording fake
// player device that pulls frames on a thread of its own, as a sound device
// does.
#include "engine/ua/audev.h"
#include "engine/ua/play.h"
#include "tests/support/EnginePrint.h"
#include "tests/support/Process.h"
#include "tests/support/ReLoop.h"
#include "tests/support/TempDir.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// What the fake device heard, across all its states.
struct Recording
{
    // Device threads append to the samples while the test thread reads them, so both sides take
    // this lock.
    std::mutex lock;
    std::vector<int16_t> samples;
    struct audev_prm prm
    {
    };
    std::string device;
    int opened = 0;
    // Devices now open. It goes up in fake_alloc and down only after the device's thread was
    // joined, so 0 also means that no device thread is running.
    std::atomic<int> alive{0};
};
Recording rec;

// The device state; handed out as the registry's opaque auplay_st (whose
// definition belongs to the real modules).
struct FakeDevice
{
    std::thread thread;
    // Cleared by the releasing thread while the device thread polls it, hence atomic.
    std::atomic<bool> run{true};
    auplay_write_h* wh;
    void* arg;
    // Size of one pull. frame_size counts samples over all channels at two bytes each, so 800
    // samples make 1600 bytes.
    size_t bytes;
};

// Runs when the last reference is released, on the releasing thread. It returns only after the
// device thread has ended, so the write handler and its argument are not used afterwards.
void fake_destructor(void* arg)
{
    auto* st = static_cast<FakeDevice*>(arg);
    // The flag must fall before the join, or the join would wait forever on a loop that never
    // ends.
    st->run = false;
    if (st->thread.joinable())
        st->thread.join();
    // The memory belongs to libre's allocator, which knows nothing of C++ objects, so the
    // destructor is called by hand. The thread must be joined by then, since destroying a joinable
    // std::thread terminates the program.
    st->~FakeDevice();
    --rec.alive;
}

// Device "broken" cannot be opened; any other is pulled every 2 ms.
int fake_alloc(struct auplay_st** stp, const struct auplay*, struct audev_prm* prm,
               const char* device, auplay_write_h* wh, void* arg)
{
    // The name may be null, and constructing a std::string from null is undefined, so the pointer
    // is tested first.
    if (device && std::string(device) == "broken")
        return ENODEV;
    void* mem = mem_zalloc(sizeof(FakeDevice), fake_destructor);
    if (!mem)
        return ENOMEM;
    // mem_zalloc gives only zeroed bytes; placement new turns them into a real object with a valid
    // thread and atomic.
    auto* st = new (mem) FakeDevice;
    st->wh = wh;
    st->arg = arg;
    st->bytes = prm->frame_size * 2;
    {
        std::lock_guard<std::mutex> g(rec.lock);
        rec.prm = *prm;
        rec.device = device ? device : "";
        ++rec.opened;
    }
    ++rec.alive;
    // Started last, when handler, argument and size are set, because the thread reads them at
    // once.
    st->thread = std::thread([st] {
        std::vector<uint8_t> frame(st->bytes);
        while (st->run) {
            // Marks what the device got: unplayed bytes would stay 0x55.
            memset(frame.data(), 0x55, frame.size());
            // The handler is called without the recording's lock; only the copy into the recording
            // is guarded, and each frame goes in as one unbroken piece even when several devices
            // play.
            st->wh(frame.data(), frame.size(), st->arg);
            {
                std::lock_guard<std::mutex> g(rec.lock);
                const auto* s = reinterpret_cast<const int16_t*>(frame.data());
                rec.samples.insert(rec.samples.end(), s, s + frame.size() / 2);
            }
            // A frame holds 100 ms of sound, so pulling one every 2 ms or so plays up to about 50
            // times faster than real time.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    *stp = reinterpret_cast<struct auplay_st*>(st);
    return 0;
}

// A WAV file of our own making: RIFF, a 16-byte fmt chunk, data.
std::string Wav(uint16_t formatTag, uint16_t bits, uint32_t rate, uint16_t channels,
                const std::string& data)
{
    // WAV numbers are little-endian, so the low byte is written first whatever the host's order.
    auto u32 = [](uint32_t v) {
        return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    };
    auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    // Bytes for one sample of every channel: 16-bit stereo gives 2 * 16 / 8 = 4.
    uint16_t align = uint16_t(channels * bits / 8);
    // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 24 for the fmt chunk and 8 for
    // the data header make 36, plus the data. The byte rate is rate times align, so 16000 Hz at 4
    // bytes gives 64000.
    return "RIFF" + u32(uint32_t(36 + data.size())) + "WAVE" + "fmt " + u32(16) + u16(formatTag) +
           u16(channels) + u32(rate) + u32(rate * align) + u16(align) + u16(bits) + "data" +
           u32(uint32_t(data.size())) + data;
}

std::string Pcm16(const std::vector<int16_t>& samples)
{
    return std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * 2);
}

// 1, 2, 3, ... n: no sample is 0, so every play shows in the recording.
std::vector<int16_t> Ramp(size_t n, int16_t first = 1)
{
    // Free of zeros only while the range stays on one side of 0. A ramp from -2000 over 4000
    // samples passes through it, which does no harm where samples are compared one by one.
    std::vector<int16_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = int16_t(first + int(i));
    return v;
}

// How often the whole sequence occurs in what the device heard.
size_t Plays(const std::vector<int16_t>& heard, const std::vector<int16_t>& sound)
{
    size_t count = 0;
    // An empty sound would match at every position, and its size minus one would wrap around
    // below.
    if (sound.empty() || heard.size() < sound.size())
        return 0;
    // Matches do not overlap: after a hit at 0 for a sound of 300 samples, the skip of 299 and the
    // loop's own step lead on to 300.
    for (size_t i = 0; i + sound.size() <= heard.size(); ++i)
        if (std::equal(sound.begin(), sound.end(), heard.begin() + long(i))) {
            ++count;
            i += sound.size() - 1;
        }
    return count;
}

class Player : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        // The library must be up before anything is registered with it, and the teardown goes the
        // other way round.
        lib_ = new ReLibrary;
        ASSERT_EQ(0, auplay_register(&fake_, "testplay", fake_alloc));
    }
    static void TearDownTestSuite()
    {
        // Dropping the reference takes the fake player out of the registry. mem_deref returns
        // null, which clears the pointer too.
        fake_ = static_cast<struct auplay*>(mem_deref(fake_));
        delete lib_;
    }
    void SetUp() override
    {
        // The player puts the file name directly behind this path, so the trailing slash has to be
        // part of it.
        ASSERT_EQ(0, play_set_path((dir_.path() + "/").c_str()));
        // alive is not reset here: the teardown check demands that each test brings it back to 0
        // itself.
        std::lock_guard<std::mutex> g(rec.lock);
        rec.samples.clear();
        rec.opened = 0;
        rec.device.clear();
    }
    void TearDown() override
    {
        play_close();
        EXPECT_EQ(rec.alive, 0);
    }

    // Returns a copy made under the lock, so a test can search it while devices go on recording.
    std::vector<int16_t> Heard()
    {
        std::lock_guard<std::mutex> g(rec.lock);
        return rec.samples;
    }
    // Runs the engine loop until the slot was cleared by the playback.
    bool RunUntilDone(struct play** slot, unsigned ms = 20000)
    {
        // The slot is cleared from within the engine loop, so sleeping instead of running the loop
        // would never see the end.
        return ReLoopRunUntil([slot] { return *slot == nullptr; }, ms);
    }
    void Write(const std::string& name, const std::string& bytes)
    {
        // A failed ASSERT leaves only this helper. The test is marked as failed but goes on to its
        // next line.
        ASSERT_TRUE(WriteFileBytes(dir_.file(name), bytes));
    }

    TempDir dir_;
    static ReLibrary* lib_;
    static struct auplay* fake_;
};
ReLibrary* Player::lib_ = nullptr;
struct auplay* Player::fake_ = nullptr;

struct FormatCase
{
    const char* name;
    std::string wav;
    uint32_t rate;
    uint8_t channels;
    std::vector<int16_t> samples; // as the device must receive them
};

std::vector<FormatCase> FormatCases()
{
    // At 8 kHz mono a device frame is 800 samples, so 1200 fill one frame and half of the next.
    // The stereo sound, 4000 samples against a frame of 3200, ends inside its second frame as
    // well.
    std::vector<int16_t> mono = Ramp(1200);
    std::vector<int16_t> stereo = Ramp(4000, -2000);
    // Known G.711 code points and their linear values.
    std::string alaw = {char(0xD5), char(0x55), char(0xAA), char(0x2A)};
    std::string ulaw = {char(0x70), char(0x80), char(0x00), char(0xF0)};
    std::vector<FormatCase> cases = {
        {"pcm16_mono_8k", Wav(1, 16, 8000, 1, Pcm16(mono)), 8000, 1, mono},
        {"pcm16_stereo_16k", Wav(1, 16, 16000, 2, Pcm16(stereo)), 16000, 2, stereo},
        {"alaw", Wav(6, 8, 8000, 1, alaw), 8000, 1, {8, -8, 32256, -32256}},
        {"ulaw", Wav(7, 8, 8000, 1, ulaw), 8000, 1, {-120, 32124, -32124, 120}},
    };
    return cases;
}

TEST_F(Player, PlaysEachSampleFormatOnceAndClearsTheSlot)
{
    for (const FormatCase& c : FormatCases()) {
        SCOPED_TRACE(c.name);
        {
            // SetUp runs once for the whole test, not for each format, so what the previous format
            // left is dropped here.
            std::lock_guard<std::mutex> g(rec.lock);
            rec.samples.clear();
        }
        Write(std::string(c.name) + ".wav", c.wav);
        struct play* slot = nullptr;
        ASSERT_EQ(
            0, play_file(&slot, "testplay", "speakers", (std::string(c.name) + ".wav").c_str(), 1));
        ASSERT_NE(slot, nullptr);
        ASSERT_TRUE(RunUntilDone(&slot));
        EXPECT_EQ(rec.alive, 0) << "the device stays open after the end";

        std::vector<int16_t> heard = Heard();
        EXPECT_EQ(rec.prm.fmt, AUFMT_S16LE);
        EXPECT_EQ(rec.prm.srate, c.rate);
        EXPECT_EQ(rec.prm.ch, c.channels);
        // A tenth of a second over all channels: 16000 * 2 / 10 = 3200 samples for the stereo
        // case.
        EXPECT_EQ(rec.prm.frame_size, c.rate * c.channels / 10);
        EXPECT_EQ(rec.device, "speakers");
        // std::equal below reads as many samples as the sound has, so a shorter recording must
        // stop the test first.
        ASSERT_GE(heard.size(), c.samples.size());
        // From the first frame on, the sound whole, then only silence.
        EXPECT_TRUE(std::equal(c.samples.begin(), c.samples.end(), heard.begin()));
        // The fake fills each frame with 0x55 beforehand, so a 0 here was written by the player as
        // padding.
        for (size_t i = c.samples.size(); i < heard.size(); ++i)
            ASSERT_EQ(heard[i], 0) << "at sample " << i;
    }
}

TEST_F(Player, UnsupportedOrUnreadableFilesAreRefusedWithTheirPath)
{
    // sox writes the formats our reader must refuse.
    struct SoxCase
    {
        const char* name;
        std::vector<std::string> encoding;
    };
    const SoxCase soxCases[] = {
        {"u8.wav", {"-b", "8", "-e", "unsigned-integer"}},
        {"s24.wav", {"-b", "24", "-e", "signed-integer"}},
        {"float.wav", {"-b", "32", "-e", "floating-point"}},
    };
    for (const SoxCase& c : soxCases) {
        std::vector<std::string> argv = {"sox", "-n", "-r", "8000", "-c", "1"};
        argv.insert(argv.end(), c.encoding.begin(), c.encoding.end());
        // Empty entries are skipped; the rest describe the effect, 0.2 seconds of a 440 Hz sine.
        for (const char* a : {"", "synth", "0.2", "sine", "440"})
            if (*a)
                argv.push_back(a);
        // sox takes the output's format options before its file name and effects after it. Six
        // leading arguments plus four for the encoding put the name at index 10.
        argv.insert(argv.begin() + 6 + long(c.encoding.size()), dir_.file(c.name));
        Process sox;
        ASSERT_TRUE(sox.Start(argv)) << sox.Error();
        ASSERT_EQ(sox.Wait(20000), 0) << sox.Output();
    }
    Write("garbage.wav", "this is not a wave file at all, only text");

    for (const char* name : {"u8.wav", "s24.wav", "float.wav", "garbage.wav", "missing.wav"}) {
        SCOPED_TRACE(name);
        // A new capture for each name, so the count of one message below belongs to this file
        // alone.
        EnginePrintCapture print;
        struct play* slot = nullptr;
        EXPECT_NE(0, play_file(&slot, "testplay", "", name, 1));
        EXPECT_EQ(slot, nullptr);
        // The file is judged before the device is touched, so a refused file opens nothing.
        EXPECT_EQ(rec.opened, 0);
        EXPECT_EQ(print.count("Could not load " + dir_.file(name) + ": "), 1u) << print.all();
    }
    EnginePrintCapture print;
    struct play* slot = nullptr;
    EXPECT_EQ(ENOENT, play_file(&slot, "testplay", "", "missing.wav", 1));
    EXPECT_NE(print.all().find("No such file or directory"), std::string::npos) << print.all();
}

TEST_F(Player, BusySlotRefusesAndTheFirstPlaybackGoesOn)
{
    // The value ranges, 100 to 899 and 5000 to 5799, do not meet, so neither sound can be taken
    // for the other. Each is exactly one frame of 800 samples and stays in one piece although two
    // devices write to the same recording.
    std::vector<int16_t> first = Ramp(800, 100);
    std::vector<int16_t> second = Ramp(800, 5000);
    Write("first.wav", Wav(1, 16, 8000, 1, Pcm16(first)));
    Write("second.wav", Wav(1, 16, 8000, 1, Pcm16(second)));

    struct play* slot = nullptr;
    ASSERT_EQ(0, play_file(&slot, "testplay", "", "first.wav", -1));
    // Kept to show later that the refused calls left the slot pointing at the same playback.
    struct play* playing = slot;
    EXPECT_EQ(EALREADY, play_file(&slot, "testplay", "", "second.wav", 1));
    EXPECT_EQ(EALREADY, play_tone(&slot, "testplay", "", second.data(), second.size(), 8000, 1, 1));
    EXPECT_EQ(slot, playing);
    EXPECT_EQ(rec.opened, 1);

    // A slot of its own plays beside it.
    struct play* other = nullptr;
    ASSERT_EQ(0, play_file(&other, "testplay", "", "second.wav", 1));
    ASSERT_TRUE(RunUntilDone(&other));
    EXPECT_EQ(slot, playing);
    // The second device has closed with its playback; the endless first one still holds its own.
    EXPECT_EQ(rec.alive, 1);
    EXPECT_GE(Plays(Heard(), first), 1u);
    EXPECT_EQ(Plays(Heard(), second), 1u);

    // The caller stops it by releasing it.
    slot = static_cast<struct play*>(mem_deref(slot));
    EXPECT_EQ(rec.alive, 0);
}

struct RepeatCase
{
    // Both 0 and 1 mean a single play; a negative count, used in other tests, repeats without end.
    int repeat;
    size_t plays;
};

// Names the case in the test's name.
void PrintTo(const RepeatCase& c, std::ostream* os)
{
    *os << "repeat " << c.repeat;
}

class PlayerRepeat : public Player, public ::testing::WithParamInterface<RepeatCase>
{
};

TEST_P(PlayerRepeat, PlaysTheGivenNumberOfTimesWithSilenceBetween)
{
    const RepeatCase& c = GetParam();
    // Half a frame long and without a zero sample, so the nonzero samples can be counted as sound.
    std::vector<int16_t> sound = Ramp(400, 7);
    struct play* slot = nullptr;
    ASSERT_EQ(0, play_tone(&slot, "testplay", "", sound.data(), sound.size(), 8000, 1, c.repeat));
    ASSERT_TRUE(RunUntilDone(&slot));
    std::vector<int16_t> heard = Heard();
    EXPECT_EQ(Plays(heard, sound), c.plays);
    // Every sample is part of a play or silence.
    size_t nonSilent = 0;
    for (int16_t s : heard)
        nonSilent += s != 0;
    // Plays counts only whole sounds. This total also catches a fragment played on top, which
    // would add nonzero samples.
    EXPECT_EQ(nonSilent, c.plays * sound.size());
    if (c.plays == 2) {
        // The pause lies between the two plays: about two seconds' worth of
        // frames, i.e. far more silence than one frame.
        size_t firstEnd =
            size_t(std::search(heard.begin(), heard.end(), sound.begin(), sound.end()) -
                   heard.begin()) +
            sound.size();
        size_t secondStart = size_t(
            std::search(heard.begin() + long(firstEnd), heard.end(), sound.begin(), sound.end()) -
            heard.begin());
        // A second play in the very next frame would leave a gap of only 400 samples, the unused
        // half of the first frame. More than a whole frame, 800, proves a real pause.
        EXPECT_GT(secondStart - firstEnd, size_t(rec.prm.frame_size));
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, PlayerRepeat,
                         ::testing::Values(RepeatCase{0, 1}, RepeatCase{1, 1}, RepeatCase{2, 2}));

TEST_F(Player, WithoutEndRepeatsUntilReleased)
{
    std::vector<int16_t> sound = Ramp(300, 11);
    struct play* slot = nullptr;
    ASSERT_EQ(0, play_tone(&slot, "testplay", "", sound.data(), sound.size(), 8000, 1, -1));
    // An endless playback does not clear its slot, so the wait looks at the recording. Two whole
    // plays show that it did start again.
    ASSERT_TRUE(ReLoopRunUntil([&] { return Plays(Heard(), sound) >= 2; }, 20000));
    EXPECT_NE(slot, nullptr);
    EXPECT_EQ(rec.alive, 1);
    slot = static_cast<struct play*>(mem_deref(slot));
    EXPECT_EQ(rec.alive, 0);
}

TEST_F(Player, TailShorterThanAFrameIsPlayedToo)
{
    // One and a half frames of 100 ms at 8 kHz.
    std::vector<int16_t> sound = Ramp(1200, 3);
    Write("tail.wav", Wav(1, 16, 8000, 1, Pcm16(sound)));
    struct play* slot = nullptr;
    ASSERT_EQ(0, play_file(&slot, "testplay", "", "tail.wav", 1));
    ASSERT_TRUE(RunUntilDone(&slot));
    // The count needs all 1200 samples in a row, so a lost tail of 400 or a gap between the frames
    // would make it 0.
    EXPECT_EQ(Plays(Heard(), sound), 1u);
}

TEST_F(Player, EmptySoundsEndByThemselves)
{
    Write("empty.wav", Wav(1, 16, 8000, 1, ""));
    struct play* file = nullptr;
    struct play* tone = nullptr;
    // With a repeat count of 2, an empty sound has to get through the repetition too and not just
    // the first end.
    ASSERT_EQ(0, play_file(&file, "testplay", "", "empty.wav", 2));
    // A null pointer is accepted along with a length of 0.
    ASSERT_EQ(0, play_tone(&tone, "testplay", "", nullptr, 0, 8000, 1, 1));
    ASSERT_TRUE(ReLoopRunUntil([&] { return !file && !tone; }, 20000));
    EXPECT_EQ(rec.alive, 0);
    // The device may have pulled some frames before the end, but they must hold silence.
    for (int16_t s : Heard())
        ASSERT_EQ(s, 0);
}

TEST_F(Player, CloseEndsEveryPlaybackAndClearsTheSlots)
{
    std::vector<int16_t> sound = Ramp(200);
    struct play* ring = nullptr;
    struct play* once = nullptr;
    ASSERT_EQ(0, play_tone(&ring, "testplay", "", sound.data(), sound.size(), 8000, 1, -1));
    ASSERT_EQ(0, play_tone(&once, "testplay", "", sound.data(), sound.size(), 8000, 1, 1));
    EXPECT_EQ(rec.alive, 2);
    // Ends both the endless and the single playback. The slots are checked straight after, with no
    // loop run between, so they must be cleared within the call.
    play_close();
    EXPECT_EQ(ring, nullptr);
    EXPECT_EQ(once, nullptr);
    EXPECT_EQ(rec.alive, 0);
    // Nothing is left for the loop to run.
    ReLoopRun(50);
}

TEST_F(Player, DeviceThatCannotOpenLeavesTheSlotEmpty)
{
    std::vector<int16_t> sound = Ramp(200);
    Write("ok.wav", Wav(1, 16, 8000, 1, Pcm16(sound)));
    // Two ways to fail: a registered module whose device does not open, and a module name nobody
    // registered. File and tone playback must both pass the error on unchanged.
    const struct
    {
        const char* module;
        const char* device;
        int err;
    } rows[] = {{"testplay", "broken", ENODEV}, {"nosuchmodule", "", ENOENT}};
    for (const auto& row : rows) {
        struct play* slot = nullptr;
        EXPECT_EQ(row.err, play_file(&slot, row.module, row.device, "ok.wav", 1)) << row.module;
        EXPECT_EQ(slot, nullptr);
        EXPECT_EQ(row.err,
                  play_tone(&slot, row.module, row.device, sound.data(), sound.size(), 8000, 1, 1));
        EXPECT_EQ(slot, nullptr);
    }
    EXPECT_EQ(rec.alive, 0);
    // A zero rate is refused by the registry, not played.
    struct play* slot = nullptr;
    EXPECT_EQ(EINVAL, play_tone(&slot, "testplay", "", sound.data(), sound.size(), 0, 1, 1));
    EXPECT_EQ(slot, nullptr);
}

TEST_F(Player, PathLimits)
{
    std::vector<int16_t> sound = Ramp(200);
    Write("ok.wav", Wav(1, 16, 8000, 1, Pcm16(sound)));
    struct play* slot = nullptr;

    // Directory plus name beyond 767 characters.
    std::string longName(800 - dir_.path().size(), 'n');
    EnginePrintCapture print;
    EXPECT_EQ(ENOMEM, play_file(&slot, "testplay", "", longName.c_str(), 1));
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(print.count("Could not load "), 1u);

    // A directory beyond 511 characters is refused, not cut, and nothing
    // plays from it until a usable one is set.
    EXPECT_EQ(ENAMETOOLONG,
              play_set_path((dir_.path() + "/" + std::string(520, 'd') + "/").c_str()));
    // ok.wav does exist in the directory set before, so this failure shows that the refused path
    // did not leave the old one in force.
    EXPECT_EQ(ENAMETOOLONG, play_file(&slot, "testplay", "", "ok.wav", 1));
    EXPECT_EQ(slot, nullptr);
    ASSERT_EQ(0, play_set_path((dir_.path() + "/").c_str()));
    EXPECT_EQ(0, play_file(&slot, "testplay", "", "ok.wav", 1));
    EXPECT_NE(slot, nullptr);
}

} // namespace
