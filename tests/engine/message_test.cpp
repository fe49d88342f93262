// Text messages both ways against SIPp: the target rule and headers of sent
// messages, and the answers to received ones (404, 415, the handler's own
// code, no answer at all).

#include <cerrno>
#include <gtest/gtest.h>
#include <string>
#include <vector>

extern "C" {
#include <re.h>
}

#include "engine/ua/message.h"
#include "engine/ua/ua.h"
#include "tests/support/EnginePrint.h"
#include "tests/support/FreePort.h"
#include "tests/support/Sipp.h"
#include "tests/support/UaHarness.h"

namespace {

// Holds copies, because the handler gets pointers into the message and the tests read the values
// after the handler has returned.
struct Received
{
    std::string peer, ctype, body;
};

// One result of message_send as reported to on_reply. scode is 0 when the report came without a
// SIP response.
struct Sent
{
    int err;
    int scode;
    int msgid;
};

// The callbacks are plain functions and use no context argument, so they share their results and
// settings with the tests through these globals. SetUp resets all of them.
std::vector<Received> received;
std::vector<Sent> sent;
uint16_t answer_code = 200;
const char* answer_reason = "OK";
bool answer_none = false;

void on_message(const struct pl* peer, const struct pl* ctype, struct mbuf* body, void*,
                uint16_t* scode, const char** reason, bool* no_reply)
{
    // The handler must be entered with 200 OK and a reply already chosen. A handler that changes
    // nothing therefore accepts the message.
    EXPECT_EQ(200, *scode);
    EXPECT_STREQ("OK", *reason);
    EXPECT_FALSE(*no_reply);
    // A pl is a pointer and a length without a closing zero, so both are needed to build the
    // string. The body is what lies between the buffer's position and its end.
    received.push_back(
        {std::string(peer->p, peer->l), std::string(ctype->p, ctype->l),
         std::string(reinterpret_cast<const char*>(mbuf_buf(body)), mbuf_get_left(body))});
    // For 200 the preset code and reason stay untouched, so the normal path relies on the engine's
    // own defaults.
    if (answer_code != 200) {
        *scode = answer_code;
        *reason = answer_reason;
    }
    *no_reply = answer_none;
}

void on_reply(int err, const struct sip_msg* msg, int msgid)
{
    sent.push_back({err, msg ? msg->scode : 0, msgid});
}

class Message : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(0, core_.Error());
        received.clear();
        sent.clear();
        answer_code = 200;
        answer_reason = "OK";
        answer_none = false;
        ASSERT_EQ(0, message_init(on_message, on_reply, nullptr));
    }
    void TearDown() override
    {
        // Messaging stops first, then the account goes. The last 50 ms let the loop finish pending
        // work while core_ still exists, since members are destroyed after TearDown.
        message_close();
        if (ua_)
            mem_deref(ua_);
        ReLoopRun(50);
    }
    // Overwrites ua_ without releasing it, so an earlier account must be released first. The port
    // may be left out of hostport.
    void MakeUa(const std::string& hostport)
    {
        const std::string aor = "<sip:alice@" + hostport + ";transport=udp>;regint=0";
        ASSERT_EQ(0, ua_alloc(&ua_, aor.c_str(), "secret", "alice"));
    }
    // Starts the SIPp client, serves its request until we have answered,
    // then lets it finish: true when its scenario passed.
    static bool Exchange(Sipp& uac)
    {
        // The SIP trace is the only sign here that the engine has answered: the capture waits for
        // a "TX to" line. The engine answers from this process's loop, so the loop must run before
        // Wait collects SIPp's exit code.
        EnginePrintCapture cap;
        ua_set_sip_trace(true);
        if (!uac.Start())
            return false;
        const bool answered = ReLoopRunUntil([&] { return cap.count("TX to") > 0; }, 10000);
        ReLoopRun(100);
        ua_set_sip_trace(false);
        return answered && uac.Wait(10000) == 0;
    }
    std::string Ours() const { return "127.0.0.1:" + std::to_string(core_.SipPort()); }

    UaHarness core_;
    struct ua* ua_ = nullptr;
};

TEST_F(Message, SentWithTextHeadersAndReported)
{
    Sipp uas("uas_message.xml");
    ASSERT_TRUE(uas.Start()) << uas.Error();
    // The account points at the SIPp server, so a bare number sent from it ends up there.
    MakeUa(uas.HostPort());

    // Returning 0 only means that the request was started. The outcome arrives later in on_reply,
    // matched by the id 42.
    ASSERT_EQ(0, message_send(ua_, "1234", "0123456789", 42));
    ASSERT_TRUE(ReLoopRunUntil([] { return !sent.empty(); }, 10000)) << uas.Report();
    EXPECT_EQ(0, uas.Wait(10000)) << uas.Report();
    // Time for a second, unwanted report to show up before the count is checked.
    ReLoopRun(100);

    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(0, sent[0].err);
    EXPECT_EQ(200, sent[0].scode);
    EXPECT_EQ(42, sent[0].msgid);
    // A number goes to the account's host, with its port (not 5060).
    EXPECT_NE(std::string::npos,
              uas.Messages().find("MESSAGE sip:1234@" + uas.HostPort() + " SIP/2.0"))
        << uas.Messages();
}

// The target as the request line shows it (the trace of what we sent).
TEST_F(Message, TargetRule)
{
    const unsigned short free_port = FreeSipPort();
    const std::string elsewhere = "127.0.0.1:" + std::to_string(free_port);
    // A bare number takes the account's host and port, with 5060 left out as the default. A full
    // URI goes to its own address instead of the account's, loses its angle brackets and keeps its
    // capitals.
    const struct
    {
        const char* account; // host and port of the account
        std::string peer;
        std::string line;
    } cases[] = {
        {"127.0.0.1", "1234", "MESSAGE sip:1234@127.0.0.1 SIP/2.0"},
        {"127.0.0.1:5060", "1234", "MESSAGE sip:1234@127.0.0.1 SIP/2.0"},
        {"127.0.0.1:5070", "1234", "MESSAGE sip:1234@127.0.0.1:5070 SIP/2.0"},
        {"127.0.0.1:5070", "sip:bob@" + elsewhere, "MESSAGE sip:bob@" + elsewhere + " SIP/2.0"},
        {"127.0.0.1:5070", "<SIP:Bob@" + elsewhere + ">",
         "MESSAGE SIP:Bob@" + elsewhere + " SIP/2.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.peer + " via " + c.account);
        MakeUa(c.account);
        EnginePrintCapture cap;
        ua_set_sip_trace(true);
        ASSERT_EQ(0, message_send(ua_, c.peer.c_str(), "hi", 1));
        // The result is not checked here: if no request was traced in 2 s, the counts below fail
        // and print the trace.
        ReLoopRunUntil(
            [&] {
                return cap.count(" MESSAGE ") > 0 || cap.count("MESSAGE sip") > 0 ||
                       cap.count("MESSAGE SIP:") > 0;
            },
            2000);
        ua_set_sip_trace(false);
        EXPECT_EQ(1u, cap.count(c.line)) << cap.all();
        EXPECT_EQ(1u, cap.count("Content-Length: 2\r\n")) << cap.all();
        // Each case needs its own account. Clearing the pointer keeps TearDown from releasing this
        // one a second time.
        mem_deref(ua_);
        ua_ = nullptr;
    }
}

TEST_F(Message, SendRefusesMissingArgumentsAndBadPeers)
{
    MakeUa("127.0.0.1:5070");
    EXPECT_EQ(EINVAL, message_send(nullptr, "1", "x", 1));
    EXPECT_EQ(EINVAL, message_send(ua_, nullptr, "x", 1));
    EXPECT_EQ(EINVAL, message_send(ua_, "1", nullptr, 1));
    EXPECT_NE(0, message_send(ua_, "sip:", "x", 1));
    // Peers that would break the request line or the To header.
    EnginePrintCapture cap;
    ua_set_sip_trace(true);
    // A space would split the request line, ">" would close the address early, and a quote would
    // open a quoted string.
    for (const char* peer : {"12 34", "sip:bob@127.0.0.1:5070>x", "sip:bob\"x@127.0.0.1:5070"}) {
        EXPECT_EQ(EINVAL, message_send(ua_, peer, "x", 1)) << peer;
        EXPECT_EQ(1u, cap.count("' not sent")) << peer << cap.all();
        // Cleared so that the count of one log line applies to each peer alone.
        cap.clear();
    }
    // A request queued in spite of the error would be traced during this time. Refused messages
    // also get no report: the return value is all the caller learns.
    ReLoopRun(100);
    ua_set_sip_trace(false);
    EXPECT_EQ(0u, cap.count("MESSAGE sip:")) << cap.all();
    EXPECT_TRUE(sent.empty());
}

// delivered is how many messages the handler must see for the case, 0 or 1, as the list is cleared
// before each one.
struct InCase
{
    const char* name;
    const char* scenario;
    const char* user;
    const char* ctype;
    size_t delivered;
};

TEST_F(Message, IncomingAnswers)
{
    // The type is compared without regard to case or parameters, but as a whole: text/plainx
    // starts with the right text and is still refused with 415.
    const InCase cases[] = {
        {"text/plain", "uac_message_ok.xml", "alice", "text/plain", 1},
        {"charset parameter, capitals", "uac_message_ok.xml", "alice", "Text/Plain;charset=UTF-8",
         1},
        {"other type", "uac_message_415.xml", "alice", "text/html", 0},
        {"type with the right prefix", "uac_message_415.xml", "alice", "text/plainx", 0},
        {"unknown user", "uac_message_404.xml", "nobody", "text/plain", 0},
    };
    // The account's port differs from the engine's own, yet requests sent to Ours() are delivered.
    // The user name decides: "alice" is found, "nobody" gets 404.
    MakeUa("127.0.0.1:" + std::to_string(FreeSipPort()));
    for (const InCase& c : cases) {
        SCOPED_TRACE(c.name);
        received.clear();
        // The scenario holds the expected status, so Exchange fails when the engine answers with
        // another one.
        Sipp uac(c.scenario, Ours(), {"-s", c.user, "-key", "ctype", c.ctype});
        ASSERT_TRUE(Exchange(uac)) << uac.Report();
        ASSERT_EQ(c.delivered, received.size()) << uac.Report();
        if (c.delivered) {
            // The handler gets the type as it was sent, capitals and parameter included.
            EXPECT_EQ(c.ctype, received[0].ctype);
            // Position 0 makes this a prefix check, as the sender's port changes from run to run.
            EXPECT_EQ(0u, received[0].peer.find("sip:sipp@127.0.0.1:")) << received[0].peer;
            EXPECT_EQ(0u, received[0].body.find("Hello Vorn")) << received[0].body;
        }
    }
}

// The handler's code is the answer; with do-not-reply nothing is answered,
// and the peer's repeats of that request do not come as new messages.
TEST_F(Message, HandlerChoosesTheAnswerOrNone)
{
    MakeUa("127.0.0.1:" + std::to_string(FreeSipPort()));

    answer_code = 404;
    answer_reason = "Not Here";
    {
        Sipp uac("uac_message_404.xml", Ours(), {"-s", "alice", "-key", "ctype", "text/plain"});
        ASSERT_TRUE(Exchange(uac)) << uac.Report();
        // The message is delivered once even though the handler rejects it.
        EXPECT_EQ(1u, received.size());
        EXPECT_NE(std::string::npos, uac.Messages().find("SIP/2.0 404 Not Here"));
    }

    received.clear();
    answer_code = 200;
    answer_none = true;
    EnginePrintCapture cap;
    ua_set_sip_trace(true);
    Sipp uac("uac_message_ok.xml", Ours(), {"-s", "alice", "-key", "ctype", "text/plain"});
    ASSERT_TRUE(uac.Start()) << uac.Error();
    // SIPp repeats the request every 500 ms while it hears nothing.
    ASSERT_TRUE(ReLoopRunUntil([&] { return cap.count("RX from") >= 3; }, 10000)) << cap.all();
    ua_set_sip_trace(false);
    // The scenario is still waiting for a 200 that will not come, so SIPp is stopped instead of
    // waited for.
    uac.Stop();
    // At least three requests came in, the first and two repeats, but the handler saw one message.
    EXPECT_EQ(1u, received.size());
    EXPECT_EQ(0u, cap.count("TX to")) << cap.all();
}

} // namespace
