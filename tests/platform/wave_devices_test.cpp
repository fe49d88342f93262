/*
 * Checks the wave device calls at two levels: against a fake backend, where a test grants bytes
 * and so decides how far a stream gets, and against ALSA under the tests' own configuration. Data
 * notifications come from a driver thread as well as from inside wave_reset, so on_msg records
 * them under a lock while the test thread polls the count. Buffers are prepared, then queued;
 * capture also needs wave_start, while playback runs once buffers are queued.
 */
#include "platform/WaveDevices.h"
#include "tests/support/AlsaTestConfig.h"
#include "tests/support/FakeWaveBackend.h"
#include "tests/support/PollUntil.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <cerrno>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Before this program's first ALSA call.
const AlsaTestConfig& alsa = AlsaTestConfig::Install();

// What on_msg has seen, shared by the test and driver threads. caller is the thread that builds
// the object, which has to be the one that later calls wave_reset. data_on_caller is never set
// back, so it must be checked for false before the reset.
struct Events
{
    std::mutex lock;
    std::vector<std::string> msgs;
    std::vector<wave_hdr*> done;
    std::vector<std::string> data; // capture: the bytes of each done buffer
    std::thread::id caller = std::this_thread::get_id();
    bool data_on_caller = false;

    // on_msg adds to done and data under one hold of the lock, so a count of n means the bytes of
    // those n buffers are there too.
    size_t count()
    {
        std::lock_guard<std::mutex> g(lock);
        return done.size();
    }
};

void on_msg(wave_dev*, wave_msg msg, wave_hdr* hdr, void* arg)
{
    auto* e = static_cast<Events*>(arg);
    std::lock_guard<std::mutex> g(e->lock);
    switch (msg) {
    case WAVE_OPEN:
        e->msgs.push_back("open");
        break;
    case WAVE_CLOSE:
        e->msgs.push_back("close");
        break;
    case WAVE_DATA:
        e->msgs.push_back("data");
        e->done.push_back(hdr);
        // Copied at once and cut to the recorded length: a buffer reset after 160 of its 320 bytes
        // gives 160, an unfilled one the empty string.
        e->data.emplace_back(reinterpret_cast<char*>(hdr->data), hdr->recorded);
        if (std::this_thread::get_id() == e->caller)
            e->data_on_caller = true;
        break;
    }
}

bool wait_for(const std::function<bool()>& done, unsigned ms = 3000)
{
    return PollUntil(done, static_cast<int>(ms));
}

// Four zeroed buffers with headers that point into bytes, so the object must stay in place, its
// vectors unresized, for as long as a device may hold a header. A copy's headers would still point
// into the source.
struct Buffers
{
    explicit Buffers(size_t sz) : bytes(4, std::vector<uint8_t>(sz, 0))
    {
        for (int i = 0; i < 4; i++)
            hdrs[i] = wave_hdr{bytes[i].data(), sz, 0, 0, nullptr};
    }
    std::vector<std::vector<uint8_t>> bytes;
    wave_hdr hdrs[4];
};

// What the fake delivers from stream position from on. The position runs on across buffers, so the
// second 320-byte buffer should hold pattern(320, 320).
std::string pattern(size_t from, size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; i++)
        s.push_back(char(FakeWaveBackend::CaptureByte(from + i)));
    return s;
}

} // namespace

// Capture buffers come back in queuing order, full and marked done, from
// the driver thread, and only after start; reset hands back the rest on
// the caller's thread.
TEST(WaveDevices, CaptureCyclesBuffersInOrder)
{
    FakeWaveBackend fake({"Mic"}, {});
    Events e;
    wave_format fmt = {1, 8000};
    wave_dev* dev = nullptr;
    ASSERT_EQ(0, wave_open(&dev, WAVE_IN, 0, &fmt, on_msg, &e));
    Buffers b(320);
    for (auto& h : b.hdrs) {
        ASSERT_EQ(0, wave_prepare(dev, &h));
        ASSERT_EQ(0, wave_queue(dev, &h));
        EXPECT_EQ(EBUSY, wave_unprepare(dev, &h));
    }
    // Enough for exactly two of the four buffers: 640 = 2 * 320. The third then waits empty, ready
    // for the half fill below.
    fake.Grant(WAVE_IN, 640);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(0u, e.count()) << "filled before start";

    ASSERT_EQ(0, wave_start(dev));
    ASSERT_TRUE(wait_for([&] { return e.count() == 2; }));
    {
        std::lock_guard<std::mutex> g(e.lock);
        EXPECT_EQ(&b.hdrs[0], e.done[0]);
        EXPECT_EQ(&b.hdrs[1], e.done[1]);
        EXPECT_EQ(pattern(0, 320), e.data[0]);
        EXPECT_EQ(pattern(320, 320), e.data[1]);
        EXPECT_FALSE(e.data_on_caller);
    }
    EXPECT_TRUE(b.hdrs[0].flags & WAVE_HDR_DONE);
    EXPECT_FALSE(b.hdrs[0].flags & WAVE_HDR_INQUEUE);
    // Done and out of the queue, the buffer can be unprepared, and from then on queueing it is
    // refused.
    EXPECT_EQ(0, wave_unprepare(dev, &b.hdrs[0]));
    EXPECT_EQ(EINVAL, wave_queue(dev, &b.hdrs[0])) << "queued unprepared";

    // Half a buffer more, then reset: the partial one and the empty one
    // come back at once.
    fake.Grant(WAVE_IN, 160);
    // 800 is the total moved, 640 + 160. Without this wait the reset could overtake the driver
    // thread and hand back the third buffer with less than its half.
    ASSERT_TRUE(fake.WaitMoved(WAVE_IN, 800, 3000));
    ASSERT_EQ(0, wave_reset(dev));
    ASSERT_EQ(4u, e.count());
    {
        std::lock_guard<std::mutex> g(e.lock);
        EXPECT_EQ(&b.hdrs[2], e.done[2]);
        EXPECT_EQ(pattern(640, 160), e.data[2]);
        EXPECT_EQ(&b.hdrs[3], e.done[3]);
        EXPECT_EQ("", e.data[3]);
        EXPECT_TRUE(e.data_on_caller);
    }
    EXPECT_EQ(0, wave_close(dev));
    EXPECT_EQ((std::vector<std::string>{"open", "data", "data", "data", "data", "close"}), e.msgs);
    EXPECT_EQ(0, fake.OpenHandles());
}

// A buffer may be queued again from inside its own notification.
TEST(WaveDevices, PlaybackRequeuedFromNotification)
{
    FakeWaveBackend fake({}, {"Speaker"});
    struct Loop
    {
        wave_dev* dev = nullptr;
        int passes = 0;
        std::mutex lock;
    } loop;
    auto cb = [](wave_dev* dev, wave_msg msg, wave_hdr* hdr, void* arg) {
        auto* l = static_cast<Loop*>(arg);
        if (msg != WAVE_DATA)
            return;
        std::lock_guard<std::mutex> g(l->lock);
        // Notifications 1 to 11 refill and requeue, the 12th stops, so 4 + 11 = 15 buffers are
        // played. wave_queue is called with the lock held, so it must not notify on this thread
        // before it returns: the mutex isn't recursive.
        if (++l->passes < 12) {
            memset(hdr->data, 'a' + l->passes % 26, hdr->length);
            wave_queue(dev, hdr);
        }
    };
    wave_format fmt = {2, 48000};
    ASSERT_EQ(0, wave_open(&loop.dev, WAVE_OUT, WAVE_MAPPER, &fmt, cb, &loop));
    Buffers b(400);
    for (int i = 0; i < 4; i++) {
        memset(b.bytes[i].data(), '0' + i, 400);
        ASSERT_EQ(0, wave_prepare(loop.dev, &b.hdrs[i]));
        ASSERT_EQ(0, wave_queue(loop.dev, &b.hdrs[i]));
    }
    // Space for 20 buffers, more than the 15 to be played, so the stream ends because the callback
    // stops queueing and not for want of space.
    fake.Grant(WAVE_OUT, 400 * 20);
    ASSERT_TRUE(fake.WaitMoved(WAVE_OUT, 400 * 15, 3000));
    EXPECT_EQ(0, wave_close(loop.dev));

    const std::string played = fake.Played();
    ASSERT_EQ(400u * 15, played.size());
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(std::string(400, char('0' + i)), played.substr(i * 400, 400));
    // Refill k follows the four first buffers at place 3 + k: k = 1 is the 'b' buffer at byte
    // 1600, k = 11 the 'l' buffer at byte 5600.
    for (int k = 1; k < 12; k++)
        EXPECT_EQ(std::string(400, char('a' + k % 26)), played.substr((3 + k) * 400, 400)) << k;
    EXPECT_EQ(std::vector<int>{WAVE_MAPPER}, fake.Opened(WAVE_OUT));
}

// Each refused open has its own cause: an index past the one device, no channels, no callback, a
// backend that won't open. None may set dev or send a message.
TEST(WaveDevices, OpenRefusals)
{
    FakeWaveBackend fake({"Mic"}, {});
    Events e;
    wave_format fmt = {1, 8000};
    wave_format no_channels = {0, 8000};
    wave_dev* dev = nullptr;
    EXPECT_EQ(ENODEV, wave_open(&dev, WAVE_IN, 3, &fmt, on_msg, &e));
    EXPECT_EQ(EINVAL, wave_open(&dev, WAVE_IN, 0, &no_channels, on_msg, &e));
    EXPECT_EQ(EINVAL, wave_open(&dev, WAVE_IN, 0, &fmt, nullptr, &e));
    fake.FailOpen(true);
    EXPECT_EQ(ENODEV, wave_open(&dev, WAVE_IN, 0, &fmt, on_msg, &e));
    EXPECT_EQ(nullptr, dev);
    EXPECT_TRUE(e.msgs.empty());
}

// On ALSA, with the tests' own configuration: the devices are those of
// the device hints, in both directions.
TEST(WaveDevicesAlsa, NamesFromDeviceHints)
{
    for (wave_dir dir : {WAVE_IN, WAVE_OUT}) {
        std::vector<std::string> names;
        for (unsigned i = 0; i < wave_count(dir); i++) {
            std::string n;
            ASSERT_EQ(0, wave_name(dir, i, &n));
            names.push_back(n);
        }
        for (const char* want : {"default", "vorn_null", "vorn_file"})
            EXPECT_NE(names.end(), std::find(names.begin(), names.end(), want)) << want;
        std::string n;
        EXPECT_EQ(ENOENT, wave_name(dir, wave_count(dir), &n));
    }
}

int alsa_index(wave_dir dir, const std::string& name)
{
    for (unsigned i = 0; i < wave_count(dir); i++) {
        std::string n;
        if (!wave_name(dir, i, &n) && n == name)
            return int(i);
    }
    return -1;
}

// The file device's capture bytes arrive byte for byte, buffer after
// buffer; what is played lands in its file byte for byte.
TEST(WaveDevicesAlsa, FileDeviceCarriesBytesExactly)
{
    std::string input(9600, '\0');
    // Values run from 1 to 241, never 0, so bytes not written into the zeroed buffers would show.
    // The pattern repeats every 241 bytes, not every 320, so swapped buffers would show too.
    for (size_t i = 0; i < input.size(); i++)
        input[i] = char(1 + (i * 7) % 241);
    ASSERT_TRUE(WriteFileBytes(alsa.capture_in(), input));
    const int id_in = alsa_index(WAVE_IN, "vorn_file");
    ASSERT_GE(id_in, 0);

    Events e;
    wave_format fmt = {1, 8000};
    wave_dev* dev = nullptr;
    ASSERT_EQ(0, wave_open(&dev, WAVE_IN, id_in, &fmt, on_msg, &e));
    Buffers b(320);
    for (auto& h : b.hdrs) {
        ASSERT_EQ(0, wave_prepare(dev, &h));
        ASSERT_EQ(0, wave_queue(dev, &h));
    }
    ASSERT_EQ(0, wave_start(dev));
    ASSERT_TRUE(wait_for([&] { return e.count() >= 4; }));
    // None of the four buffers is queued again, so exactly four come back although the file holds
    // 30 buffers' worth.
    EXPECT_EQ(0, wave_close(dev));
    {
        std::lock_guard<std::mutex> g(e.lock);
        ASSERT_EQ(4u, e.data.size());
        for (size_t i = 0; i < 4; i++)
            EXPECT_EQ(input.substr(i * 320, 320), e.data[i]) << "buffer " << i;
    }

    const int id_out = alsa_index(WAVE_OUT, "vorn_file");
    Events p;
    ASSERT_EQ(0, wave_open(&dev, WAVE_OUT, id_out, &fmt, on_msg, &p));
    Buffers o(320);
    std::string sent;
    for (int i = 0; i < 4; i++) {
        for (size_t k = 0; k < 320; k++)
            o.bytes[i][k] = uint8_t(3 + (i * 320 + k) % 199);
        sent.append(reinterpret_cast<char*>(o.bytes[i].data()), 320);
        ASSERT_EQ(0, wave_prepare(dev, &o.hdrs[i]));
        ASSERT_EQ(0, wave_queue(dev, &o.hdrs[i]));
    }
    ASSERT_TRUE(wait_for([&] { return p.count() >= 4; }));
    EXPECT_EQ(0, wave_close(dev));
    EXPECT_EQ(sent, ReadFileBytes(alsa.playback_out()));
}

TEST(WaveDevicesAlsa, DefaultOpensAndMissingIndexDoesNot)
{
    Events e;
    wave_format fmt = {1, 8000};
    wave_dev* dev = nullptr;
    EXPECT_EQ(ENODEV, wave_open(&dev, WAVE_IN, int(wave_count(WAVE_IN)), &fmt, on_msg, &e));
    ASSERT_EQ(0, wave_open(&dev, WAVE_OUT, WAVE_MAPPER, &fmt, on_msg, &e));
    EXPECT_EQ(0, wave_close(dev));
    EXPECT_EQ((std::vector<std::string>{"open", "close"}), e.msgs);
}
