/*
 * Drives the recorder filter through a FilterPair and checks the WAV files it leaves, the states
 * it reports and the codes it returns. A typical test sets up a stream, asks for a recording,
 * waits until it is reported, feeds both sides through the encode and decode handlers, and
 * releases the stream before reading the file. States arrive through a callback into a locked
 * list, and tests poll that list, the pending count or the log instead of sleeping. The test
 * signals are functions of the sample index, so the expected content at a position can be computed
 * again after the recording.
 */
#include "engine/modules/recorder.h"
#include "tests/support/EnginePrint.h"
#include "tests/support/FilterPair.h"
#include "tests/support/PollUntil.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The state handler gets no user pointer, so its reports are kept at file scope. The lock lets a
// report arrive on another thread while the test polls.
std::mutex statesLock;
std::vector<int> states;

void onState(struct recorder*, uint8_t state)
{
    std::lock_guard<std::mutex> g(statesLock);
    states.push_back(state);
}

// Returns a copy made under the lock, so callers can walk or compare it while further states are
// being added.
std::vector<int> reported()
{
    std::lock_guard<std::mutex> g(statesLock);
    return states;
}

// Waits (bounded, so a fault fails instead of hanging) for cond.
bool eventually(const std::function<bool()>& cond)
{
    return PollUntil(cond, 20000);
}

// Looks through the whole history, not just the latest state. A state that was reported once keeps
// satisfying this until the list is cleared, so it cannot be used to wait for a second
// RECORDER_RECORDING.
bool reportedState(int state)
{
    for (int s : reported())
        if (s == state)
            return true;
    return false;
}

// Each char goes through uint8_t first, because a signed char of 0x80 or more would spread its
// sign over the higher bytes. The top byte is widened to uint32_t so its shift stays out of an
// int's sign bit. Bytes 40 1F 00 00 give 0x1F40, which is 8000.
uint32_t le32(const std::string& b, size_t off)
{
    return (uint8_t)b[off] | (uint8_t)b[off + 1] << 8 | (uint8_t)b[off + 2] << 16 |
           (uint32_t)(uint8_t)b[off + 3] << 24;
}

uint16_t le16(const std::string& b, size_t off)
{
    return (uint16_t)((uint8_t)b[off] | (uint8_t)b[off + 1] << 8);
}

// Takes everything behind the 44-byte header as 16-bit samples. The input must hold at least those
// 44 bytes, since the subtraction is unsigned, and an odd last byte is dropped by the division.
std::vector<int16_t> dataSamples(const std::string& b)
{
    std::vector<int16_t> out((b.size() - 44) / 2);
    memcpy(out.data(), b.data() + 44, out.size() * 2);
    return out;
}

// What sox makes of the file: "channels rate samples".
std::string soxInfo(const std::string& path)
{
    // One soxi run per option, joined with spaces: ten seconds of mono at 8000 Hz give "1 8000
    // 80000". A failure is returned as text too, so the caller's comparison prints it.
    std::string out;
    for (const char* opt : {"-c", "-r", "-s"}) {
        Process p;
        if (!p.Start({"soxi", opt, path}))
            return "soxi did not start: " + p.Error();
        if (p.Wait(20000) != 0)
            return "soxi failed: " + p.Output();
        // The exit can be seen before the output is all read.
        p.WaitForOutput("\n", 20000);
        std::string v = p.Output();
        while (!v.empty() && (v.back() == '\n' || v.back() == '\r'))
            v.pop_back();
        out += (out.empty() ? "" : " ") + v;
    }
    return out;
}

// Sent and received test signals: distinct, cover both signs.
int16_t sentAt(size_t i)
{
    // Runs from -10000 to 9999. The subtraction wraps in size_t for small remainders, and the cast
    // brings the negative value back: i = 0 gives -10000, i = 300 gives 11100 - 10000 = 1100.
    return (int16_t)((i * 37) % 20000 - 10000);
}
int16_t receivedAt(size_t i)
{
    // Runs from 5000 down to -3999, so the sum with the sent signal stays between -13999 and 14999
    // and fits 16 bits. It starts at 5000, not at 0, which lets a test find where this signal
    // begins after silence.
    return (int16_t)(5000 - (i * 11) % 9000);
}

class RecorderTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        {
            // The list outlives the fixture, so states left by an earlier test are removed before
            // the handler is registered.
            std::lock_guard<std::mutex> g(statesLock);
            states.clear();
        }
        recorder_set_state_handler(onState);
        fp_ = std::make_unique<FilterPair>(exports_recorder, "recorder");
        ASSERT_EQ(0, fp_->initResult());
        ASSERT_NE(nullptr, fp_->filter());
    }
    void TearDown() override
    {
        // The pair goes first, so that a state reported while it is torn down still finds the
        // handler in place.
        fp_.reset();
        recorder_set_state_handler(nullptr);
    }

    // Starts the stream and a recording into path; waits until the file
    // is open.
    void startRecording(const std::string& path, unsigned channels, uint8_t side,
                        uint32_t srate = 8000)
    {
        // The stream has to exist before the start request, because a request made without one is
        // dropped.
        ASSERT_EQ(0, fp_->setup(FilterPrm(srate, 1, 20), FilterPrm(srate, 1, 20)));
        ASSERT_EQ(0, recorder_start(path.c_str(), channels, side));
        ASSERT_TRUE(eventually([] { return reportedState(RECORDER_RECORDING); }));
    }

    // Feeds count samples of each side through the two handlers, half a
    // frame at a time in lock step, faster than real time but never more
    // than the worker takes in one pass before it has taken it.
    void feed(size_t count, const std::function<int16_t(size_t)>& sent,
              const std::function<int16_t(size_t)>& received, size_t halfFrame = 80)
    {
        std::vector<int16_t> block;
        for (size_t done = 0; done < count;) {
            const size_t n = std::min(halfFrame, count - done);
            block.resize(n);
            // The index runs on from fed_, so several feeds in one test form one continuous
            // signal.
            for (size_t i = 0; i < n; i++)
                block[i] = sent(fed_ + i);
            ASSERT_EQ(0, fp_->encode(block));
            block.resize(n);
            for (size_t i = 0; i < n; i++)
                block[i] = received(fed_ + i);
            ASSERT_EQ(0, fp_->decode(block));
            done += n;
            fed_ += n;
            // Lets the worker catch up after every 4000 samples per side, which is 50 rounds of 80
            // or 25 rounds of 160, and once more at the end. When feed returns normally, nothing
            // is pending on the encoder state, so a test can pause or release at a known sample.
            if (done % 4000 == 0 || done == count) {
                ASSERT_TRUE(eventually([this] { return recorder_pending(fp_->enc()) == 0; }));
            }
        }
    }

    std::unique_ptr<FilterPair> fp_;
    // Samples per side fed so far, and the signal index of the next one. A test that opens another
    // recording on the same fixture sets it back to 0, so that the file starts at index 0 again.
    size_t fed_ = 0;
};

} // namespace

// Several recordings run through one fixture, one after the other. Each is checked by header
// field, by sample, by sox and by the reported states.
TEST_F(RecorderTest, MonoRecordingHoldsTheChosenSide)
{
    struct Case
    {
        const char* name;
        uint8_t side;
        uint32_t srate;
        double seconds;
        std::function<int16_t(size_t)> expected;
    };
    // The mixed cases take their expected values from recorder_mix itself, so they show which
    // sides reach the file. The arithmetic of the mix is checked separately in
    // MixClipsInsteadOfWrapping.
    const Case cases[] = {
        {"mixed 10 s", RECORDER_SIDE_MIXED, 8000, 10.0,
         [](size_t i) { return recorder_mix(sentAt(i), receivedAt(i)); }},
        {"sent", RECORDER_SIDE_SENT, 8000, 2.0, sentAt},
        {"received", RECORDER_SIDE_RECEIVED, 8000, 2.0, receivedAt},
        {"mixed, any other side value", 7, 8000, 1.0,
         [](size_t i) { return recorder_mix(sentAt(i), receivedAt(i)); }},
        {"16000 Hz (G.722)", RECORDER_SIDE_SENT, 16000, 2.0, sentAt},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("call.wav");
        fp_->release();
        fed_ = 0;
        {
            // Cleared after the release, so a state reported by the previous stream's end is not
            // counted for this case.
            std::lock_guard<std::mutex> g(statesLock);
            states.clear();
        }
        startRecording(path, 1, c.side, c.srate);
        const size_t count = (size_t)(c.seconds * c.srate);
        // A hundredth of the rate is 10 ms, half of the 20 ms frame: 80 samples at 8000 Hz, 160 at
        // 16000 Hz.
        feed(count, sentAt, receivedAt, c.srate / 100);
        // The release ends the recording. The sizes in the header and the stopped state are only
        // checked after it.
        fp_->release();

        const std::string b = ReadFileBytes(path);
        const uint32_t dataBytes = (uint32_t)count * 2;
        // This has to stop the test on failure, since the fixed offsets below and dataSamples need
        // a complete header.
        ASSERT_EQ(44u + dataBytes, b.size());
        EXPECT_EQ("RIFF", b.substr(0, 4));
        // The RIFF size leaves out its own first 8 bytes, so it is the data plus 44 - 8 = 36. Two
        // seconds at 8000 Hz hold 32000 data bytes and give 32036.
        EXPECT_EQ(dataBytes + 36, le32(b, 4));
        EXPECT_EQ("WAVEfmt ", b.substr(8, 8));
        EXPECT_EQ(16u, le32(b, 16));
        EXPECT_EQ(1u, le16(b, 20));
        EXPECT_EQ(1u, le16(b, 22));
        EXPECT_EQ(c.srate, le32(b, 24));
        // Bytes per second: the rate times one channel times two bytes, so 16000 Hz gives 32000.
        EXPECT_EQ(c.srate * 2, le32(b, 28));
        EXPECT_EQ(2u, le16(b, 32));
        EXPECT_EQ(16u, le16(b, 34));
        EXPECT_EQ("data", b.substr(36, 4));
        EXPECT_EQ(dataBytes, le32(b, 40));

        const std::vector<int16_t> got = dataSamples(b);
        size_t wrong = 0;
        // Mismatches are counted and reported once, since a file shifted by one sample would
        // otherwise print thousands of failures.
        for (size_t i = 0; i < got.size(); i++)
            wrong += got[i] != c.expected(i);
        EXPECT_EQ(0u, wrong);

        EXPECT_EQ("1 " + std::to_string(c.srate) + " " + std::to_string(count), soxInfo(path));
        EXPECT_EQ((std::vector<int>{RECORDER_RECORDING, RECORDER_STOPPED}), reported());
    }
}

// With two channels both sides are expected in the file although the start asks for
// RECORDER_SIDE_SENT. Each frame takes 4 bytes, so 80000 frames make 320000 data bytes and 8000 Hz
// makes 32000 bytes per second.
TEST_F(RecorderTest, StereoHasTheSentSideLeftAndTheReceivedSideRight)
{
    TempDir dir;
    const std::string path = dir.file("stereo.wav");
    startRecording(path, 2, RECORDER_SIDE_SENT);
    const size_t count = 10 * 8000;
    feed(count, sentAt, receivedAt);
    fp_->release();

    const std::string b = ReadFileBytes(path);
    ASSERT_EQ(44u + count * 4, b.size());
    EXPECT_EQ(2u, le16(b, 22));
    EXPECT_EQ(8000u, le32(b, 24));
    EXPECT_EQ(32000u, le32(b, 28));
    EXPECT_EQ(4u, le16(b, 32));
    EXPECT_EQ(count * 4, le32(b, 40));
    EXPECT_EQ(count * 4 + 36, le32(b, 4));

    const std::vector<int16_t> got = dataSamples(b);
    size_t wrong = 0;
    // Frame i sits at 2 * i and 2 * i + 1. The size assertion above guarantees that both indexes
    // exist for every i below count.
    for (size_t i = 0; i < count; i++)
        wrong += got[2 * i] != sentAt(i) || got[2 * i + 1] != receivedAt(i);
    EXPECT_EQ(0u, wrong);

    EXPECT_EQ("2 8000 " + std::to_string(count), soxInfo(path));
    // sox reads the left channel as the sent side.
    Process p;
    // Extracts channel 1 as headerless 16-bit little-endian samples, so the output can be copied
    // straight into an int16_t array.
    ASSERT_TRUE(p.Start({"sox", path, "-t", "raw", "-e", "signed", "-b", "16", "-L",
                         dir.file("left.raw"), "remix", "1"}));
    ASSERT_EQ(0, p.Wait(20000)) << p.Output();
    const std::string left = ReadFileBytes(dir.file("left.raw"));
    ASSERT_EQ(count * 2, left.size());
    std::vector<int16_t> l(count);
    memcpy(l.data(), left.data(), left.size());
    for (size_t i : {0ul, 1ul, 12345ul, count - 1})
        EXPECT_EQ(sentAt(i), l[i]) << i;
}

TEST_F(RecorderTest, PausedTimeIsMissingFromTheFile)
{
    TempDir dir;
    const std::string path = dir.file("paused.wav");
    startRecording(path, 1, RECORDER_SIDE_SENT);

    feed(8000, sentAt, receivedAt);
    recorder_pause();
    // Without this wait, the first blocks of the next feed could still be written before the pause
    // takes effect.
    ASSERT_TRUE(eventually([] { return reportedState(RECORDER_PAUSED); }));
    feed(16000, sentAt, receivedAt);                                   // read and dropped
    ASSERT_EQ(0, recorder_start(dir.file("other.wav").c_str(), 2, 0)); // a resume
    feed(8000, sentAt, receivedAt);
    fp_->release();

    const std::string b = ReadFileBytes(path);
    ASSERT_EQ(44u + 16000 * 2, b.size());
    EXPECT_EQ(32000u, le32(b, 40));
    EXPECT_EQ(1u, le16(b, 22)) << "the resume took the new format";
    const std::vector<int16_t> got = dataSamples(b);
    size_t wrong = 0;
    // The signal index went on during the pause. The second half of the file therefore starts at
    // 8000 + 16000 = 24000, right behind sample 7999.
    for (size_t i = 0; i < 8000; i++)
        wrong += got[i] != sentAt(i) || got[8000 + i] != sentAt(24000 + i);
    EXPECT_EQ(0u, wrong);
    EXPECT_EQ("1 8000 16000", soxInfo(path));
    EXPECT_TRUE(ReadFileBytes(dir.file("other.wav")).empty());
    EXPECT_EQ((std::vector<int>{RECORDER_RECORDING, RECORDER_PAUSED, RECORDER_RECORDING,
                                RECORDER_STOPPED}),
              reported());
}

TEST_F(RecorderTest, StartRequestsBelongToTheRunningStream)
{
    TempDir dir;
    // Asked for before the stream's filters exist: dropped.
    ASSERT_EQ(0, recorder_start(dir.file("early.wav").c_str(), 1, 0));
    ASSERT_EQ(0, fp_->setup(FilterPrm(8000, 1, 20), FilterPrm(8000, 1, 20)));
    // A start now is taken; a second one while it records changes nothing.
    ASSERT_EQ(0, recorder_start(dir.file("first.wav").c_str(), 1, RECORDER_SIDE_SENT));
    ASSERT_TRUE(eventually([] { return reportedState(RECORDER_RECORDING); }));
    ASSERT_EQ(0, recorder_start(dir.file("second.wav").c_str(), 2, 0));
    feed(800, sentAt, receivedAt);
    fp_->release();

    // 800 mono samples of 2 bytes. Had the second start's two channels been taken, the data would
    // be twice as long.
    EXPECT_EQ(44u + 1600, ReadFileBytes(dir.file("first.wav")).size());
    EXPECT_FALSE(std::ifstream(dir.file("early.wav")).good());
    EXPECT_FALSE(std::ifstream(dir.file("second.wav")).good());
    EXPECT_EQ((std::vector<int>{RECORDER_RECORDING, RECORDER_STOPPED}), reported());

    // The stream's end also ends the request: the next stream waits for a
    // new one.
    ASSERT_EQ(0, fp_->setup(FilterPrm(8000, 1, 20), FilterPrm(8000, 1, 20)));
    ASSERT_EQ(0, recorder_start(dir.file("third.wav").c_str(), 1, RECORDER_SIDE_SENT));
    // Polls for the file and not for the state, because RECORDER_RECORDING is already in the
    // history from the first stream.
    ASSERT_TRUE(eventually([&] { return std::ifstream(dir.file("third.wav")).good(); }));
}

TEST_F(RecorderTest, StreamWithoutStartReportsNothing)
{
    TempDir dir;
    EnginePrintCapture print;
    ASSERT_EQ(0, fp_->setup(FilterPrm(8000, 1, 20), FilterPrm(8000, 1, 20)));
    std::vector<int16_t> block(160, 100);
    fp_->encode(block);
    fp_->decode(block);
    fp_->release();
    EXPECT_TRUE(reported().empty());
    EXPECT_EQ(1u, print.count("Recorder loaded: enc=8000Hz\n"));
    EXPECT_EQ(1u, print.count("Unloading recorder\n"));
}

TEST_F(RecorderTest, FileThatCannotBeCreatedEndsTheWorker)
{
    TempDir dir;
    EnginePrintCapture print;
    ASSERT_EQ(0, fp_->setup(FilterPrm(8000, 1, 20), FilterPrm(8000, 1, 20)));
    ASSERT_EQ(0, recorder_start(dir.file("no/such/folder.wav").c_str(), 1, 0));
    // The log line is the only sign to wait for here, since no state is reported when the file
    // cannot be created.
    ASSERT_TRUE(eventually([&] { return print.count("recorder: failed to create file\n") == 1; }));
    std::vector<int16_t> block(160, 100);
    // The handlers may still be called after the worker has ended, and the release must still
    // return.
    fp_->encode(block);
    fp_->decode(block);
    fp_->release();
    EXPECT_TRUE(reported().empty());
}

TEST_F(RecorderTest, UpdateRefusesStereoStreamsAndMissingArguments)
{
    const struct aufilt* af = fp_->filter();
    aufilt_prm prm = FilterPrm(8000, 1, 20);
    void* ctx = nullptr;
    struct aufilt_enc_st* enc = nullptr;
    struct aufilt_dec_st* dec = nullptr;

    // Each call leaves out a single argument, so each check is exercised on its own.
    EXPECT_EQ(EINVAL, af->encupdh(nullptr, &ctx, af, &prm));
    EXPECT_EQ(EINVAL, af->encupdh(&enc, nullptr, af, &prm));
    EXPECT_EQ(EINVAL, af->encupdh(&enc, &ctx, nullptr, &prm));
    EXPECT_EQ(EINVAL, af->encupdh(&enc, &ctx, af, nullptr));
    EXPECT_EQ(EINVAL, af->decupdh(&dec, &ctx, af, nullptr));
    EXPECT_EQ(EINVAL, fp_->setup(FilterPrm(8000, 2, 20), FilterPrm(8000, 2, 20)));
    // A refused setup leaves no encoder or decoder state behind, and the refused calls above left
    // ctx untouched.
    EXPECT_EQ(nullptr, fp_->enc());
    EXPECT_EQ(nullptr, fp_->dec());
    EXPECT_EQ(nullptr, ctx);
}

TEST_F(RecorderTest, MixClipsInsteadOfWrapping)
{
    struct Case
    {
        int16_t sent, received, mixed;
    };
    // The sum must be formed in a wider type before it is limited: 30000 + 10000 = 40000 becomes
    // 32767, while -32768 + 32767 = -1 passes unchanged.
    const Case cases[] = {
        {1000, 2000, 3000},
        {30000, 10000, 32767},
        {-30000, -10000, -32768},
        {32767, 32767, 32767},
        {-32768, -32768, -32768},
        {-32768, 32767, -1},
        {-5, 3, -2},
        {0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.mixed, recorder_mix(c.sent, c.received)) << c.sent << " + " << c.received;

    // And in the file.
    TempDir dir;
    const std::string path = dir.file("loud.wav");
    startRecording(path, 1, RECORDER_SIDE_MIXED);
    // The 1600 samples walk through the 8 cases 200 times. fed_ starts at 0, so sample i of the
    // file belongs to case i % 8.
    feed(
        1600, [&cases](size_t i) { return cases[i % 8].sent; },
        [&cases](size_t i) { return cases[i % 8].received; });
    fp_->release();
    const std::vector<int16_t> got = dataSamples(ReadFileBytes(path));
    ASSERT_EQ(1600u, got.size());
    for (size_t i = 0; i < got.size(); i++)
        ASSERT_EQ(cases[i % 8].mixed, got[i]) << i;
}

TEST_F(RecorderTest, UnevenSidesStillWriteWholeSamples)
{
    TempDir dir;
    const std::string path = dir.file("uneven.wav");
    startRecording(path, 1, RECORDER_SIDE_SENT);

    // The sent side 163 samples ahead: the worker takes half the lead,
    // which is 163 bytes, 81.5 samples.
    const int16_t mark = 0x0102;
    // The two bytes of the mark differ, so a shift shows: stored as 02 01 02 01, it reads as
    // 0x0201 when taken one byte off.
    std::vector<int16_t> block(163, mark);
    ASSERT_EQ(0, fp_->encode(block));
    // The block is 326 bytes, so anything below that means the worker has already taken an uneven
    // part of it before the other side starts.
    ASSERT_TRUE(eventually([this] { return recorder_pending(fp_->enc()) < 326; }));
    // Then both sides alike.
    for (int i = 0; i < 25; i++) {
        block.assign(80, mark);
        fp_->encode(block);
        block.assign(80, 0);
        fp_->decode(block);
    }
    // The sent side has had 163 + 25 * 80 = 2163 samples and is still ahead, so some of its lead
    // may stay queued and the limit is not zero.
    ASSERT_TRUE(eventually([this] { return recorder_pending(fp_->enc()) < 400; }));
    fp_->release();

    const std::string b = ReadFileBytes(path);
    ASSERT_GT(b.size(), 44u + 4000u);
    EXPECT_EQ(0u, (b.size() - 44) % 2) << "half a sample in the file";
    size_t wrong = 0;
    for (int16_t s : dataSamples(b))
        wrong += s != mark;
    EXPECT_EQ(0u, wrong) << "samples shifted by a byte";
}

// Both sides flow, the sent side more than a frame ahead: the received
// side gives what it has and silence for the catch-up, and neither side's
// audio is held back for silence (which would turn the lead over and put
// a gap into the side that was ahead on the next pass).
TEST_F(RecorderTest, SideAheadWhileBothFlowKeepsEachSideInOrder)
{
    TempDir dir;
    const std::string path = dir.file("ahead.wav");
    startRecording(path, 2, RECORDER_SIDE_SENT);

    const size_t sentCount = 800, receivedCount = 400;
    std::vector<int16_t> block(sentCount);
    for (size_t i = 0; i < sentCount; i++)
        block[i] = sentAt(i);
    ASSERT_EQ(0, fp_->encode(block));
    block.resize(receivedCount);
    for (size_t i = 0; i < receivedCount; i++)
        block[i] = receivedAt(i);
    ASSERT_EQ(0, fp_->decode(block));
    // Taken until the sides are within a frame of each other.
    ASSERT_TRUE(eventually([this] { return recorder_pending(fp_->enc()) < 320; }));
    fp_->release();

    const std::vector<int16_t> got = dataSamples(ReadFileBytes(path));
    const size_t frames = got.size() / 2;
    ASSERT_GE(frames, receivedCount);
    size_t wrongSent = 0;
    for (size_t i = 0; i < frames; i++)
        wrongSent += got[2 * i] != sentAt(i);
    EXPECT_EQ(0u, wrongSent) << "silence in the side that was ahead";
    // The received side: silence where it had nothing yet, all of its
    // audio in one run, silence after.
    size_t first = 0;
    // Finds the start of the received audio. This works because receivedAt(0) is 5000 and cannot
    // be taken for silence.
    while (first < frames && got[2 * first + 1] == 0)
        first++;
    ASSERT_LE(first + receivedCount, frames);
    size_t wrongReceived = 0;
    for (size_t i = 0; i < frames; i++) {
        // Outside the run of receivedCount samples only silence is accepted, so audio that was
        // split, repeated or lost counts as wrong.
        const bool inRun = i >= first && i < first + receivedCount;
        wrongReceived += got[2 * i + 1] != (inRun ? receivedAt(i - first) : 0);
    }
    EXPECT_EQ(0u, wrongReceived);
}

// A plain TEST without the fixture, so no FilterPair exists at first. The start is refused before
// the pair is made and after it is gone; in between it returns 0 even though no stream is running.
TEST(RecorderModule, StartWithoutTheModuleFails)
{
    EXPECT_EQ(-1, recorder_start("/tmp/never.wav", 1, 0));
    {
        FilterPair fp(exports_recorder, "recorder");
        EXPECT_EQ(0, recorder_start("/tmp/never.wav", 1, 0));
    }
    EXPECT_EQ(-1, recorder_start("/tmp/never.wav", 1, 0));
}
