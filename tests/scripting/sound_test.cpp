#include "platform/ScriptSound.h"
#include "tests/scripting/ScriptRunFixture.h"
#include "tests/support/AlsaTestConfig.h"
#include "tests/support/PollUntil.h"
#include "tests/support/TempDir.h"
#include "tests/support/WavFile.h"

#include <QObject>
#include <QTimer>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Scripts' sounds on the tests' ALSA file device: what is played lands in
// its playback file.
class SoundTest : public ScriptRunFixture
{
  public:
    void SetUp() override
    {
        ScriptRunFixture::SetUp();
        ScriptSound_SetDevice("vorn_file");
        for (int i = 0; i < 4000; i++)
            samples.push_back(int16_t((i * 37) % 20000 - 10000));
        ASSERT_TRUE(WriteFileBytes(dir.file("s.wav"), WavImageS16(1, 8000, samples)));
        ASSERT_TRUE(WriteFileBytes(alsa.playback_out(), ""));
    }
    void TearDown() override
    {
        ScriptSound_PlaySound(nullptr, 0);
        ScriptSound_SetDevice("default");
        ScriptRunFixture::TearDown();
    }

    std::string Wav() const { return dir.file("s.wav"); }

    const AlsaTestConfig& alsa = AlsaTestConfig::Install();
    TempDir dir;
    std::vector<int16_t> samples;
};

TEST_F(SoundTest, FileWaitedForArrivesWhole)
{
    Run("local winapi = require 'vorn_winapi' print(winapi.PlaySound('" + Wav() +
        "', 0, 0x20000))");
    EXPECT_EQ(Printed(), "1.0");
    EXPECT_EQ(ReadFileBytes(alsa.playback_out()), SamplesBytes(samples));
}

// A looping sound never ends by itself, so the call has returned before its
// end; it repeats while the script goes on, and the next call stops it.
TEST_F(SoundTest, AsyncLoopReturnsFirstRepeatsAndTheNextCallStopsIt)
{
    Run("local winapi = require 'vorn_winapi' print(winapi.PlaySound('" + Wav() +
        "', 0, 0x20000 + 1 + 8))");
    EXPECT_EQ(Printed(), "1.0");
    const std::string once = SamplesBytes(samples);
    // Wait for the device's file to hold the sound more than twice.
    PollUntil([&] { return ReadFileBytes(alsa.playback_out()).size() > 2 * once.size(); }, 10000);
    Run("local winapi = require 'vorn_winapi' print(winapi.PlaySound(nil, 0, 0))");
    EXPECT_EQ(Printed(), "1.0|1.0");
    const std::string out = ReadFileBytes(alsa.playback_out());
    ASSERT_GT(out.size(), 2 * once.size());
    std::string repeated;
    while (repeated.size() < out.size())
        repeated += once;
    EXPECT_EQ(out, repeated.substr(0, out.size()));
    // Stopped: nothing more arrives after the stopping call returned.
    EXPECT_EQ(ReadFileBytes(alsa.playback_out()).size(), out.size());
}

// The device is opened before PlaySound answers: one that does not open
// gives 0 also to a sound asked for in the background.
TEST_F(SoundTest, DeviceThatDoesNotOpenGivesZero)
{
    ScriptSound_SetDevice("vorn_missing");
    for (const char* flags : {"0x20000", "0x20000 + 1", "0x20000 + 1 + 8"}) {
        output.clear();
        Run("local winapi = require 'vorn_winapi' print(winapi.PlaySound('" + Wav() + "', 0, " +
            flags + "))");
        EXPECT_EQ(Printed(), "0.0") << flags;
    }
}

TEST_F(SoundTest, OnlyFilesArePlayed)
{
    const struct
    {
        std::string args;
        const char* result;
    } cases[] = {
        {"'SystemAsterisk', 0, 0x10000", "0.0"},
        {"'SystemAsterisk', 0, 0x10000 + 0x1", "0.0"},
        {"'WAVE', 0, 0x40004", "0.0"},
        {"'" + Wav() + "', 0, 4", "0.0"},
        {"'" + dir.file("missing.wav") + "', 0, 0x20000", "0.0"},
        {"'" + dir.path() + "', 0, 0x20000", "0.0"},
        {"'" + Wav() + "', 0, 0x20000 + 0x40", "1.0"},
        {"nil, 0, 0", "1.0"},
    };
    for (const auto& c : cases) {
        output.clear();
        Run("local winapi = require 'vorn_winapi' print(winapi.PlaySound(" + c.args + "))");
        EXPECT_EQ(Printed(), c.result) << c.args;
    }
    EXPECT_EQ(ReadFileBytes(alsa.playback_out()), "");
}

TEST_F(SoundTest, BeepPlaysATone)
{
    Run("Beep(1000, 50) local winapi = require 'vorn_winapi' winapi.Beep(0, 50) winapi.Beep(1000, "
        "0)");
    const std::string out = ReadFileBytes(alsa.playback_out());
    // 50 ms at 48000 Hz, 16-bit mono, and not silence.
    ASSERT_EQ(out.size(), 2400u * 2);
    bool loud = false;
    for (size_t i = 0; i + 1 < out.size(); i += 2)
        loud = loud || std::abs(int16_t(uint8_t(out[i]) | uint8_t(out[i + 1]) << 8)) > 10000;
    EXPECT_TRUE(loud);
}

// Made block by block, the tone runs on without a jump where one block
// meets the next.
TEST_F(SoundTest, BeepIsOneUnbrokenTone)
{
    Run("Beep(440, 1000)");
    const std::string out = ReadFileBytes(alsa.playback_out());
    ASSERT_EQ(out.size(), 48000u * 2);
    for (size_t i = 0; i < out.size() / 2; i++) {
        const int sample = int16_t(uint8_t(out[2 * i]) | uint8_t(out[2 * i + 1]) << 8);
        const double expected = 12000 * std::sin(2 * M_PI * 440 * double(i) / 48000);
        ASSERT_NEAR(sample, expected, 2) << "sample " << i;
    }
}

// A beep's length is the script's number, weeks here: the tone is played
// as it goes and a break ends it as it ends a Sleep, with a device and
// without one, and the script goes on without an error.
TEST_F(SoundTest, LongBeepEndsOnBreak)
{
    for (const char* device : {"vorn_null", "vorn_missing"}) {
        ScriptSound_SetDevice(device);
        output.clear();
        dialogs.boxes.clear();
        // The user presses Break while the tone sounds.
        QTimer press;
        press.setSingleShot(true);
        QObject::connect(&press, &QTimer::timeout, [this] { breakFlag = true; });
        press.start(50);
        Run("Beep(440, 2000000000) print(CheckBreak())");
        EXPECT_EQ(Printed(), "1.0") << device;
        EXPECT_TRUE(dialogs.boxes.empty())
            << device << ": " << (dialogs.boxes.empty() ? "" : dialogs.boxes[0].text);
    }
}

} // namespace
