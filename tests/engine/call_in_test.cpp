// Incoming calls: a SIPp caller with RTP, the admission answers, rejecting
// while ringing, the local time-out, OPTIONS and REFER outside a dialog.

#include <gtest/gtest.h>
#include <string>

extern "C" {
#include <re.h>
}

#include "engine/ua/audio.h"
#include "engine/ua/call.h"
#include "engine/ua/rtp_stream.h"
#include "engine/ua/ua.h"
#include "tests/support/EnginePrint.h"
#include "tests/support/RawSipPeer.h"
#include "tests/support/Sipp.h"
#include "tests/support/UaHarness.h"

namespace {

// Plays the network side of an incoming call and checks both the answers on the wire and the
// events the engine raises. The fixture holds the harness that runs the stack, a raw SIP peer
// aimed at the harness's port, and the user agent under test. A test first allocates the agent
// with its own account, then sends a request, then waits on the peer for an answer or on the
// harness for an event. SIPp takes the caller's part where a whole dialog with media is needed.
// Events add up in the harness during a test, so loops either clear them per case or check the
// total at the end.
std::string offer(const std::string& media)
{
    return "v=0\no=peer 1 1 IN IP4 127.0.0.1\ns=-\nc=IN IP4 127.0.0.1\n"
           "t=0 0\n" +
           media;
}

class CallInTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(0, core_.Error());
        ASSERT_TRUE(peer_.Ok());
        // The time-out takes no call or agent argument, so it is a setting shared by the tests. It
        // is set here and again in TearDown so that the 300 of the time-out test cannot leak into
        // another test.
        call_set_local_timeout(120000);
    }
    void TearDown() override
    {
        // mem_deref accepts null, so this also holds when set-up failed before an agent was
        // allocated.
        mem_deref(ua_);
        call_set_local_timeout(120000);
    }

    void alloc(const std::string& account)
    {
        ASSERT_EQ(0, ua_alloc(&ua_, account.c_str(), nullptr, "alice"));
    }

    // An INVITE from the raw peer; returns its Call-ID.
    std::string invite(const std::string& callid, const std::string& user = "alice",
                       const std::string& headers = "", const std::string& sdp = SdpOffer(40000))
    {
        // EXPECT and not ASSERT: the fatal macros return without a value and do not compile in a
        // function that returns a string.
        EXPECT_TRUE(peer_.Send(peer_.Request("INVITE", user, callid, 1, headers, sdp)));
        return callid;
    }

    UaHarness core_;
    // Must stay declared after core_, because members are initialised in order and this one needs
    // the harness's SIP port.
    RawSipPeer peer_{core_.SipPort()};
    struct ua* ua_ = nullptr;
};

TEST_F(CallInTest, SippCallerIsAnsweredWithRtpAndEndsByItsBye)
{
    alloc("<sip:alice@127.0.0.1>;regint=0");
    Sipp sipp("uac_call.xml", "127.0.0.1:" + std::to_string(core_.SipPort()),
              {"-s", "alice", "-rtp_echo"});
    ASSERT_TRUE(sipp.Start()) << sipp.Error();

    ASSERT_TRUE(core_.WaitFor(UA_EVENT_CALL_INCOMING, 10000)) << sipp.Report();
    struct call* call = ua_call(ua_);
    ASSERT_TRUE(call);
    EXPECT_EQ(CALL_STATE_INCOMING, call_state(call));
    // Position 0 means a prefix match, so a port or parameters after the host do not matter.
    EXPECT_EQ(0u, std::string(call_peeruri(call)).find("sip:sipp@127.0.0.1"));
    ASSERT_NE(nullptr, call_initial_rx_invite(call));
    EXPECT_EQ(0u, std::string(call_initial_rx_invite(call)).find("INVITE "));

    ASSERT_EQ(0, ua_answer(ua_, nullptr, nullptr, nullptr));
    ASSERT_TRUE(core_.WaitFor(UA_EVENT_CALL_ESTABLISHED, 5000)) << sipp.Report();

    // Our packets come back from SIPp's echo while the call lasts.
    struct stream_stats st
    {
    };
    // The call can close and be released while the loop runs, so its pointer is used only while
    // the agent still has a call. st lives outside the lambda and keeps the last counts read for
    // the checks below.
    ReLoopRunUntil(
        [&] {
            if (ua_call(ua_))
                stream_stats(audio_strm(call_audio(call)), &st);
            return st.n_rx >= 1 || !ua_call(ua_);
        },
        5000);
    // The caller hangs up after a second: a busy machine may get only a
    // few packets through by then.
    EXPECT_GE(st.n_rx, 1u);
    EXPECT_GE(st.n_tx, 1u);

    ASSERT_TRUE(core_.WaitFor(UA_EVENT_CALL_CLOSED, 10000));
    EXPECT_EQ(nullptr, ua_call(ua_)); // released after the event
    EXPECT_EQ(0, sipp.Wait(10000)) << sipp.Report();

    // The 200 answered the offer with PCMU.
    EXPECT_NE(std::string::npos, sipp.Messages().find("a=rtpmap:0 PCMU/8000"));
}

TEST_F(CallInTest, AdmissionAnswers)
{
    alloc("<sip:alice@127.0.0.1>;regint=0");

    // Each row must be refused without leaving a call behind or raising an incoming event.
    struct
    {
        const char* name;
        std::string user;
        std::string headers;
        std::string sdp;
        int status;
        std::string detail; // header that the answer must carry
    } cases[] = {
        {"unknown user", "nobody", "", SdpOffer(40002), 404, ""},
        {"unsupported Require", "alice", "Require: 100rel\n", SdpOffer(40004), 420,
         "Unsupported: 100rel"},
        {"undecodable SDP", "alice", "", "v=x\nnot sdp at all\n", 500, ""},
        // No codec in common: answering would give a call without sound.
        {"only telephone-event", "alice", "",
         offer("m=audio 40006 RTP/AVP 101\n"
               "a=rtpmap:101 telephone-event/8000\n"),
         488, ""},
        {"only a codec we lack", "alice", "",
         offer("m=audio 40008 RTP/AVP 18 101\na=rtpmap:18 G729/8000\n"
               "a=rtpmap:101 telephone-event/8000\n"),
         488, ""},
        {"no audio", "alice", "", offer("m=video 40010 RTP/AVP 96\na=rtpmap:96 H264/90000\n"), 488,
         ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        EnginePrintCapture cap;
        // Call-IDs run from adm1 to adm6, so a new INVITE is not taken for a repeat of an earlier
        // one.
        invite("adm" + std::to_string(++n), c.user, c.headers, c.sdp);
        auto answer = peer_.WaitFor("SIP/2.0 ", 3000);
        ASSERT_TRUE(answer) << c.name;
        // The first answer may be 100 Trying from the stack.
        while (answer && SipStatus(*answer) == 100)
            answer = peer_.WaitFor("SIP/2.0 ", 3000);
        // The loop also ends when nothing follows the 100, so the answer is checked again before
        // it is dereferenced.
        ASSERT_TRUE(answer) << c.name;
        EXPECT_EQ(c.status, SipStatus(*answer)) << c.name;
        if (!c.detail.empty()) {
            EXPECT_NE(std::string::npos, answer->find(c.detail)) << c.name;
        }
        EXPECT_EQ(nullptr, ua_call(ua_)) << c.name;
    }
    EXPECT_EQ(0u, core_.Count(UA_EVENT_CALL_INCOMING));

    // One call per user agent: a second INVITE is busy, with no event.
    invite("first");
    // The first call must exist before the second INVITE is sent, or there would be nothing to be
    // busy with.
    ASSERT_TRUE(core_.WaitFor(UA_EVENT_CALL_INCOMING, 3000));
    invite("second");
    auto busy = peer_.WaitFor("SIP/2.0 486", 3000);
    ASSERT_TRUE(busy);
    // The Call-ID shows that the 486 belongs to the second INVITE and not to the one still
    // ringing.
    EXPECT_EQ("second", SipHeader(*busy, "Call-ID"));
    EXPECT_EQ(1u, core_.Count(UA_EVENT_CALL_INCOMING));
}

TEST_F(CallInTest, HangupWhileRingingRejects)
{
    alloc("<sip:alice@127.0.0.1>;regint=0");
    // A code that cannot reject, such as 0 or 200, goes out as 486 Rejected and its reason text is
    // dropped; 603 passes through with its own reason.
    struct
    {
        uint16_t code;
        const char* reason;
        const char* expected;
    } cases[] = {
        {0, nullptr, "SIP/2.0 486 Rejected"},
        {200, "OK", "SIP/2.0 486 Rejected"},
        {603, "Decline", "SIP/2.0 603 Decline"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Without this the wait below could be met by the previous case's incoming event.
        core_.Clear();
        invite("rej" + std::to_string(++n));
        ASSERT_TRUE(core_.WaitFor(UA_EVENT_CALL_INCOMING, 3000));
        ASSERT_TRUE(peer_.WaitFor("SIP/2.0 180 Ringing", 3000));
        ua_hangup(ua_, nullptr, c.code, c.reason);
        EXPECT_EQ(nullptr, ua_call(ua_));
        EXPECT_TRUE(peer_.WaitFor(c.expected, 3000)) << c.code;
        // Rejecting a call ourselves raises no closed event; the time-out test below shows the
        // opposite for a call that ends by itself.
        EXPECT_EQ(0u, core_.Count(UA_EVENT_CALL_CLOSED));
    }
}

TEST_F(CallInTest, UnansweredCallTimesOutLocally)
{
    alloc("<sip:alice@127.0.0.1>;regint=0");
    // Set before the INVITE so that the short value is in place when the call is created.
    call_set_local_timeout(300);
    EnginePrintCapture cap;
    invite("timeout");
    ASSERT_TRUE(core_.WaitFor(UA_EVENT_CALL_INCOMING, 3000));
    ASSERT_TRUE(core_.WaitFor(UA_EVENT_CALL_CLOSED, 5000));
    EXPECT_EQ("Local timeout", core_.Last(UA_EVENT_CALL_CLOSED));
    EXPECT_EQ(nullptr, ua_call(ua_));
    EXPECT_EQ(1u, cap.count("Local timeout after "));
    // The caller hears a final answer once the call is released.
    auto final = peer_.WaitFor("SIP/2.0 4", 3000);
    EXPECT_TRUE(final) << peer_.Seen();
}

TEST_F(CallInTest, OptionsAnsweredWithSdpOffer)
{
    alloc("<sip:alice@127.0.0.1>;regint=0");
    ASSERT_TRUE(peer_.Send(peer_.Request("OPTIONS", "alice", "opt1", 1)));
    auto ok = peer_.WaitFor("SIP/2.0 ", 3000);
    ASSERT_TRUE(ok);
    EXPECT_EQ(200, SipStatus(*ok));
    EXPECT_EQ("application/sdp", SipHeader(*ok, "Content-Type"));
    EXPECT_EQ("<sip:alice@127.0.0.1:" + std::to_string(core_.SipPort()) + ">",
              SipHeader(*ok, "Contact"));
    EXPECT_NE(std::string::npos, ok->find("m=audio "));
    EXPECT_NE(std::string::npos, ok->find("a=rtpmap:0 PCMU/8000"));
    EXPECT_EQ(nullptr, ua_call(ua_)); // the offer's call is gone

    ASSERT_TRUE(peer_.Send(peer_.Request("OPTIONS", "nobody", "opt2", 1)));
    auto nf = peer_.WaitFor("SIP/2.0 ", 3000);
    ASSERT_TRUE(nf);
    EXPECT_EQ(404, SipStatus(*nf));
}

TEST_F(CallInTest, ReferOutsideDialogOnlyFromOwnServer)
{
    // The raw peer is the account's registrar; a second peer is not.
    alloc("<sip:alice@" + peer_.HostPort() + ">;regint=0");
    // Sends from the same machine as the registrar, so its 403 shows that a local sender alone is
    // not enough.
    RawSipPeer stranger(core_.SipPort());
    ASSERT_TRUE(stranger.Ok());

    // The last row comes from the registrar too, so its 400 is due to the missing header and not
    // to the sender.
    struct
    {
        const char* name;
        RawSipPeer* from;
        std::string headers;
        int status;
        bool event;
    } cases[] = {
        {"stranger", &stranger, "Refer-To: <sip:900@127.0.0.1>\n", 403, false},
        {"registrar", &peer_, "Refer-To: <sip:900@127.0.0.1>\n", 202, true},
        {"no Refer-To", &peer_, "", 400, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        core_.Clear();
        RawSipPeer& p = *c.from;
        ASSERT_TRUE(p.Send(p.Request("REFER", "alice", "ref" + std::to_string(++n), 1, c.headers)));
        auto answer = p.WaitFor("SIP/2.0 ", 3000);
        ASSERT_TRUE(answer) << c.name;
        EXPECT_EQ(c.status, SipStatus(*answer)) << c.name;
        EXPECT_EQ(c.event ? 1u : 0u, core_.Count(UA_EVENT_CALL_TRANSFER_OOD)) << c.name;
        if (c.event) {
            EXPECT_EQ("<sip:900@127.0.0.1>", core_.Last(UA_EVENT_CALL_TRANSFER_OOD));
        }
    }
    // No NOTIFY follows an accepted REFER outside a dialog.
    ReLoopRun(300);
    EXPECT_EQ(std::string::npos, peer_.Seen().find("NOTIFY "));
}

} // namespace
