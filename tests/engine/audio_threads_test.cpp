#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "engine/ua/audio.h"
#include "engine/ua/module.h"
#include "tests/support/AudioHarness.h"
#include "tests/support/ReLoop.h"

extern "C" {
#include <re.h>
#include <rem_g711.h>
}

// With a real device thread (nullaudio) the send path runs off the engine
// thread while the engine thread mutes, keys digits and decodes what the
// peer sends; after release no packet follows.
TEST(AudioThreads, DeviceThreadSendsWhileTheEngineActs)
{
    AudioHarness h;
    ASSERT_EQ(0, module_load(nullptr, "nullaudio"));
    str_ncpy(h.cfg.audio.src_mod, "nullaudio", sizeof(h.cfg.audio.src_mod));
    str_ncpy(h.cfg.audio.play_mod, "nullaudio", sizeof(h.cfg.audio.play_mod));
    ASSERT_EQ(0, h.Alloc());
    ASSERT_EQ(0, h.Answer("0 101", "a=rtpmap:101 telephone-event/8000\r\n"));

    std::vector<RtpSeen> rx;
    uint16_t seq = 1;
    for (int round = 0; round < 20; round++) {
        audio_mute(h.a, round % 2);
        if (round == 2)
            audio_send_digit(h.a, '1');
        if (round == 6)
            audio_send_digit(h.a, 0);
        if (round == 8)
            audio_send_digit_inband(h.a, '2');
        h.SendRtp(round % 3 ? 0 : 8, seq, seq * 160u, std::vector<uint8_t>(160, 0x55));
        seq++;
        ReLoopRun(20);
        auto got = h.Received(0, 0);
        rx.insert(rx.end(), got.begin(), got.end());
    }
    {
        auto got = h.Received(0, 0);
        rx.insert(rx.end(), got.begin(), got.end());
    }

    size_t audio = 0, tel = 0, toned = 0;
    for (const auto& r : rx) {
        if (r.pt == 0) {
            audio++;
            for (uint8_t b : r.payload)
                if (b != g711_pcm2ulaw(0)) {
                    toned++;
                    break;
                }
        }
        tel += r.pt == 101;
    }
    EXPECT_GE(audio, 3u);
    EXPECT_LE(audio, 200u) << "the source is paced, it does not spin";
    EXPECT_GE(tel, 1u);
    EXPECT_GE(toned, 1u) << "the in-band tone replaced the silence";

    mem_deref(h.a);
    h.a = nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    h.Received(0, 0);   // what was on the way before the release
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_TRUE(h.Received(0, 0).empty()) << "the source thread outlived the audio";
}
