// A call with a peer scripted by the test: received INFO keys and the
// guard on the account's credentials against challenges of the far end.

#include <gtest/gtest.h>
#include <memory>
#include <string>

extern "C" {
#include <re.h>
}

#include "engine/ua/call.h"
#include "engine/ua/call_priv.h"
#include "engine/ua/ua.h"
#include "tests/support/EnginePrint.h"
#include "tests/support/RawSipPeer.h"
#include "tests/support/UaHarness.h"

namespace {

// Runs SIP calls between a user agent and a peer whose messages the tests write by hand, and
// checks both the replies on the wire and the events the agent reports. establish() brings a call
// up with INVITE, answer and ACK, and returns the To tag that later requests of that dialog must
// carry. Tests that need their own SDP port send the INVITE themselves. Events pile up in the
// harness until Clear(), so loops that count them clear it between rows. Tests that make an
// account per row release ua_ and null it before the next one.
class CallPeerTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // A fatal failure in SetUp() makes gtest skip the test body, so the tests can use core_
        // and peer_ without checking them again.
        ASSERT_EQ(0, core_.Error());
        ASSERT_TRUE(peer_->Ok());
    }
    // mem_deref() ignores null, so a test that has released ua_ itself must also null it, or the
    // reference would be dropped twice here.
    void TearDown() override { mem_deref(ua_); }

    // The peer calls us and we answer; returns our To tag.
    std::string establish(const std::string& account, const char* pass)
    {
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns
        // a string. A failed setup therefore shows up as an empty tag, which callers must check
        // before they go on.
        EXPECT_EQ(0, ua_alloc(&ua_, account.c_str(), pass, "alice"));
        // No tag is passed, so this opens a new dialog. Port 40010 is just a number in the offer:
        // no socket is opened on it here.
        EXPECT_TRUE(
            peer_->Send(peer_->Request("INVITE", "alice", callid_, 1, "", SdpOffer(40010))));
        EXPECT_TRUE(core_.WaitFor(UA_EVENT_CALL_INCOMING, 3000));
        EXPECT_EQ(0, ua_answer(ua_, nullptr, nullptr, nullptr));
        auto ok = peer_->WaitFor("SIP/2.0 200", 3000);
        EXPECT_TRUE(ok);
        if (!ok)
            return "";
        const std::string tag = SipToTag(*ok);
        // The ACK repeats CSeq 1 of the INVITE it confirms and carries our tag, which ties it to
        // the answered dialog.
        EXPECT_TRUE(peer_->Send(peer_->Request("ACK", "alice", callid_, 1, "", "", tag)));
        EXPECT_TRUE(core_.WaitFor(UA_EVENT_CALL_ESTABLISHED, 3000));
        return tag;
    }

    UaHarness core_;
    // Declared after core_ because members are built in this order and the peer needs the
    // harness's SIP port. Destruction runs the other way, so the peer goes first.
    std::unique_ptr<RawSipPeer> peer_ = std::make_unique<RawSipPeer>(core_.SipPort());
    struct ua* ua_ = nullptr;
    // Shared by the requests of one dialog. Tests that place several calls give each its own
    // value, so that a new INVITE is not taken for part of an earlier call.
    std::string callid_ = "peercall1";
};

TEST_F(CallPeerTest, ReceivedInfoKeys)
{
    const std::string tag = establish("<sip:alice@127.0.0.1>;regint=0", nullptr);
    ASSERT_FALSE(tag.empty());

    // Signal may be a number or the key itself: 10 and 11 stand for * and #, and 15 for D, the
    // last one accepted, so 16 gets 400. Two characters, or a missing Duration, get 400 as well.
    // Another content type gets 488 even though its body would parse.
    struct
    {
        std::string ctype;
        std::string body;
        int status;
        const char* key; // nullptr: no key reported
    } cases[] = {
        {"application/dtmf-relay", "Signal=5\nDuration=160", 200, "5"},
        {"application/dtmf-relay", "Signal=10\nDuration=160", 200, "*"},
        {"application/dtmf-relay", "Signal=11\nDuration=250", 200, "#"},
        {"application/dtmf-relay", "Signal=15\nDuration=100", 200, "D"},
        {"application/dtmf-relay", "Signal=*\nDuration=100", 200, "*"},
        {"application/dtmf-relay", "Signal=#\nDuration=100", 200, "#"},
        {"application/dtmf-relay", "Signal=B\nDuration=100", 200, "B"},
        {"Application/DTMF-Relay", "Signal=1\nDuration=100", 200, "1"},
        {"application/dtmf-relay", "Signal=16\nDuration=100", 400, nullptr},
        {"application/dtmf-relay", "Signal=x\nDuration=100", 400, nullptr},
        {"application/dtmf-relay", "Signal=**\nDuration=100", 400, nullptr},
        {"application/dtmf-relay", "Signal=5", 400, nullptr},
        {"text/plain", "Signal=5\nDuration=100", 488, nullptr},
    };
    // The INVITE used CSeq 1, and requests within a dialog must count upwards, so the first INFO
    // has 2.
    int cseq = 2;
    for (const auto& c : cases) {
        // Drops the events of the row before, so that the last key and the count of zero below
        // speak for this row alone.
        core_.Clear();
        ASSERT_TRUE(peer_->Send(peer_->Request("INFO", "alice", callid_, cseq++,
                                               "Content-Type: " + c.ctype + "\n", c.body, tag)));
        // Matches a reply of whatever status, so a wrong one fails with its number below and not
        // as a timeout.
        auto answer = peer_->WaitFor("SIP/2.0 ", 3000);
        ASSERT_TRUE(answer) << c.body;
        EXPECT_EQ(c.status, SipStatus(*answer)) << c.body;
        if (c.key) {
            EXPECT_EQ(c.key, core_.Last(UA_EVENT_CALL_DTMF_START)) << c.body;
            // The key ends after its duration.
            EXPECT_TRUE(core_.WaitFor(UA_EVENT_CALL_DTMF_END, 3000)) << c.body;
        } else {
            EXPECT_EQ(0u, core_.Count(UA_EVENT_CALL_DTMF_START)) << c.body;
        }
    }
}

// The peer's Duration holds the key down; a number that would wrap or run
// for hours is held to 40-5000 ms. The key's end timer shows what was taken.
TEST_F(CallPeerTest, ReceivedInfoDurationIsBounded)
{
    const std::string tag = establish("<sip:alice@127.0.0.1>;regint=0", nullptr);
    ASSERT_FALSE(tag.empty());
    struct call* call = ua_call(ua_);
    // The test reads the timer straight from the private call structure, so a null call must stop
    // it here.
    ASSERT_NE(nullptr, call);

    struct
    {
        const char* duration;
        // The lower bound is exclusive. A duration cut to 20 and then raised to the 40 ms minimum
        // would leave at most 40 and still fail.
        uint64_t above, atMost; // the end timer's remaining ms
    } cases[] = {
        {"4294967316", 40, 5000},           // wraps to 20 in 32 bits
        {"99999999999999999999", 40, 5000}, // wraps to 1661992959
        {"86400000", 40, 5000},             // a whole day
    };
    int cseq = 2;
    for (const auto& c : cases) {
        ASSERT_TRUE(peer_->Send(peer_->Request(
            "INFO", "alice", callid_, cseq++, "Content-Type: application/dtmf-relay\n",
            std::string("Signal=5\nDuration=") + c.duration, tag)));
        auto answer = peer_->WaitFor("SIP/2.0 ", 3000);
        ASSERT_TRUE(answer) << c.duration;
        EXPECT_EQ(200, SipStatus(*answer)) << c.duration;
        // Read right after the reply, while the key is still held. A timer that is not running
        // gives 0, which fails the lower bound too.
        const uint64_t left = tmr_get_expire(&call->tmr_dtmf);
        EXPECT_GT(left, c.above) << c.duration;
        EXPECT_LE(left, c.atMost) << c.duration;
    }
}

TEST_F(CallPeerTest, ChallengeOfTheFarEndIsAnsweredOnlyForOwnServer)
{
    struct
    {
        const char* name;
        bool peerIsRegistrar;
        bool answered;
    } cases[] = {
        {"peer is an arbitrary UA", false, false},
        {"peer is the account's registrar", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a new peer, made before the account because the second row writes the
        // peer's address into it. The search through Seen() below then covers this row's traffic.
        peer_ = std::make_unique<RawSipPeer>(core_.SipPort());
        ASSERT_TRUE(peer_->Ok());
        callid_ = std::string("auth") + (c.peerIsRegistrar ? "reg" : "any");
        const std::string account = c.peerIsRegistrar
                                        ? "<sip:alice@" + peer_->HostPort() + ">;regint=0"
                                        : "<sip:alice@127.0.0.1>;regint=0";
        const std::string tag = establish(account, "secretpw");
        ASSERT_FALSE(tag.empty());

        // Starts after the call is up, so the log count below covers just the hangup and the
        // challenge.
        EnginePrintCapture cap;
        ua_hangup(ua_, nullptr, 0, nullptr);
        auto bye = peer_->WaitFor("BYE ", 3000);
        ASSERT_TRUE(bye);
        // The first BYE goes out without credentials, since nobody has asked for them yet. This
        // also shows that a later Authorization header is a response to the challenge.
        EXPECT_EQ("", SipHeader(*bye, "Authorization"));

        // Challenge the BYE.
        std::string resp = "SIP/2.0 401 Unauthorized\n";
        // Via, From, To, Call-ID and CSeq are copied from the BYE because SIP matches a response
        // to its request by them. With other values the 401 would be dropped and the test would
        // prove nothing about credentials.
        resp += "Via: " + SipHeader(*bye, "Via") + "\n";
        resp += "From: " + SipHeader(*bye, "From") + "\n";
        resp += "To: " + SipHeader(*bye, "To") + "\n";
        resp += "Call-ID: " + SipHeader(*bye, "Call-ID") + "\n";
        resp += "CSeq: " + SipHeader(*bye, "CSeq") + "\n";
        // The second newline is the empty line that ends the headers; the response has no body.
        resp += "WWW-Authenticate: Digest realm=\"harvest\", "
                "nonce=\"abc\", algorithm=MD5\n\n";
        ASSERT_TRUE(peer_->Send(resp));

        // The 401 ends the first BYE's transaction, so another BYE is a new attempt and not a
        // retransmission. The row without an answer spends the full 1500 ms here to show that
        // nothing comes.
        auto again = peer_->WaitFor("BYE ", 1500);
        if (c.answered) {
            ASSERT_TRUE(again);
            EXPECT_NE("", SipHeader(*again, "Authorization"));
            EXPECT_NE(std::string::npos, again->find("username=\"alice\""));
        } else {
            EXPECT_FALSE(again) << peer_->Seen();
            EXPECT_EQ(std::string::npos, peer_->Seen().find("Authorization:"));
            // The refusal must also leave a trace: one log line that names the realm.
            EXPECT_EQ(1u, cap.count("call: challenge (realm \"harvest\")"));
        }
        // The account goes before the next pass replaces the peer it talks to. The null lets
        // ua_alloc() start afresh and keeps TearDown() from releasing it again.
        mem_deref(ua_);
        ua_ = nullptr;
        core_.Clear();
    }
}

TEST_F(CallPeerTest, TelephoneEventsArriveAsKeys)
{
    ASSERT_EQ(0, ua_alloc(&ua_, "<sip:alice@127.0.0.1>;regint=0", nullptr, "alice"));
    // A real socket whose port goes into the offer. establish() does not fit here, because it
    // offers a fixed port and returns only the tag, while this test needs the port from our
    // answer.
    UdpPeer rtp;
    ASSERT_TRUE(rtp.Ok());
    ASSERT_TRUE(
        peer_->Send(peer_->Request("INVITE", "alice", callid_, 1, "", SdpOffer(rtp.Port()))));
    ASSERT_TRUE(core_.WaitFor(UA_EVENT_CALL_INCOMING, 3000));
    ASSERT_EQ(0, ua_answer(ua_, nullptr, nullptr, nullptr));
    auto ok = peer_->WaitFor("SIP/2.0 200", 3000);
    ASSERT_TRUE(ok);
    const size_t m = ok->find("m=audio ");
    ASSERT_NE(std::string::npos, m);
    // Skips the 8 characters of "m=audio " and reads digits up to the next space, so "m=audio
    // 12000 RTP/AVP" gives 12000.
    const uint16_t our_rtp = (uint16_t)std::stoi(ok->substr(m + 8));
    ASSERT_TRUE(peer_->Send(peer_->Request("ACK", "alice", callid_, 1, "", "", SipToTag(*ok))));
    ASSERT_TRUE(core_.WaitFor(UA_EVENT_CALL_ESTABLISHED, 3000));

    // Event 11 ('#'): three packets of the event, then three end packets.
    for (int i = 0; i < 6; ++i) {
        // The six packets share timestamp 8000, which makes them one event, while the sequence
        // number runs from 100 to 105. The first one is marked as the start.
        std::vector<uint8_t> pkt = RtpPacket(101, (uint16_t)(100 + i), 8000, 0x1234, 4, i == 0);
        const bool end = i >= 3;
        // Duration so far in timestamp units: 160 are 20 ms at 8 kHz, so it grows from 160 to 960.
        const uint16_t dur = (uint16_t)(160 * (i + 1));
        // The event payload starts at byte 12, behind the fixed RTP header. Byte 13 holds the end
        // bit and a volume of 10, so it is 0x0A in the first three packets and 0x8A in the last
        // three. The duration follows with its high byte first: 640 becomes 0x02, 0x80.
        pkt[12] = 11;
        pkt[13] = (uint8_t)((end ? 0x80 : 0) | 10);
        pkt[14] = (uint8_t)(dur >> 8);
        pkt[15] = (uint8_t)(dur & 0xff);
        ASSERT_TRUE(rtp.SendTo(our_rtp, pkt));
        ReLoopRun(20);
    }
    // Audio behind it pushes the event through the jitter buffer.
    for (int i = 0; i < 10; ++i) {
        // Sequence numbers carry on at 106 and the source stays 0x1234, so the audio belongs to
        // the same stream. Each packet holds 160 bytes of payload type 0, which is 20 ms, hence
        // the timestamp step of 160.
        ASSERT_TRUE(rtp.SendTo(
            our_rtp, RtpPacket(0, (uint16_t)(106 + i), (uint32_t)(8160 + 160 * i), 0x1234, 160)));
        ReLoopRun(20);
    }
    ASSERT_TRUE(core_.WaitFor(UA_EVENT_CALL_DTMF_END, 3000));
    // Six packets, three of them with the end bit, must still count as one key press.
    EXPECT_EQ(1u, core_.Count(UA_EVENT_CALL_DTMF_START));
    EXPECT_EQ("#", core_.Last(UA_EVENT_CALL_DTMF_START));
}

TEST_F(CallPeerTest, AnswerModesAutoAndEarly)
{
    struct
    {
        const char* mode;
        const char* answer; // what the caller hears after 180
    } cases[] = {
        {"auto", "SIP/2.0 200 Answering"},
        {"early", "SIP/2.0 183 Session Progress"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        core_.Clear();
        const std::string account =
            std::string("<sip:alice@127.0.0.1>;regint=0;answermode=") + c.mode;
        ASSERT_EQ(0, ua_alloc(&ua_, account.c_str(), nullptr, "alice"));
        ASSERT_TRUE(peer_->Send(peer_->Request("INVITE", "alice", std::string("mode") + c.mode, 1,
                                               "", SdpOffer(40020))));
        auto answer = peer_->WaitFor(c.answer, 3000);
        ASSERT_TRUE(answer) << peer_->Seen();
        // Both replies carry SDP. For the early mode this is what lets media flow before the call
        // is answered.
        EXPECT_NE(std::string::npos, answer->find("m=audio "));
        // In these modes the agent replies by itself, so the event that asks for a decision must
        // not appear.
        EXPECT_EQ(0u, core_.Count(UA_EVENT_CALL_INCOMING));
        mem_deref(ua_);
        ua_ = nullptr;
    }
}

TEST_F(CallPeerTest, ForcedStopWithACallLeavesNothingDangling)
{
    const std::string tag = establish("<sip:alice@127.0.0.1>;regint=0", nullptr);
    ASSERT_FALSE(tag.empty());
    ASSERT_NE(nullptr, ua_call(ua_));

    // Sessions go at once, the user agent and its call stay until closed.
    ua_stop_all(true);
    ASSERT_NE(nullptr, ua_);
    // Gives timers and callbacks left over from the stop a chance to run while the user agent
    // still exists; the release comes after that.
    ReLoopRun(100);
    mem_deref(ua_);
    ua_ = nullptr;
}

TEST_F(CallPeerTest, IncomingInviteExtrasReachTheCall)
{
    ASSERT_EQ(0, ua_alloc(&ua_, "<sip:alice@127.0.0.1>;regint=0", nullptr, "alice"));
    // Each header ends in its own newline because the text is placed as it is among the headers of
    // the INVITE.
    const std::string headers = "Alert-Info: <http://pbx.test/ring2>\n"
                                "Call-Info: <sip:pbx.test>;answer-after=5\n"
                                "Access-URL: <http://portal.test/call>;mode=active\n"
                                "P-Asserted-Identity: \"Boss\" <sip:boss@pbx.test>\n";
    ASSERT_TRUE(
        peer_->Send(peer_->Request("INVITE", "alice", callid_, 1, headers, SdpOffer(40030))));
    ASSERT_TRUE(core_.WaitFor(UA_EVENT_CALL_INCOMING, 3000));
    struct call* call = ua_call(ua_);
    ASSERT_TRUE(call);
    // This name is not in the extra headers, so it comes from the INVITE's own sender and must not
    // be replaced by the asserted "Boss".
    EXPECT_STREQ("Peer", call_peername(call));
    // Alert-Info keeps its angle brackets, whereas the access URL below is stored without them and
    // its mode=active is reported as 2.
    EXPECT_STREQ("<http://pbx.test/ring2>", call_alert_info(call));
    EXPECT_EQ(5, call_answer_after(call));
    EXPECT_STREQ("http://portal.test/call", call_access_url(call));
    EXPECT_EQ(2, call_access_url_mode(call));
    EXPECT_STREQ("sip:boss@pbx.test", call_pai_peeruri(call));
    EXPECT_STREQ("Boss", call_pai_peername(call));
    // Without a call the result is -1, which cannot be confused with a delay of 0 seconds.
    EXPECT_EQ(-1, call_answer_after(nullptr));
}

TEST_F(CallPeerTest, ReinviteFromThePeerIsAnsweredAndReported)
{
    const std::string tag = establish("<sip:alice@127.0.0.1>;regint=0", nullptr);
    ASSERT_FALSE(tag.empty());

    std::string sdp = SdpOffer(40012);
    // Both attributes are 10 characters long, so the swap leaves the rest of the SDP in place.
    sdp.replace(sdp.find("a=sendrecv"), 10, "a=sendonly");
    // CSeq 2, the same Call-ID and our tag make this a request within the running dialog. Without
    // the tag it would look like a new call.
    ASSERT_TRUE(peer_->Send(peer_->Request("INVITE", "alice", callid_, 2, "", sdp, tag)));
    auto ok = peer_->WaitFor("SIP/2.0 200", 3000);
    ASSERT_TRUE(ok);
    // The peer holds us: our answer only receives.
    EXPECT_NE(std::string::npos, ok->find("a=recvonly"));
    ASSERT_TRUE(core_.WaitFor(UA_EVENT_CALL_REINVITE_RECEIVED, 3000));
    // The single event is the one from establish(): a re-INVITE must not report the call as
    // established again.
    EXPECT_EQ(1u, core_.Count(UA_EVENT_CALL_ESTABLISHED));
}

TEST_F(CallPeerTest, DigitsByEachMethod)
{
    // Format 0 sends telephone events, 2 puts the tone into the audio, and 7 is not handled and
    // returns EINVAL. The log line shows which path was taken.
    struct
    {
        const char* format;
        int result;
        bool rtp_event; // telephone-event packets reach the peer
        const char* log;
    } cases[] = {
        {"0", 0, true, "send DTMF digit: '7'"},
        {"2", 0, false, "send DTMF digit (inband): '7'"},
        {"7", EINVAL, false, "Unhandled DTMF format configured!"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        UdpPeer rtp;
        ASSERT_TRUE(rtp.Ok());
        callid_ = "dtmf" + std::to_string(++n);
        const std::string account =
            std::string("<sip:alice@127.0.0.1>;regint=0;dtmf_tx_format=") + c.format;
        ASSERT_EQ(0, ua_alloc(&ua_, account.c_str(), nullptr, "alice"));
        ASSERT_TRUE(
            peer_->Send(peer_->Request("INVITE", "alice", callid_, 1, "", SdpOffer(rtp.Port()))));
        ASSERT_TRUE(core_.WaitFor(UA_EVENT_CALL_INCOMING, 3000));
        ASSERT_EQ(0, ua_answer(ua_, nullptr, nullptr, nullptr));
        auto ok = peer_->WaitFor("SIP/2.0 200", 3000);
        ASSERT_TRUE(ok);
        ASSERT_TRUE(peer_->Send(peer_->Request("ACK", "alice", callid_, 1, "", "", SipToTag(*ok))));
        ASSERT_TRUE(core_.WaitFor(UA_EVENT_CALL_ESTABLISHED, 3000));

        EnginePrintCapture cap;
        EXPECT_EQ(c.result, call_send_digit(ua_call(ua_), '7'));
        EXPECT_EQ(1u, cap.count(c.log));
        bool event_seen = false;
        // Where an event is expected, 3000 ms is a limit and the loop stops at the first match.
        // Otherwise the full 300 ms pass to show that none arrives.
        ReLoopRunUntil(
            [&] {
                // Empties the socket on each check, because audio packets arrive on the same port
                // and would hide the event behind them.
                while (auto d = rtp.Receive()) {
                    // An event packet has at least 12 header and 4 payload bytes; testing the size
                    // first keeps the indexes in range. The mask removes the marker bit, so the
                    // first packet of an event matches 101 too.
                    if (d->size() >= 16 && ((*d)[1] & 0x7f) == 101 && (*d)[12] == 7)
                        event_seen = true;
                }
                return event_seen;
            },
            c.rtp_event ? 3000 : 300);
        EXPECT_EQ(c.rtp_event, event_seen);
        (void)call_send_digit(ua_call(ua_), 0);
        mem_deref(ua_);
        ua_ = nullptr;
        core_.Clear();
    }
}

} // namespace
