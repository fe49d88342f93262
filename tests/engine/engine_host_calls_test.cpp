// Call commands through the engine's command queue during a call to a SIPp
// UAS: hold and resume, transfer, digits in the RTP event and in-band
// formats, and mute. Media is pointed at a UDP socket of the test so that
// what the engine sends can be read packet by packet.

#include "tests/support/EngineDriver.h"
#include "tests/support/EngineHost.h"
#include "tests/support/Sipp.h"
#include "tests/support/TempDir.h"
#include "tests/support/UdpPeer.h"
#include "tests/support/WavFile.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

extern "C" {
#include <re.h>
#include <rem.h>
}

namespace {

constexpr int kWait = 15000;
constexpr uint8_t kPcmu = 0;
constexpr uint8_t kTelephoneEvent = 101;

struct RtpSeen
{
    uint8_t pt = 0;
    bool marker = false;
    uint16_t seq = 0;
    std::vector<uint8_t> payload;
};

class EngineHostCallsTest : public ::testing::Test
{
  protected:
    void StartEngine(int dtmfFormat = UaConf::Account::DTMF_RFC2833)
    {
        UaConf uc = EngineHost::LoopbackConf("alice", "", "pw", 0);
        uc.accounts.front().dtmf_tx_format = dtmfFormat;
        host_.Start(uc);
        ASSERT_GE(host_.WaitForLine("APP_STATE", {"appState=0"}, kWait), 0)
            << host_.Lines() << host_.Log();
    }

    // Calls the UAS and waits for the established state; its position.
    int CallUp(const Sipp& uas)
    {
        EXPECT_TRUE(host_.Send("CALL 0 sip:bob@" + uas.HostPort() + " -"));
        const int up = host_.WaitForLine("CALL_STATE", {"state=6"}, kWait);
        EXPECT_GE(up, 0) << host_.Lines() << host_.Log();
        return up;
    }

    // Keeps taking callbacks until pred holds or the time is up.
    template <typename Pred> bool Until(Pred pred, int timeoutMs = kWait)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            (void)host_.WaitFor([](const Callback&) { return false; }, 20,
                                static_cast<int>(host_.Callbacks().size()));
        }
        return true;
    }

    // A command after which one a callback shows: when it is seen, every
    // command queued before has been carried out.
    void Barrier(int uid)
    {
        ASSERT_TRUE(host_.Send("SEND_CUSTOM_REQUEST " + std::to_string(uid) + " OPTIONS - -"));
        ASSERT_GE(host_.WaitForLine("CUSTOM_REQUEST_STATUS", {"requestUid=" + std::to_string(uid)},
                                    kWait),
                  0)
            << host_.Lines();
    }

    // RTP packets that reached the socket, read until pred holds for them.
    template <typename Pred> bool ReadRtp(UdpPeer& sock, std::vector<RtpSeen>& seen, Pred pred)
    {
        return Until([&] {
            while (auto d = sock.Receive()) {
                if (d->size() < 12 || ((*d)[0] >> 6) != 2)
                    continue;
                RtpSeen p;
                p.pt = (*d)[1] & 0x7f;
                p.marker = ((*d)[1] & 0x80) != 0;
                p.seq = static_cast<uint16_t>(((*d)[2] << 8) | (*d)[3]);
                const size_t header = 12 + 4 * ((*d)[0] & 0x0f);
                if (d->size() >= header)
                    p.payload.assign(d->begin() + static_cast<long>(header), d->end());
                seen.push_back(std::move(p));
            }
            return pred(seen);
        });
    }

    void Hangup(Sipp& uas)
    {
        ASSERT_TRUE(host_.Send("HANGUP 0 0"));
        EXPECT_GE(host_.WaitForLine("CALL_STATE", {"state=0"}, kWait), 0) << host_.Lines();
        EXPECT_EQ(0, uas.Wait()) << uas.Report();
    }

    EngineHost host_;
};

size_t countPt(const std::vector<RtpSeen>& seen, uint8_t pt)
{
    size_t n = 0;
    for (const RtpSeen& p : seen)
        n += p.pt == pt;
    return n;
}

// Power of one frequency in 8 kHz samples (Goertzel).
double tonePower(const std::vector<int16_t>& s, double hz)
{
    const double k = 2.0 * std::cos(2.0 * M_PI * hz / 8000.0);
    double q1 = 0, q2 = 0;
    for (int16_t v : s) {
        const double q0 = k * q1 - q2 + v;
        q2 = q1;
        q1 = q0;
    }
    return q1 * q1 + q2 * q2 - k * q1 * q2;
}

// Each INVITE request SIPp received, from its request line to the end of
// its trace entry.
std::vector<std::string> Invites(const std::string& trace)
{
    std::vector<std::string> out;
    for (size_t p = trace.find("\nINVITE sip:"); p != std::string::npos;
         p = trace.find("\nINVITE sip:", p + 1)) {
        const size_t end = trace.find("\n-----", p);
        out.push_back(trace.substr(p + 1, end == std::string::npos ? end : end - p - 1));
    }
    return out;
}

TEST_F(EngineHostCallsTest, HoldAndResumeReInviteWhileTheCallStaysUp)
{
    StartEngine();
    Sipp uas("uas_hold_resume.xml");
    ASSERT_TRUE(uas.Start()) << uas.Report();
    const int up = CallUp(uas);
    ASSERT_GE(up, 0);

    ASSERT_TRUE(host_.Send("HOLD 0 1"));
    ASSERT_TRUE(Until([&] { return uas.Messages().find("a=recvonly") != std::string::npos; }))
        << uas.Report();
    ASSERT_TRUE(host_.Send("HOLD 0 0"));
    // The UAS's answer to the resume is its third SDP version.
    ASSERT_TRUE(Until([&] { return uas.Messages().find("o=sipp 1 3") != std::string::npos; }))
        << uas.Report();

    // Our three INVITEs as traced: the call, hold, resume.
    const std::vector<std::string> invites = Invites(uas.Messages());
    ASSERT_EQ(3u, invites.size()) << uas.Messages();
    EXPECT_NE(std::string::npos, invites[0].find("a=sendrecv")) << invites[0];
    EXPECT_NE(std::string::npos, invites[1].find("a=sendonly")) << invites[1];
    EXPECT_EQ(std::string::npos, invites[1].find("a=sendrecv")) << invites[1];
    EXPECT_NE(std::string::npos, invites[2].find("a=sendrecv")) << invites[2];
    EXPECT_EQ(std::string::npos, invites[2].find("a=sendonly")) << invites[2];

    // Neither re-INVITE closed the call or changed its state.
    Barrier(41);
    EXPECT_LT(host_.WaitForLine("CALL_STATE", {}, 0, up + 1), 0) << host_.Lines();
    Hangup(uas);
}

TEST_F(EngineHostCallsTest, TransferSendsReferAndTheCallEndsWhenItSucceeds)
{
    StartEngine();
    Sipp uas("uas_refer_only.xml");
    ASSERT_TRUE(uas.Start()) << uas.Report();
    const int up = CallUp(uas);
    ASSERT_GE(up, 0);

    ASSERT_TRUE(host_.Send("TRANSFER 0 sip:900@127.0.0.1"));
    // The peer's final NOTIFY (200) ends the call from our side: BYE and
    // the closed state without a hang-up command.
    const int closed = host_.WaitForLine("CALL_STATE", {"state=0"}, kWait, up);
    ASSERT_GE(closed, 0) << host_.Lines() << uas.Report();
    // SIPp fails the call unless Refer-To held the target and the BYE came.
    EXPECT_EQ(0, uas.Wait()) << uas.Report();
    const std::string m = uas.Messages();
    const size_t referTo = m.find("Refer-To:");
    ASSERT_NE(std::string::npos, referTo) << m;
    EXPECT_NE(std::string::npos,
              m.substr(referTo, m.find('\n', referTo) - referTo).find("sip:900@127.0.0.1"))
        << m;
    EXPECT_LT(host_.WaitForLine("CALL_STATE", {"state=0"}, 0, closed + 1), 0) << host_.Lines();
}

TEST_F(EngineHostCallsTest, RefusedTransferLeavesTheCallUp)
{
    StartEngine();
    Sipp uas("uas_refer_refused.xml");
    ASSERT_TRUE(uas.Start()) << uas.Report();
    const int up = CallUp(uas);
    ASSERT_GE(up, 0);

    ASSERT_TRUE(host_.Send("TRANSFER 0 sip:900@127.0.0.1"));
    ASSERT_TRUE(host_.WaitForLog("call transfer failed: 486 Busy Here", kWait)) << host_.Log();
    Barrier(61);
    EXPECT_LT(host_.WaitForLine("CALL_STATE", {}, 0, up + 1), 0) << host_.Lines();
    // The call is still ours to end.
    Hangup(uas);
}

TEST_F(EngineHostCallsTest, DigitAsRtpEventReachesThePeerMedia)
{
    StartEngine(UaConf::Account::DTMF_RFC2833);
    UdpPeer media;
    ASSERT_TRUE(media.Ok());
    Sipp uas("uas_answer_rtp_to.xml", "", {"-key", "rtp_port", std::to_string(media.Port())});
    ASSERT_TRUE(uas.Start()) << uas.Report();
    ASSERT_GE(CallUp(uas), 0);

    std::vector<RtpSeen> seen;
    ASSERT_TRUE(ReadRtp(media, seen, [](const auto& s) { return countPt(s, kPcmu) >= 5; }));
    EXPECT_EQ(0u, countPt(seen, kTelephoneEvent));

    ASSERT_TRUE(host_.Send("SEND_DIGIT 0 5"));
    // Event 5, first packet marked, and an end packet (E bit) after it.
    ASSERT_TRUE(ReadRtp(media, seen,
                        [](const auto& s) {
                            for (const RtpSeen& p : s)
                                if (p.pt == kTelephoneEvent && p.payload.size() >= 4 &&
                                    (p.payload[1] & 0x80))
                                    return true;
                            return false;
                        }))
        << "events seen: " << countPt(seen, kTelephoneEvent) << "\n"
        << host_.Log();

    bool marked = false;
    for (const RtpSeen& p : seen) {
        if (p.pt != kTelephoneEvent)
            continue;
        ASSERT_GE(p.payload.size(), 4u);
        EXPECT_EQ(5, p.payload[0]);
        marked = marked || p.marker;
    }
    EXPECT_TRUE(marked);
    Hangup(uas);
}

TEST_F(EngineHostCallsTest, InbandDigitIsTheKeysTwoTonesInTheAudio)
{
    StartEngine(UaConf::Account::DTMF_INBAND);
    UdpPeer media;
    ASSERT_TRUE(media.Ok());
    Sipp uas("uas_answer_rtp_to.xml", "", {"-key", "rtp_port", std::to_string(media.Port())});
    ASSERT_TRUE(uas.Start()) << uas.Report();
    ASSERT_GE(CallUp(uas), 0);

    // The silent source gives silent packets until the digit.
    std::vector<RtpSeen> seen;
    ASSERT_TRUE(ReadRtp(media, seen, [](const auto& s) { return countPt(s, kPcmu) >= 5; }));
    ASSERT_TRUE(host_.Send("SEND_DIGIT 0 5"));

    std::vector<int16_t> tone;
    size_t used = 0;
    ASSERT_TRUE(ReadRtp(media, seen, [&](const auto& s) {
        for (; used < s.size(); used++) {
            if (s[used].pt != kPcmu)
                continue;
            for (uint8_t b : s[used].payload) {
                const int16_t v = g711_ulaw2pcm(b);
                if (v > 64 || v < -64 || !tone.empty())
                    tone.push_back(v);
            }
        }
        return tone.size() >= 320;
    })) << host_.Log();
    tone.resize(320);

    EXPECT_EQ(0u, countPt(seen, kTelephoneEvent));
    // '5' is 770 Hz and 1336 Hz; the other rows and columns stay far below.
    const double low = tonePower(tone, 770), high = tonePower(tone, 1336);
    for (double other : {697.0, 852.0, 941.0, 1209.0, 1477.0}) {
        EXPECT_GT(low, 20 * tonePower(tone, other)) << other;
        EXPECT_GT(high, 20 * tonePower(tone, other)) << other;
    }
    Hangup(uas);
}

// Largest sample magnitude in the packets' PCMU payloads.
int loudest(const std::vector<RtpSeen>& seen, size_t from = 0)
{
    int m = 0;
    for (size_t i = from; i < seen.size(); i++)
        for (uint8_t b : seen[i].payload)
            m = std::max(m, std::abs(static_cast<int>(g711_ulaw2pcm(b))));
    return m;
}

TEST_F(EngineHostCallsTest, MutedCallKeepsSendingRtpOfSilence)
{
    // A loud source: a minute of 1 kHz at half scale.
    TempDir dir;
    std::vector<int16_t> samples(8000 * 60);
    for (size_t i = 0; i < samples.size(); i++)
        samples[i] = static_cast<int16_t>(16000 * std::sin(2 * M_PI * 1000.0 * i / 8000.0));
    const std::string wav = dir.file("tone.wav");
    ASSERT_TRUE(WriteFileBytes(wav, WavImageS16(1, 8000, samples)));

    StartEngine();
    UdpPeer media;
    ASSERT_TRUE(media.Ok());
    Sipp uas("uas_answer_rtp_to.xml", "", {"-key", "rtp_port", std::to_string(media.Port())});
    ASSERT_TRUE(uas.Start()) << uas.Report();
    ASSERT_GE(CallUp(uas), 0);
    ASSERT_TRUE(host_.Send("SWITCH_AUDIO_SOURCE 0 aufile " + EngineDriver::Encode(wav)));

    std::vector<RtpSeen> seen;
    ASSERT_TRUE(ReadRtp(media, seen, [](const auto& s) { return loudest(s) > 4000; }))
        << host_.Log();

    ASSERT_TRUE(host_.Send("MUTE 0 1"));
    Barrier(51);
    // Packets sent before the mute may still be on their way: a run of
    // silent ones shows the mute, and the run goes on without a gap.
    seen.clear();
    size_t silentFrom = 0;
    ASSERT_TRUE(ReadRtp(media, seen, [&](const auto& s) {
        while (silentFrom < s.size() && loudest(s, silentFrom) > 64)
            silentFrom++;
        return s.size() >= silentFrom + 25;
    })) << host_.Log();
    for (size_t i = std::max<size_t>(silentFrom, 1); i < seen.size(); i++)
        EXPECT_EQ(static_cast<uint16_t>(seen[i - 1].seq + 1), seen[i].seq);
    EXPECT_EQ(seen.size(), countPt(seen, kPcmu));

    ASSERT_TRUE(host_.Send("MUTE 0 0"));
    Barrier(52);
    const size_t unmutedFrom = seen.size();
    ASSERT_TRUE(ReadRtp(media, seen, [&](const auto& s) { return loudest(s, unmutedFrom) > 4000; }))
        << host_.Log();
    Hangup(uas);
}

} // namespace
