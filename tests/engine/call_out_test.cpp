// Outgoing calls to a SIPp answering peer: SDP offer/answer, states and
// events, RTP both ways, hang-up by BYE.

#include <gtest/gtest.h>
#include <memory>
#include <string>

extern "C" {
#include <re.h>
}

#include "engine/ua/audev.h"
#include "engine/ua/audio.h"
#include "engine/ua/call.h"
#include "engine/ua/conf.h"
#include "engine/ua/rtp_stream.h"
#include "engine/ua/ua.h"
#include "tests/support/EnginePrint.h"
#include "tests/support/RawSipPeer.h"
#include "tests/support/Sipp.h"
#include "tests/support/UaHarness.h"
#include "tests/support/UdpPeer.h"

namespace {

struct stream_stats call_stats(const struct call* call)
{
    struct stream_stats st
    {
    };
    stream_stats(audio_strm(call_audio(call)), &st);
    return st;
}

class CallOutTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(0, core_.Error());
        ASSERT_EQ(0, ua_alloc(&ua_, "<sip:alice@127.0.0.1>;regint=0", nullptr, "alice"));
    }
    void TearDown() override { mem_deref(ua_); }

    UaHarness core_;
    struct ua* ua_ = nullptr;
    struct call* call_ = nullptr;
};

TEST_F(CallOutTest, AnsweredCallCarriesRtpBothWaysAndEndsWithBye)
{
    Sipp sipp("uas_answer.xml", "", {"-rtp_echo"});
    ASSERT_TRUE(sipp.Start()) << sipp.Error();

    const std::string target = "sip:bob@" + sipp.HostPort();
    ASSERT_EQ(0, ua_connect(ua_, &call_, nullptr, target.c_str(), nullptr, nullptr));
    ASSERT_TRUE(call_);
    // A second dial while a call is current is refused.
    EXPECT_EQ(EALREADY, ua_connect(ua_, &call_, nullptr, target.c_str(), nullptr, nullptr));

    ASSERT_TRUE(core_.WaitFor(UA_EVENT_CALL_ESTABLISHED, 10000)) << sipp.Report();
    EXPECT_EQ(1u, core_.Count(UA_EVENT_CALL_OUTGOING));
    EXPECT_EQ(1u, core_.Count(UA_EVENT_CALL_TRYING));
    EXPECT_EQ(1u, core_.Count(UA_EVENT_CALL_RINGING));
    EXPECT_EQ(target, core_.Last(UA_EVENT_CALL_ESTABLISHED));
    EXPECT_EQ(CALL_STATE_ESTABLISHED, call_state(call_));
    EXPECT_STREQ("PCMU", audio_codec_name(call_audio(call_)));

    // Our packets go out and come back from SIPp's echo.
    // The send counter moves after the packet left, on the source's
    // thread, so an echo may be counted first: wait for both.
    ASSERT_TRUE(ReLoopRunUntil(
        [&] { return call_stats(call_).n_rx >= 10 && call_stats(call_).n_tx >= 10; }, 5000));
    EXPECT_EQ(0, stream_pt_enc(audio_strm(call_audio(call_))));

    // The INVITE offered the registered codecs and telephone events.
    const std::string msgs = sipp.Messages();
    EXPECT_NE(std::string::npos, msgs.find("a=rtpmap:0 PCMU/8000"));
    EXPECT_NE(std::string::npos, msgs.find("a=rtpmap:8 PCMA/8000"));
    EXPECT_NE(std::string::npos, msgs.find("telephone-event/8000"));
    EXPECT_NE(std::string::npos, msgs.find("Allow: INVITE,ACK,BYE,CANCEL,OPTIONS,REFER,"
                                           "NOTIFY,SUBSCRIBE,INFO"));

    ua_hangup(ua_, call_, 0, nullptr);
    EXPECT_EQ(nullptr, ua_call(ua_));
    ReLoopRunUntil([&] { return false; }, 300);
    EXPECT_EQ(0, sipp.Wait(10000)) << sipp.Report();
    // A hang-up of our own raises no closed event.
    EXPECT_EQ(0u, core_.Count(UA_EVENT_CALL_CLOSED));
}

// The timers libre still holds, as its status text ("" when none).
std::string pendingTimers()
{
    char* text = nullptr;
    if (re_sdprintf(&text, "%H", tmr_status, nullptr))
        return "(no status)";
    const std::string s = text ? text : "";
    mem_deref(text);
    return s;
}

// The stack closed right after a hang-up, with the answer to our BYE
// already waiting in its socket: the closing session held the stack, which
// then went from inside that answer's transaction, leaving the
// transaction's timer running in freed memory. Closed, nothing runs on.
TEST(CallOutClose, StackClosedDuringTheHangUpLeavesNoTimerRunning)
{
    ASSERT_EQ("", pendingTimers());
    auto core = std::make_unique<UaHarness>();
    ASSERT_EQ(0, core->Error());
    struct ua* ua = nullptr;
    ASSERT_EQ(0, ua_alloc(&ua, "<sip:alice@127.0.0.1>;regint=0", nullptr, "alice"));
    Sipp sipp("uas_answer.xml");
    ASSERT_TRUE(sipp.Start()) << sipp.Error();

    struct call* call = nullptr;
    const std::string target = "sip:bob@" + sipp.HostPort();
    ASSERT_EQ(0, ua_connect(ua, &call, nullptr, target.c_str(), nullptr, nullptr));
    ASSERT_TRUE(core->WaitFor(UA_EVENT_CALL_ESTABLISHED, 10000)) << sipp.Report();

    // SIPp ends once it has answered the BYE.
    ua_hangup(ua, call, 0, nullptr);
    EXPECT_EQ(0, sipp.Wait(10000)) << sipp.Report();
    mem_deref(ua);
    core.reset(); // closes the stack and runs the loop once more

    EXPECT_EQ("", pendingTimers());
}

bool isRtp(const std::vector<uint8_t>& d)
{
    return d.size() >= 12 && (d[0] & 0xc0) == 0x80;
}

std::string text(const std::vector<uint8_t>& d)
{
    return std::string(d.begin(), d.end());
}

// The port of the first m= line of an SDP body (0 when none).
unsigned short mediaPort(const std::string& msg)
{
    const size_t m = msg.find("\nm=audio ");
    return m == std::string::npos ? 0 : static_cast<unsigned short>(std::stoi(msg.substr(m + 9)));
}

// A sound source whose device has frames ready when it opens: it delivers
// them from its alloc handler, as a device with a filled buffer does, so
// opening it too early puts RTP on the wire at once.
int readyFramesAlloc(struct ausrc_st** stp, const struct ausrc*, void*, struct audev_prm* prm,
                     const char*, ausrc_read_h* rh, ausrc_error_h*, void* arg)
{
    *stp = static_cast<struct ausrc_st*>(mem_zalloc(1, nullptr));
    if (!*stp)
        return ENOMEM;
    const std::vector<uint8_t> silence(prm->frame_size * 2u, 0);
    for (int i = 0; i < 3; i++)
        rh(silence.data(), silence.size(), arg);
    return 0;
}

// One socket plays the answering peer's SIP and media ends, so the order
// in which our ACK and our first RTP packet were sent is the order in which
// they arrive. The sound devices and streams start only once the ACK has
// left (starting them first delays the ACK, and the peer retransmits its
// 200 meanwhile), and then audio flows both ways.
TEST_F(CallOutTest, AckLeavesBeforeTheFirstRtpPacketAndAudioFlowsBothWays)
{
    struct config* cfg = conf_config();
    // The harness's source and no extra module for the next tests, however
    // this one ends.
    struct Restore
    {
        struct config* cfg;
        std::string source = cfg->audio.src_mod;
        struct ausrc* ready = nullptr;
        ~Restore()
        {
            str_ncpy(cfg->audio.src_mod, source.c_str(), sizeof(cfg->audio.src_mod));
            mem_deref(ready);
        }
    } restore{cfg};
    ASSERT_EQ(0, ausrc_register(&restore.ready, "readyframes", readyFramesAlloc));

    for (const char* mod : {"readyframes", "nullaudio"}) {
        SCOPED_TRACE(mod);
        const bool continuous = std::string(mod) == "nullaudio";
        str_ncpy(cfg->audio.src_mod, mod, sizeof(cfg->audio.src_mod));
        UdpPeer peer;
        ASSERT_TRUE(peer.Ok());
        const std::string target = "sip:bob@127.0.0.1:" + std::to_string(peer.Port());
        ASSERT_EQ(0, ua_connect(ua_, &call_, nullptr, target.c_str(), nullptr, nullptr));

        std::string invite;
        ASSERT_TRUE(ReLoopRunUntil(
            [&] {
                auto d = peer.Receive();
                if (d && text(*d).rfind("INVITE ", 0) == 0)
                    invite = text(*d);
                return !invite.empty();
            },
            5000));
        const unsigned short ourRtp = mediaPort(invite);
        ASSERT_NE(0, ourRtp) << invite;

        const std::string sdp = SdpOffer(peer.Port());
        std::string ok = "SIP/2.0 200 OK\r\n";
        for (const char* h : {"Via", "From", "To", "Call-ID", "CSeq"})
            ok += std::string(h) + ": " + SipHeader(invite, h) +
                  (std::string(h) == "To" ? ";tag=peer1" : "") + "\r\n";
        ok += "Contact: <sip:bob@127.0.0.1:" + std::to_string(peer.Port()) + ">\r\n";
        ok += "Content-Type: application/sdp\r\n";
        ok += "Content-Length: " + std::to_string(sdp.size()) + "\r\n\r\n" + sdp;
        ASSERT_TRUE(peer.SendTo(core_.SipPort(), std::vector<uint8_t>(ok.begin(), ok.end())));

        // Everything after the 200 in arrival order, while the peer
        // sends RTP of its own.
        std::vector<std::string> order;
        unsigned ourPackets = 0;
        uint16_t seq = 1;
        const bool done = ReLoopRunUntil(
            [&] {
                while (auto d = peer.Receive()) {
                    order.push_back(isRtp(*d) ? "RTP" : text(*d).substr(0, 4));
                    ourPackets += isRtp(*d);
                }
                (void)peer.SendTo(ourRtp, RtpPacket(0, seq, seq * 160u, 0x1234, 160));
                seq++;
                return continuous ? ourPackets >= 10 && call_stats(call_).n_rx >= 10
                                  : ourPackets >= 1;
            },
            5000);
        EXPECT_TRUE(done) << ourPackets << " packets of ours, " << call_stats(call_).n_rx
                          << " received";
        ASSERT_FALSE(order.empty());
        EXPECT_EQ("ACK ", order.front());
        EXPECT_EQ(CALL_STATE_ESTABLISHED, call_state(call_));
        EXPECT_STREQ("PCMU", audio_codec_name(call_audio(call_)));

        ua_hangup(ua_, call_, 0, nullptr);
        call_ = nullptr;
    }
}

TEST_F(CallOutTest, ProvisionalKindsAndRepeatedOk)
{
    Sipp sipp("uas_early_twice_ok.xml");
    ASSERT_TRUE(sipp.Start()) << sipp.Error();

    const std::string target = "sip:bob@" + sipp.HostPort();
    ASSERT_EQ(0, ua_connect(ua_, &call_, nullptr, target.c_str(), nullptr, nullptr));

    // 183 without SDP: early state, ringing (ringback) event.
    ASSERT_TRUE(core_.WaitFor(UA_EVENT_CALL_RINGING, 5000)) << sipp.Report();
    EXPECT_EQ(CALL_STATE_EARLY, call_state(call_));
    EXPECT_EQ(0u, core_.Count(UA_EVENT_CALL_PROGRESS));

    // 180 with SDP: ringing state, progress (early media) event.
    ASSERT_TRUE(core_.WaitFor(UA_EVENT_CALL_PROGRESS, 5000));
    EXPECT_EQ(CALL_STATE_RINGING, call_state(call_));
    EXPECT_EQ(1u, core_.Count(UA_EVENT_CALL_RINGING));

    // Two 200s: one established event.
    ASSERT_TRUE(core_.WaitFor(UA_EVENT_CALL_ESTABLISHED, 5000));
    ReLoopRunUntil([&] { return false; }, 500);
    EXPECT_EQ(1u, core_.Count(UA_EVENT_CALL_ESTABLISHED));
    EXPECT_STREQ("PCMA", audio_codec_name(call_audio(call_)));

    ua_hangup(ua_, call_, 0, nullptr);
    EXPECT_EQ(0, sipp.Wait(10000)) << sipp.Report();
}

// A dial text that would break the INVITE's request line or To header
// goes out with those characters escaped (and a log line saying so); a
// display name with an address in angle brackets is taken apart into a
// well-formed request. SIPp sees each INVITE well-formed.
TEST_F(CallOutTest, TargetWithABlankQuoteOrBracketGoesOutEscaped)
{
    SippOptions o;
    o.scenario = "uas_answer.xml";
    o.calls = 6;
    Sipp sipp(o);
    ASSERT_TRUE(sipp.Start()) << sipp.Error();
    const std::string hp = sipp.HostPort();
    // Bare numbers go to the account's host: SIPp's.
    mem_deref(ua_);
    ua_ = nullptr;
    const std::string aor = "<sip:alice@" + hp + ">;regint=0";
    ASSERT_EQ(0, ua_alloc(&ua_, aor.c_str(), nullptr, "alice"));

    const struct
    {
        std::string target;
        std::string sent;
    } cases[] = {
        {"sip:100 200@" + hp, "sip:100%20200@" + hp},
        {"sip:100\"x@" + hp, "sip:100%22x@" + hp},
        {"sip:1>00@" + hp, "sip:1%3E00@" + hp},
        {"sip:1\r\nX-Injected: 1\r\n@" + hp, "sip:1%0D%0AX-Injected:%201%0D%0A@" + hp},
        {"100 200", "sip:100%20200@" + hp},
        {"\"Bob Smith\" <sip:bob@" + hp + ">", "sip:bob@" + hp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        EnginePrintCapture cap;
        const size_t before = core_.Count(UA_EVENT_CALL_ESTABLISHED);
        ASSERT_EQ(0, ua_connect(ua_, &call_, nullptr, c.target.c_str(), nullptr, nullptr));
        ASSERT_TRUE(
            ReLoopRunUntil([&] { return core_.Count(UA_EVENT_CALL_ESTABLISHED) > before; }, 10000))
            << sipp.Report();
        const bool escaped = c.sent.find('%') != std::string::npos;
        EXPECT_EQ(escaped ? 1u : 0u, cap.count("dial URI escaped to '" + c.sent + "'"))
            << cap.all();
        ua_hangup(ua_, call_, 0, nullptr);
        call_ = nullptr;
    }
    EXPECT_EQ(0, sipp.Wait(10000)) << sipp.Report();

    const std::string msgs = sipp.Messages();
    EXPECT_EQ(std::string::npos, msgs.find("X-Injected: 1")) << msgs;
    for (const auto& c : cases) {
        EXPECT_NE(std::string::npos, msgs.find("INVITE " + c.sent + " SIP/2.0\r\n"))
            << c.sent << msgs;
        EXPECT_NE(std::string::npos, msgs.find("To: <" + c.sent + ">")) << c.sent << msgs;
    }
}

TEST_F(CallOutTest, DialTextBecomesUriOfTheAccount)
{
    // The account's host, port and transport parameter go into the dial
    // URI of a bare number; a full URI keeps its host but gets the
    // transport too.
    struct ua* ua2 = nullptr;
    ASSERT_EQ(
        0, ua_alloc(&ua2, "<sip:carol@127.0.0.1:5070;transport=tcp>;regint=0", nullptr, "carol"));
    mem_deref(ua_); // only one call list in play
    ua_ = nullptr;

    struct
    {
        const char* target;
        const char* params;
        const char* expected;
    } cases[] = {
        {"123", nullptr, "sip:123@127.0.0.1:5070;transport=tcp"},
        {"sip:bob@127.0.0.9", nullptr, "sip:bob@127.0.0.9;transport=tcp"},
        {"123", "user=phone", "<sip:123@127.0.0.1:5070;user=phone;transport=tcp>"},
    };
    for (const auto& c : cases) {
        EnginePrintCapture cap;
        struct call* call = nullptr;
        ASSERT_EQ(0, ua_connect(ua2, &call, nullptr, c.target, c.params, nullptr));
        EXPECT_EQ(1u, cap.count(std::string("connecting to '") + c.expected + "'..")) << c.target;
        ua_hangup(ua2, call, 0, nullptr);
    }
    EXPECT_EQ(EINVAL, ua_connect(ua2, &call_, nullptr, "", nullptr, nullptr));
    mem_deref(ua2);
}

} // namespace
