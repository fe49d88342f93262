/*
 * Drives an audio object with fake devices and filters, and checks how source, player, filters and
 * codecs are set up, run and replaced. The filter handlers append their name and action to calls,
 * so its order is the order in which the audio code called them. That vector and enc_prms are
 * globals: the fixture clears them in SetUp, and tests clear them again before the step they look
 * at. Each test calls Alloc and then Answer before it feeds frames, sends packets or changes
 * devices.
 */
#include "engine/ua/aucodec.h"
#include "engine/ua/audio.h"
#include "engine/ua/aufilt.h"
#include "tests/support/AudioHarness.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <string>
#include <vector>

extern "C" {
#include <re.h>
}

namespace {

std::vector<std::string> calls;
std::vector<struct aufilt_prm> enc_prms;

struct flt_st
{
    struct aufilt_enc_st head; // the decoder head has the same layout
};

// Runs when the last reference is dropped. The state must leave the list it is linked in before
// its memory goes, or the list would keep a dangling element.
void flt_destructor(void* arg)
{
    list_unlink(&static_cast<struct flt_st*>(arg)->head.le);
}

template <bool Fail>
int encupd(struct aufilt_enc_st** stp, void** ctx, const struct aufilt* af, struct aufilt_prm* prm)
{
    calls.push_back(std::string(af->name) + " encupd");
    enc_prms.push_back(*prm);
    if (Fail)
        return ENODEV;
    // Both sides of one filter see the same context slot.
    if (!*ctx)
        *ctx = (void*)af;
    else if (*ctx != af)
        return EPROTO;
    *stp =
        reinterpret_cast<struct aufilt_enc_st*>(mem_zalloc(sizeof(struct flt_st), flt_destructor));
    return 0;
}

template <bool Fail>
int decupd(struct aufilt_dec_st** stp, void** ctx, const struct aufilt* af, struct aufilt_prm*)
{
    calls.push_back(std::string(af->name) + " decupd");
    if (Fail)
        return ENODEV;
    // The decoder side only checks the slot and never fills it. A slot still empty passes; one
    // that holds another filter's mark means the context was mixed up, and gives EPROTO.
    if (*ctx && *ctx != af)
        return EPROTO;
    *stp =
        reinterpret_cast<struct aufilt_dec_st*>(mem_zalloc(sizeof(struct flt_st), flt_destructor));
    return 0;
}

int enc(struct aufilt_enc_st* st, int16_t*, size_t*)
{
    calls.push_back(std::string(st->af->name) + " enc");
    return EIO; // a filter's result does not stop the others
}

int dec(struct aufilt_dec_st* st, int16_t*, size_t*)
{
    calls.push_back(std::string(st->af->name) + " dec");
    return EIO;
}

// Filters for the different cases: fa and fb succeed in full, fbad fails its encoder update, fdec
// its decoder update, and fquiet has state on both sides but no handler to process samples.
struct aufilt fa = {LE_INIT, "fa", encupd<false>, enc, decupd<false>, dec};
struct aufilt fb = {LE_INIT, "fb", encupd<false>, enc, decupd<false>, dec};
struct aufilt fbad = {LE_INIT, "fbad", encupd<true>, enc, decupd<false>, dec};
struct aufilt fdec = {LE_INIT, "fdec", encupd<false>, enc, decupd<true>, dec};
struct aufilt fquiet = {LE_INIT, "fquiet", encupd<false>, nullptr, decupd<false>, nullptr};

class AudioFilters : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        calls.clear();
        enc_prms.clear();
        // fb is registered last, behind the special filters, so the tests see whether a failure in
        // the middle stops the set-up of those after it.
        for (struct aufilt* f : {&fa, &fbad, &fdec, &fquiet, &fb})
            aufilt_register(f);
    }
    void TearDown() override
    {
        for (struct aufilt* f : {&fa, &fbad, &fdec, &fquiet, &fb})
            aufilt_unregister(f);
    }
    std::vector<std::string> calls_with(const std::string& suffix)
    {
        std::vector<std::string> v;
        for (const auto& c : calls)
            if (c.size() > suffix.size() &&
                c.compare(c.size() - suffix.size(), suffix.size(), suffix) == 0)
                v.push_back(c);
        return v;
    }
};

} // namespace

// Set-up in registration order with one shared context; a failed encoder
// update skips the filter, a failed decoder update only its decoder side;
// sending runs the filters in order, receiving in reverse; the pipeline
// lines show that, once.
TEST_F(AudioFilters, OrderSetUpAndPipelineLines)
{
    AudioHarness h;
    ASSERT_EQ(0, h.Alloc());
    ASSERT_EQ(0, h.Answer("0"));

    EXPECT_EQ((std::vector<std::string>{"fa encupd", "fa decupd", "fbad encupd", "fdec encupd",
                                        "fdec decupd", "fquiet encupd", "fquiet decupd",
                                        "fb encupd", "fb decupd"}),
              calls);
    ASSERT_FALSE(enc_prms.empty());
    EXPECT_EQ(8000u, enc_prms[0].srate);
    EXPECT_EQ(1u, enc_prms[0].ch);
    EXPECT_EQ(160u, enc_prms[0].frame_size);

    // fquiet is set up but missing from both lines, as it has no handler to run; fdec is only in
    // the tx line, as its decoder side failed.
    EXPECT_EQ(1u,
              h.log.count("audio tx pipeline:     fakesrc ---> fa ---> fdec ---> fb ---> PCMU\n"))
        << h.log.all();
    EXPECT_EQ(1u, h.log.count("audio rx pipeline:    fakeplay <--- fa <--- fb <--- PCMU\n"));

    calls.clear();
    h.FeedFrames(1);
    h.SendRtp(0, 1, 160, std::vector<uint8_t>(160, 0xff));
    EXPECT_EQ((std::vector<std::string>{"fa enc", "fdec enc", "fb enc", "fb dec", "fa dec"}),
              calls);
    EXPECT_EQ(1u, h.Received(1).size()) << "filter errors do not stop the packet";

    // Pipeline lines come once in the life of the audio.
    ASSERT_EQ(0, audio_start(h.a));
    EXPECT_EQ(1u, h.log.count("audio tx pipeline:"));
    EXPECT_EQ(1u, h.log.count("audio rx pipeline:"));
}

// A decoder of another sample rate rebuilds both filter sides for the new
// formats (an echo canceller needs them paired).
TEST_F(AudioFilters, FormatChangeRebuildsFilters)
{
    AudioHarness h;
    static struct aucodec wide
    {
    };
    // Fields not set here are null or 0. The handlers of PCMU are borrowed, so one payload byte is
    // still one sample and only name and rate differ.
    wide.name = "WIDE";
    wide.srate = 16000;
    wide.ch = 1;
    wide.ench = aucodec_find("PCMU", 8000, 1)->ench;
    wide.dech = aucodec_find("PCMU", 8000, 1)->dech;
    struct le l1 = LE_INIT, l2 = LE_INIT;
    struct list l = LIST_INIT;
    list_append(&l, &l1, const_cast<struct aucodec*>(aucodec_find("PCMU", 8000, 1)));
    list_append(&l, &l2, &wide);
    ASSERT_EQ(0, h.Alloc(&l));
    ASSERT_EQ(0, h.Answer("0 96", "a=rtpmap:96 WIDE/16000\r\n"));
    calls.clear();
    enc_prms.clear();

    // 320 samples are 20 ms at 16000 Hz. The payload type differs from that of the running
    // decoder, so this one packet causes the decoder switch and, with it, the reopening of player
    // and source.
    h.SendRtp(96, 1, 320, std::vector<uint8_t>(320, 0xff));
    EXPECT_EQ(2u, AudioHarness::play_allocs);
    EXPECT_EQ(2u, AudioHarness::src_allocs);
    // One decoder update each for fa, fdec, fquiet and fb makes 4; fbad fails on the encoder side
    // before its own. A second rebuild would give 8.
    EXPECT_EQ(4u, calls_with(" decupd").size());
    // From here only the second packet counts: it has the same type, so nothing is rebuilt and
    // just the two working decoders run, in reverse order.
    calls.clear();
    h.SendRtp(96, 2, 640, std::vector<uint8_t>(320, 0xff));
    EXPECT_EQ((std::vector<std::string>{"fb dec", "fa dec"}), calls);
}

TEST(AudioDevices, ChangingSourceAndPlayer)
{
    AudioHarness h;
    ASSERT_EQ(0, h.Alloc());
    ASSERT_EQ(0, h.Answer("0"));
    // Drops the pipeline lines of the first start, so the counts of 1 below belong to the changes
    // made here.
    h.log.clear();

    ASSERT_EQ(0, audio_set_source(h.a, "fakesrc", "mic 2"));
    EXPECT_EQ(2u, AudioHarness::src_allocs);
    EXPECT_EQ(1u, AudioHarness::src_alive);
    EXPECT_EQ("mic 2", AudioHarness::src_device);
    EXPECT_EQ(160u, AudioHarness::src_prm.frame_size);
    EXPECT_EQ(1u, h.log.count("audio tx pipeline:     fakesrc ---> PCMU\n")) << h.log.all();
    h.FeedFrames(1);
    EXPECT_EQ(1u, h.Received(1).size()) << "the new source sends";

    ASSERT_EQ(0, audio_set_player(h.a, "fakeplay", "speaker 2"));
    EXPECT_EQ(2u, AudioHarness::play_allocs);
    EXPECT_EQ(1u, AudioHarness::play_alive);
    EXPECT_EQ("speaker 2", AudioHarness::play_device);
    EXPECT_EQ(1u, h.log.count("audio rx pipeline:    fakeplay <--- PCMU\n"));

    EXPECT_EQ(ENOENT, audio_set_source(h.a, "nosuch", "mic 3"));
    EXPECT_EQ(1u,
              h.log.count("audio: set_source failed (nosuch.mic 3): No such file or directory\n"));
    // The old source is gone although no new one could be opened, so a failed change leaves the
    // audio without a source.
    EXPECT_EQ(0u, AudioHarness::src_alive);
    EXPECT_EQ(ENOENT, audio_set_player(h.a, "nosuch", "speaker 3"));
    EXPECT_EQ(1u, h.log.count(
                      "audio: set_player failed (nosuch.speaker 3): No such file or directory\n"));
    EXPECT_EQ(0u, AudioHarness::play_alive);

    // The stored names were not changed: a restart opens the configured ones.
    audio_stop(h.a);
    ASSERT_EQ(0, audio_start(h.a));
    EXPECT_EQ("mic 1", AudioHarness::src_device);
    EXPECT_EQ("speaker 1", AudioHarness::play_device);
}

TEST(AudioDevices, StopKeepsCodecsAndStartReopens)
{
    AudioHarness h;
    ASSERT_EQ(0, h.Alloc());
    ASSERT_EQ(0, h.Answer("8"));
    audio_stop(h.a);
    EXPECT_EQ(0u, AudioHarness::src_alive);
    EXPECT_EQ(0u, AudioHarness::play_alive);
    EXPECT_STREQ("PCMA", audio_codec_name(h.a));

    // A player set while stopped has no buffer to read: it plays silence.
    ASSERT_EQ(0, audio_set_player(h.a, "fakeplay", "speaker 5"));
    EXPECT_EQ(std::vector<int16_t>(160, 0), h.Pull(160));
    audio_stop(h.a);

    const std::string longdev(200, 'd');
    audio_set_player_dev(h.a, "FAKEPLAY", longdev.c_str());
    ASSERT_EQ(0, audio_start(h.a));
    EXPECT_EQ(1u, AudioHarness::src_alive);
    EXPECT_EQ(1u, AudioHarness::play_alive);
    // 127 of the 200 characters are left: an overlong device name is cut, not refused.
    EXPECT_EQ(std::string(127, 'd'), AudioHarness::play_device);
    EXPECT_EQ(8000u, AudioHarness::play_prm.srate);
    h.FeedFrames(2);
    const auto rx = h.Received(2);
    ASSERT_EQ(2u, rx.size());
    EXPECT_EQ(8, rx[0].pt);
}

TEST(AudioDevices, MissingModulesAreReported)
{
    AudioHarness h;
    str_ncpy(h.cfg.audio.play_mod, "noplayer", sizeof(h.cfg.audio.play_mod));
    str_ncpy(h.cfg.audio.src_mod, "nosource", sizeof(h.cfg.audio.src_mod));
    ASSERT_EQ(0, h.Alloc());
    ASSERT_EQ(0, h.Answer("0", "", false));
    const struct aucodec* pcmu = aucodec_find("PCMU", 8000, 1);
    EXPECT_EQ(ENOENT, audio_encoder_set(h.a, pcmu, 0, nullptr));
    EXPECT_EQ(1u, h.log.count("start_source failed: No such file or directory\n"));
    EXPECT_EQ(ENOENT, audio_decoder_set(h.a, pcmu, 0, nullptr));
    EXPECT_EQ(1u,
              h.log.count("start_player failed (noplayer.speaker 1): No such file or directory\n"));
    EXPECT_EQ(1u, h.log.count("start_player failed: No such file or directory\n"));
    EXPECT_EQ(1u, h.log.count("audio_decoder_set: status = 2\n"));
    // With neither device open there is no chain to show, so no pipeline line is written.
    EXPECT_EQ(0u, h.log.count("pipeline"));
}
