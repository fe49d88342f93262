#include "engine/ua/aucodec.h"
#include "engine/ua/audev.h"
#include "engine/ua/conf.h"
#include "engine/ua/module.h"
#include "engine/ua/paging.h"
#include "tests/support/AudioHarness.h"
#include "tests/support/EnginePrint.h"
#include "tests/support/ReLoop.h"
#include "tests/support/TempDir.h"
#include "tests/support/UdpPeer.h"
#include "tests/support/WavFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <re.h>
#include <rem_g711.h>
}

namespace {

// A file-like source: plays the samples it was given, one frame per read on
// a thread of its own, then reports the end of the file (error 0) the way a
// WAV source does. With fail_at_open it reports an error from inside its
// allocation, i.e. from inside the audio stream's start.
struct wav_src
{
    std::thread thread;
    std::atomic<bool> run{true};
};

std::vector<int16_t> wav; // what the "file" holds
bool fail_at_open = false;
std::string opened_device;
struct audev_prm opened_prm;

void src_destructor(void* arg)
{
    auto* st = static_cast<wav_src*>(arg);
    st->run = false;
    if (st->thread.joinable())
        st->thread.join();
    st->~wav_src();
}

int src_alloc(struct ausrc_st** stp, const struct ausrc*, void*, struct audev_prm* prm,
              const char* device, ausrc_read_h* rh, ausrc_error_h* errh, void* arg)
{
    if (!prm->frame_size)
        return EINVAL;
    opened_device = device ? device : "";
    opened_prm = *prm;
    if (fail_at_open)
        errh(EIO, "device gone", arg);

    void* mem = mem_zalloc(sizeof(wav_src), src_destructor);
    if (!mem)
        return ENOMEM;
    auto* st = new (mem) wav_src;
    const size_t frame = prm->frame_size;
    st->thread = std::thread([st, rh, errh, arg, frame] {
        for (size_t pos = 0; st->run && pos + frame <= wav.size(); pos += frame) {
            rh(reinterpret_cast<const uint8_t*>(&wav[pos]), frame * 2, arg);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (st->run)
            errh(0, "end of file", arg);
    });
    // The audio stream only holds the state; its layout is this module's own.
    *stp = reinterpret_cast<struct ausrc_st*>(st);
    return 0;
}

// A codec that needs a dynamic payload type, standing in for Opus.
struct aucodec dyn_opus = {{},      nullptr, "opus",  48000,   2,       nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

struct paging_tx* engine_tx = nullptr; // what the engine would hold
int ends = 0;

// As the engine's end handler: count, then release the transmission.
void release_on_end(int status)
{
    EXPECT_EQ(0, status);
    ends++;
    engine_tx = static_cast<struct paging_tx*>(mem_deref(engine_tx));
}

void count_end(int)
{
    ends++;
}

class Paging : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { AudioHarness::InitLibrary(); }

    void SetUp() override
    {
        module_init();
        module_load(nullptr, "g711");
        module_load(nullptr, "g722");
        ausrc_register(&src, "wavfake", src_alloc);
        if (!aucodec_find("opus", 48000, 2)) {
            aucodec_register(&dyn_opus);
            opus_registered = true;
        }
        conf_defaults(&cfg);
        str_ncpy(cfg.audio.src_mod, "nosuchsource", sizeof(cfg.audio.src_mod));
        cfg.audio.srate = {8000, 48000};
        cfg.audio.channels = {1, 2};
        ASSERT_TRUE(peer.Ok());
        sa_set_str(&target, "127.0.0.1", peer.Port());
        wav.clear();
        fail_at_open = false;
        ends = 0;
        engine_tx = nullptr;
        paging_tx_set_handler(release_on_end);
    }

    void TearDown() override
    {
        paging_tx_set_handler(nullptr);
        engine_tx = static_cast<struct paging_tx*>(mem_deref(engine_tx));
        if (opus_registered)
            aucodec_unregister(&dyn_opus);
        src = static_cast<struct ausrc*>(mem_deref(src));
        module_close();
    }

    int Alloc(const char* codec, const char* mod = "wavfake", const char* dev = "file.wav")
    {
        return paging_tx_alloc(&engine_tx, &cfg, &target, mod, dev, codec, 20);
    }

    std::vector<RtpSeen> Drain()
    {
        std::vector<RtpSeen> out;
        while (auto d = peer.Receive()) {
            RtpSeen r;
            if (ParseRtp(*d, &r))
                out.push_back(r);
        }
        return out;
    }

    struct config cfg
    {
    };
    struct ausrc* src = nullptr;
    bool opus_registered = false;
    struct sa target;
    UdpPeer peer;
    EnginePrintCapture log;
};

int16_t tone(size_t i)
{
    return (int16_t)((i % 40) * 500 - 10000);
}

// One second of audio from a file source: 50 PCMU packets of 160 bytes with
// payload type 0 and timestamps 160 apart, then the end of the
// file ends the transmission quietly and the end handler runs once.
TEST_F(Paging, OneSecondFileIsSentAsFiftyPacketsThenEnds)
{
    for (size_t i = 0; i < 8000; i++)
        wav.push_back(tone(i));

    ASSERT_EQ(0, Alloc("PCMU/8000/1"));
    EXPECT_EQ(1u, log.count("PAGING_TX allocated, src_mod wavfake, src_dev file.wav\n"));
    ASSERT_EQ(0, paging_tx_start(engine_tx));
    EXPECT_EQ("file.wav", opened_device);
    EXPECT_EQ(8000u, opened_prm.srate);
    EXPECT_EQ(1u, opened_prm.ch);

    std::vector<RtpSeen> rx;
    ASSERT_TRUE(ReLoopRunUntil(
        [&] {
            for (const RtpSeen& r : Drain())
                rx.push_back(r);
            return ends > 0;
        },
        10000));
    for (const RtpSeen& r : Drain())
        rx.push_back(r);

    EXPECT_EQ(1, ends);
    EXPECT_EQ(nullptr, engine_tx) << "the end handler released it";
    ASSERT_EQ(50u, rx.size());
    for (size_t k = 0; k < rx.size(); k++) {
        SCOPED_TRACE(k);
        EXPECT_EQ(0, rx[k].pt);
        ASSERT_EQ(160u, rx[k].payload.size());
        EXPECT_EQ(g711_pcm2ulaw(wav[k * 160 + 7]), rx[k].payload[7]);
        if (k) {
            EXPECT_EQ((uint32_t)(rx[k - 1].ts + 160), rx[k].ts);
            EXPECT_EQ((uint16_t)(rx[k - 1].seq + 1), rx[k].seq);
        }
    }
    EXPECT_EQ(0u, log.count("Audio error"));
    EXPECT_EQ(1u, log.count("Terminating paging TX...\n"));
    EXPECT_EQ(1u, log.count("Paging TX terminated\n"));
}

// The same with the real file source playing a WAV file from disk.
TEST_F(Paging, WavFileThroughTheFileSource)
{
    ASSERT_EQ(0, module_load(nullptr, "aufile"));
    std::vector<int16_t> samples;
    for (size_t i = 0; i < 8000; i++)
        samples.push_back(tone(i));
    TempDir dir;
    const std::string path = dir.file("one-second.wav");
    ASSERT_TRUE(WriteFileBytes(path, WavImageS16(1, 8000, samples)));

    ASSERT_EQ(0, Alloc("PCMU/8000/1", "aufile", path.c_str()));
    ASSERT_EQ(0, paging_tx_start(engine_tx));
    std::vector<RtpSeen> rx;
    ASSERT_TRUE(ReLoopRunUntil(
        [&] {
            for (const RtpSeen& r : Drain())
                rx.push_back(r);
            return ends > 0;
        },
        10000));
    for (const RtpSeen& r : Drain())
        rx.push_back(r);

    EXPECT_EQ(1, ends);
    EXPECT_EQ(nullptr, engine_tx);
    // The file source plays silence from its end until the engine thread
    // has heard of the end, so a silent packet may follow the file's 50.
    ASSERT_GE(rx.size(), 50u);
    for (size_t k = 0; k < rx.size(); k++) {
        SCOPED_TRACE(k);
        EXPECT_EQ(0, rx[k].pt);
        ASSERT_EQ(160u, rx[k].payload.size());
        if (k < 50) {
            EXPECT_EQ(g711_pcm2ulaw(samples[k * 160 + 3]), rx[k].payload[3]);
        } else {
            EXPECT_EQ(std::vector<uint8_t>(160, g711_pcm2ulaw(0)), rx[k].payload);
        }
        if (k) {
            EXPECT_EQ((uint32_t)(rx[k - 1].ts + 160), rx[k].ts);
        }
    }
    EXPECT_EQ(0u, log.count("Audio error"));
}

struct CodecCase
{
    const char* text;
    const char* name;
    uint32_t srate;
    uint8_t ch;
    int start;
    const char* line;
};

TEST_F(Paging, CodecTextChoosesTheCodecAndOnlyStaticPayloadTypes)
{
    const CodecCase cases[] = {
        {"PCMU/8000/1", "PCMU", 8000, 1, 0, nullptr},
        {"PCMA", "PCMA", 8000, 1, 0, nullptr},
        {"pcma/8000", "pcma", 8000, 1, 0, nullptr},
        {"G722/8000", "G722", 8000, 1, 0, nullptr},
        {"opus/48000/2", "opus", 48000, 2, EINVAL, "Could not use dynamic PT codec for paging!\n"},
        {"PCMU/16000", "PCMU", 16000, 1, EINVAL, "Could not find codec PCMU/16000\n"},
        {"nosuch", "nosuch", 8000, 1, EINVAL, "Could not find codec nosuch/8000\n"},
    };
    paging_tx_set_handler(count_end);
    for (const CodecCase& c : cases) {
        SCOPED_TRACE(c.text);
        log.clear();
        ends = 0;
        ASSERT_EQ(0, Alloc(c.text));
        EXPECT_STREQ(c.name, paging_tx_codec_name(engine_tx));
        EXPECT_EQ(c.srate, paging_tx_srate(engine_tx));
        EXPECT_EQ(c.ch, paging_tx_channels(engine_tx));
        EXPECT_EQ(c.start, paging_tx_start(engine_tx));
        if (c.line) {
            EXPECT_EQ(1u, log.count(c.line)) << log.all();
        }
        engine_tx = static_cast<struct paging_tx*>(mem_deref(engine_tx));
        EXPECT_EQ(0, ends) << "a release without a stop reports no end";
    }
}

TEST_F(Paging, SourceNamesDefaultToNullInTheAllocationLine)
{
    paging_tx_set_handler(count_end);
    ASSERT_EQ(0, paging_tx_alloc(&engine_tx, &cfg, &target, nullptr, nullptr, "PCMU", 20));
    EXPECT_EQ(1u, log.count("PAGING_TX allocated, src_mod null, src_dev null\n"));
    EXPECT_EQ(EINVAL, paging_tx_alloc(nullptr, &cfg, &target, nullptr, nullptr, "PCMU", 20));
}

TEST_F(Paging, HangupTwiceEndsOnce)
{
    paging_tx_set_handler(count_end);
    wav.assign(800000, 0); // longer than the test
    ASSERT_EQ(0, Alloc("PCMU"));
    ASSERT_EQ(0, paging_tx_start(engine_tx));
    EXPECT_EQ(0, paging_tx_hangup(engine_tx));
    EXPECT_EQ(0, paging_tx_hangup(engine_tx));
    EXPECT_EQ(1, ends);
    EXPECT_EQ(EINVAL, paging_tx_hangup(nullptr));
    engine_tx = static_cast<struct paging_tx*>(mem_deref(engine_tx));
    EXPECT_EQ(1, ends);
}

// A source that fails while the stream is starting reports from inside
// audio_start; the engine's end handler releases the transmission, which
// must wait until that report has returned (the sanitizer build catches a
// release made inside it).
TEST_F(Paging, ErrorReportedDuringStartEndsAfterTheReportReturned)
{
    fail_at_open = true;
    wav.assign(800000, 0);
    ASSERT_EQ(0, Alloc("PCMU"));
    ASSERT_EQ(0, paging_tx_start(engine_tx));
    EXPECT_EQ(0, ends) << "the stop waits for the engine's loop";
    ASSERT_TRUE(ReLoopRunUntil([] { return ends > 0; }, 5000));
    EXPECT_EQ(1, ends);
    EXPECT_EQ(nullptr, engine_tx);
    EXPECT_EQ(1u, log.count("Audio error: "));
    EXPECT_EQ(1u, log.count("(device gone)\n"));
}

// Another thread (the GUI on restart or quit) only asks; the stop and the
// end report happen on the engine thread's next pass.
TEST_F(Paging, StopAskedFromAnotherThreadIsCarriedOutByTheEngine)
{
    wav.assign(800000, 0);
    ASSERT_EQ(0, Alloc("PCMU"));
    ASSERT_EQ(0, paging_tx_start(engine_tx));
    EXPECT_FALSE(paging_tx_handle_requests(engine_tx));

    std::thread gui([] { paging_tx_request_stop(); });
    gui.join();
    EXPECT_EQ(0, ends);
    EXPECT_TRUE(paging_tx_handle_requests(engine_tx));
    EXPECT_EQ(1, ends);
    EXPECT_EQ(nullptr, engine_tx);
    EXPECT_FALSE(paging_tx_handle_requests(engine_tx)) << "one request, one stop";

    // A request while nothing runs is dropped, not kept for the next one.
    paging_tx_request_stop();
    EXPECT_TRUE(paging_tx_handle_requests(nullptr));
    EXPECT_FALSE(paging_tx_handle_requests(nullptr));
}

} // namespace
