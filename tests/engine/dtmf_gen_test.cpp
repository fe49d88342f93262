/*
 * Tests the DTMF generator by queueing keys with dtmf_gen_put and pulling 16-bit samples one at a
 * time with dtmf_gen_next_sample until it reports an empty queue. The sound is judged in two ways:
 * librem's decoder must read the same keys back, and an independent synthesis must match sample
 * for sample. Other tests fix the length of tone and pause, the capacity of the queue and the
 * results for bad arguments. The last one runs writer and reader on separate threads.
 */
#include "engine/modules/dtmf_gen.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <re.h>
#include <rem.h>
}

namespace {

// Plays the whole queue.
std::vector<int16_t> drain(struct dtmf_gen* gen)
{
    // Any non-zero result ends the loop, so an error looks the same as an empty queue here;
    // callers therefore check the size or content of what they get.
    std::vector<int16_t> out;
    int16_t s;
    while (dtmf_gen_next_sample(gen, &s) == 0)
        out.push_back(s);
    return out;
}

// librem's decoder as the judge of what the tones say.
std::string decode(const std::vector<int16_t>& samples, unsigned srate)
{
    std::string keys;
    struct dtmf_dec* dec = nullptr;
    // Without captures the lambda converts to the plain function pointer the C decoder takes, and
    // the string travels through arg instead.
    auto on_key = [](char digit, void* arg) { static_cast<std::string*>(arg)->push_back(digit); };
    EXPECT_EQ(0, dtmf_dec_alloc(&dec, srate, 1, on_key, &keys));
    // Some trailing silence lets the decoder close the last key.
    std::vector<int16_t> all = samples;
    // A tenth of a second of zeros, 800 samples at 8000 Hz.
    all.resize(all.size() + srate / 10, 0);
    // Feeds blocks of 160 samples with a shorter last one where needed: one key at 8000 Hz is 640
    // + 800 = 1440 samples, or nine full blocks.
    for (size_t i = 0; i < all.size(); i += 160)
        dtmf_dec_probe(dec, all.data() + i, std::min<size_t>(160, all.size() - i));
    // librem objects are reference counted, so the decoder is released with mem_deref rather than
    // free or delete.
    mem_deref(dec);
    return keys;
}

std::unique_ptr<struct dtmf_gen> make_gen()
{
    // make_unique value-initialises the struct, and the tests use it as an empty queue without a
    // separate init call.
    return std::make_unique<struct dtmf_gen>();
}

} // namespace

TEST(DtmfGen, EveryKeyIsDecodedBack)
{
    const std::string keys = "0123456789*#ABCD";
    for (unsigned srate : {8000u, 16000u, 48000u}) {
        for (char key : keys) {
            SCOPED_TRACE(::testing::Message() << srate << " Hz key " << key);
            auto gen = make_gen();
            // A duration of 0 selects the default of 40 ms, for the tone and for the pause alike.
            ASSERT_EQ(0, dtmf_gen_put(gen.get(), key, srate, 0, 0));
            EXPECT_EQ(std::string(1, key), decode(drain(gen.get()), srate));
        }
    }
}

TEST(DtmfGen, QueuedKeysPlayBackToBackInOrder)
{
    auto gen = make_gen();
    const std::string keys = "1590#*D";
    for (char key : keys)
        ASSERT_EQ(0, dtmf_gen_put(gen.get(), key, 8000, 0, 0));
    const auto samples = drain(gen.get());
    // Each key takes 320 samples of tone and 320 of pause, so seven keys give 4480 with nothing
    // added between them.
    EXPECT_EQ(keys.size() * 640, samples.size());
    EXPECT_EQ(keys, decode(samples, 8000));
}

// Key 5 at 8000 Hz: 320 samples of tone starting at 0, 320 zero samples.
TEST(DtmfGen, ToneThenPauseOfDefaultLength)
{
    auto gen = make_gen();
    ASSERT_EQ(0, dtmf_gen_put(gen.get(), '5', 8000, 0, 0));
    EXPECT_FALSE(dtmf_gen_is_empty(gen.get()));
    const auto s = drain(gen.get());
    ASSERT_EQ(640u, s.size());
    // Both oscillators start at phase 0, where their sines are 0.
    EXPECT_EQ(0, s[0]);
    int peak = 0;
    for (size_t i = 0; i < 320; ++i)
        peak = std::max(peak, std::abs(int(s[i])));
    EXPECT_LE(peak, 16384);
    EXPECT_GT(peak, 15000); // two tones of 8192 meet near their sum
    for (size_t i = 320; i < 640; ++i)
        ASSERT_EQ(0, s[i]) << i;
    EXPECT_TRUE(dtmf_gen_is_empty(gen.get()));

    // Each tone starts again at phase 0.
    ASSERT_EQ(0, dtmf_gen_put(gen.get(), '5', 8000, 0, 0));
    EXPECT_EQ(s, drain(gen.get()));
}

// Bytes missing from the table (the table is upper case only) are queued
// and play silence of the tone's length.
TEST(DtmfGen, KeysMissingFromTheTablePlaySilence)
{
    for (char key : {'d', 'a', 'x', '\x01', ' '}) {
        SCOPED_TRACE(int(key));
        auto gen = make_gen();
        ASSERT_EQ(0, dtmf_gen_put(gen.get(), key, 8000, 0, 0));
        EXPECT_EQ(std::vector<int16_t>(640, 0), drain(gen.get()));
    }
}

TEST(DtmfGen, Durations)
{
    struct Case
    {
        unsigned srate;
        uint16_t tone_ms, pause_ms;
        size_t samples; // tone and pause
    };
    // Durations above 8191 ms are cut to 8191, which at 8000 Hz is 65528 samples and still fits 16
    // bits. At 16000 Hz the same time is 131056 samples, and 131056 - 65536 leaves 65520.
    // Fractions of a sample are dropped: 1 ms at 44100 Hz is 44.
    const Case cases[] = {
        {8000, 0, 0, 320 + 320},
        {8000, 100, 50, 800 + 400},
        {8000, 10000, 0, 65528 + 320}, // cut to 8191 ms
        {8000, 8191, 8192, 65528 + 65528},
        {16000, 8191, 0, 65520 + 640}, // 131056 samples keep their low 16 bits
        {44100, 1, 1, 44 + 44},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.srate << " Hz " << c.tone_ms << "/" << c.pause_ms);
        auto gen = make_gen();
        ASSERT_EQ(0, dtmf_gen_put(gen.get(), '1', c.srate, c.tone_ms, c.pause_ms));
        EXPECT_EQ(c.samples, drain(gen.get()).size());
    }
}

// The tone samples follow the two-oscillator synthesis exactly: the step of
// each frequency is worked out in double precision and only then rounded to
// a float, its sine and cosine stored as floats, the oscillators rotated in
// float and the sum of their imaginary parts times 8192 truncated.
TEST(DtmfGen, SamplesFollowTheOscillatorsExactly)
{
    struct Pair
    {
        char key;
        unsigned low, high;
    };
    const Pair pairs[] = {{'1', 697, 1209}, {'5', 770, 1336}, {'9', 852, 1477}, {'#', 941, 1477},
                          {'D', 941, 1633}, {'C', 852, 1633}, {'0', 941, 1336}};
    for (unsigned srate : {8000u, 11025u, 22050u, 24000u, 44100u, 48000u}) {
        for (const Pair& p : pairs) {
            SCOPED_TRACE(::testing::Message() << srate << " Hz key " << p.key);
            const float step1 = static_cast<float>(p.low * 6.2831855 / srate);
            const float step2 = static_cast<float>(p.high * 6.2831855 / srate);
            const float c1 = static_cast<float>(std::cos(static_cast<double>(step1)));
            const float s1 = static_cast<float>(std::sin(static_cast<double>(step1)));
            const float c2 = static_cast<float>(std::cos(static_cast<double>(step2)));
            const float s2 = static_cast<float>(std::sin(static_cast<double>(step2)));
            float re1 = 1.0f, im1 = 0.0f, re2 = 1.0f, im2 = 0.0f;
            // Integer division, as for the lengths above: 40 ms at 11025 Hz is exactly 441
            // samples.
            const size_t tone = 40u * srate / 1000u;
            std::vector<int16_t> expected;
            for (size_t i = 0; i < tone; ++i) {
                // The sample is taken before the rotation, so the first one is 0. The cast
                // truncates toward zero; rounding here would make some samples differ by one.
                expected.push_back(static_cast<int16_t>((im1 + im2) * 8192.0f));
                // All four new values are worked out from the old pair before any is stored;
                // assigning re1 early would corrupt im1.
                const float r1 = re1 * c1 - im1 * s1;
                const float i1 = re1 * s1 + im1 * c1;
                const float r2 = re2 * c2 - im2 * s2;
                const float i2 = re2 * s2 + im2 * c2;
                re1 = r1;
                im1 = i1;
                re2 = r2;
                im2 = i2;
            }
            // The default pause is as long as the tone, so the zeros double the length.
            expected.resize(2 * tone, 0);

            auto gen = make_gen();
            ASSERT_EQ(0, dtmf_gen_put(gen.get(), p.key, srate, 0, 0));
            // Compared bit-exactly rather than within a tolerance, since a tiny difference in a
            // coefficient grows with each rotation. The first key put into a fresh generator sits
            // in entry 0.
            EXPECT_EQ(c1, gen->entries[0].cos1);
            EXPECT_EQ(s1, gen->entries[0].sin1);
            EXPECT_EQ(c2, gen->entries[0].cos2);
            EXPECT_EQ(s2, gen->entries[0].sin2);
            EXPECT_EQ(expected, drain(gen.get()));
        }
    }
}

TEST(DtmfGen, QueueHoldsSixtyThreeKeys)
{
    auto gen = make_gen();
    for (int i = 0; i < 63; ++i)
        ASSERT_EQ(0, dtmf_gen_put(gen.get(), '7', 8000, 0, 0)) << i;
    // The 64th key is refused with ENOMEM and leaves the queued ones as they were, as the decoded
    // result below confirms.
    EXPECT_EQ(ENOMEM, dtmf_gen_put(gen.get(), '8', 8000, 0, 0));

    int16_t s;
    // 640 samples are one key's tone and pause. Reading the last of them frees the slot at once,
    // so exactly one more put succeeds before the queue is full again.
    for (int i = 0; i < 640; ++i)
        ASSERT_EQ(0, dtmf_gen_next_sample(gen.get(), &s));
    ASSERT_EQ(0, dtmf_gen_put(gen.get(), '8', 8000, 0, 0));
    EXPECT_EQ(ENOMEM, dtmf_gen_put(gen.get(), '9', 8000, 0, 0));

    const auto rest = drain(gen.get());
    EXPECT_EQ(63u * 640, rest.size());
    // One '7' was played and the refused '8' and '9' left no trace, so 62 of the first keys and
    // the later '8' remain.
    EXPECT_EQ(std::string(62, '7') + "8", decode(rest, 8000));
}

TEST(DtmfGen, EmptyAndBadArguments)
{
    auto gen = make_gen();
    EXPECT_TRUE(dtmf_gen_is_empty(gen.get()));
    int16_t s = 1234;
    EXPECT_EQ(EINVAL, dtmf_gen_next_sample(gen.get(), &s));
    // A failed read leaves the caller's sample untouched.
    EXPECT_EQ(1234, s);
    EXPECT_EQ(EINVAL, dtmf_gen_put(gen.get(), '1', 0, 0, 0));
    EXPECT_TRUE(dtmf_gen_is_empty(gen.get()));
    EXPECT_EQ(EINVAL, dtmf_gen_put(nullptr, '1', 8000, 0, 0));
}

// The engine thread queues while the source thread plays: every key comes
// out once, in order.
TEST(DtmfGen, WriterAndReaderOnTwoThreads)
{
    auto gen = make_gen();
    // 64 keys, one more than the queue holds, so the writer can run into a full queue and has to
    // retry.
    const std::string keys = "0123456789*#ABCD0123456789*#ABCD0123456789*#ABCD0123456789*#ABCD";
    std::vector<int16_t> played;
    std::atomic<bool> done{false};

    std::thread reader([&] {
        int16_t s;
        for (;;) {
            // Only the reader touches the vector until it is joined. It looks at done only after
            // finding nothing to play.
            if (dtmf_gen_next_sample(gen.get(), &s) == 0)
                played.push_back(s);
            else if (done.load())
                break;
            else
                std::this_thread::yield();
        }
    });
    for (char key : keys) {
        // Only ENOMEM is retried. Any other error would lose the key and show up in the size and
        // decode checks.
        while (dtmf_gen_put(gen.get(), key, 8000, 0, 0) == ENOMEM)
            std::this_thread::yield();
    }
    // Setting done right after the last put could end the reader early: it may have found the
    // queue empty just before that put and then see done. Waiting until the queue is empty closes
    // that gap.
    while (!dtmf_gen_is_empty(gen.get()))
        std::this_thread::yield();
    done.store(true);
    // The last sample may have left the queue without being in the vector yet; the join makes it
    // complete before it is read.
    reader.join();

    EXPECT_EQ(keys.size() * 640, played.size());
    EXPECT_EQ(keys, decode(played, 8000));
}
