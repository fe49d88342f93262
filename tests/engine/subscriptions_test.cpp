// Contact subscriptions against a scripted notifier peer (presence and
// dialog-info documents, wrong body types, refused bodies, the end of a
// subscription and its retry wait), and the presence notifier against SIPp.

#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern "C" {
#include <re.h>
}

#include "engine/ua/contact.h"
#include "engine/ua/dialog_info.h"
#include "engine/ua/module.h"
#include "engine/ua/presence.h"
#include "engine/ua/ua.h"
#include "tests/support/EnginePrint.h"
#include "tests/support/FreePort.h"
#include "tests/support/LoopbackSipStack.h"
#include "tests/support/Process.h"
#include "tests/support/RawSipPeer.h"
#include "tests/support/Sipp.h"
#include "tests/support/TempDir.h"
#include "tests/support/UaHarness.h"

namespace {

// The contact callbacks have no user argument, so their results go into a global. SetUp empties it
// for each test.
std::vector<std::string> reports;

// Gives "P 7 3 In a call" for contact 7 in state 3. An empty note leaves a trailing space, as in
// "P 7 1 ", and the expected lists spell that out. The note must not be null.
void on_presence(int id, int state, const char* note)
{
    reports.push_back("P " + std::to_string(id) + " " + std::to_string(state) + " " + note);
}

// Gives lines such as "D 3 3 2 sip:carol@h Carol": contact, state, direction, then the remote
// party's address and display name.
void on_dlginfo(int id, int state, int dir, const char* identity, const char* display)
{
    reports.push_back("D " + std::to_string(id) + " " + std::to_string(state) + " " +
                      std::to_string(dir) + " " + identity + " " + display);
}

std::string decode64(const std::string& s)
{
    // Decoded data is never longer than its base64 text, so the input size is enough room. n goes
    // in as that capacity and comes back as the real length.
    std::vector<uint8_t> out(s.size());
    size_t n = out.size();
    if (base64_decode(s.data(), s.size(), out.data(), &n))
        return "";
    return std::string(out.begin(), out.begin() + (long)n);
}

// The peer's lines: "SUBSCRIBE" → request, "NOTIFY n" → "code\nreply".
std::map<std::string, std::string> parse(const std::string& out)
{
    std::map<std::string, std::string> m;
    std::istringstream in(out);
    std::string word;
    // Base64 holds no blanks, so each message is one word whatever line breaks it contained. Words
    // that start neither form, such as READY and DONE, are skipped.
    while (in >> word) {
        if (word == "SUBSCRIBE") {
            std::string b;
            in >> b;
            m["SUBSCRIBE"] = decode64(b);
        } else if (word == "NOTIFY") {
            std::string n, what, code, b;
            in >> n >> what;
            if (what == "REPLY") {
                in >> code >> b;
                // The status code stands on a line of its own in front of the reply, so a test can
                // check that the text starts with "200\n".
                m["NOTIFY " + n] = code + "\n" + decode64(b);
            } else {
                // A NOTIFY without a reply still gets an entry, and "TIMEOUT" fails each check for
                // a status code.
                m["NOTIFY " + n] = "TIMEOUT";
            }
        }
    }
    return m;
}

class Subscriptions : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(0, core_.Error());
        reports.clear();
        // Chosen before the peer runs, because the account and the contacts must already name the
        // port on which it will listen.
        peerPort_ = FreeLoopbackPort(SOCK_DGRAM);
        const std::string aor =
            "<sip:alice@127.0.0.1:" + std::to_string(peerPort_) + ";transport=udp>;regint=0";
        ASSERT_EQ(0, ua_alloc(&ua_, aor.c_str(), "secret", "alice"));
    }
    void TearDown() override
    {
        // Both modules are closed although a test starts only one of them. They go before the
        // contacts and the user agent that they work with.
        exports_presence.close();
        exports_dialog_info.close();
        list_flush(contact_list());
        // Null when the test has already released the user agent itself.
        if (ua_)
            mem_deref(ua_);
        // Lets the loop deal with what the shutdown set off while core_ still exists.
        ReLoopRun(50);
    }
    // Appends "=p2p" to whatever is passed. "presence" gives ";presence=p2p", while
    // "dlginfo=x;other" gives ";dlginfo=x;other=p2p", a contact whose dlginfo value is not p2p.
    std::string Bob(const char* param) const
    {
        return "<sip:bob@127.0.0.1:" + std::to_string(peerPort_) + ">;" + param + "=p2p";
    }
    // The peer reads bodies from files, so the text is written to the temporary directory and its
    // path goes into the NOTIFY description.
    std::string Body(const std::string& name, const std::string& text)
    {
        const std::string path = dir_.file(name);
        EXPECT_TRUE(WriteFileBytes(path, text));
        return path;
    }
    // Runs the peer with these NOTIFYs to its end.
    std::map<std::string, std::string> RunPeer(const std::vector<std::string>& notifies,
                                               int answer = 200)
    {
        // The answer is the status that the peer gives to the SUBSCRIBE. What follows "--" is one
        // description per NOTIFY, in sending order.
        std::vector<std::string> argv = {
            "perl",     PeerScript("notifier_peer.pl"), "--port", std::to_string(peerPort_),
            "--answer", std::to_string(answer),         "--"};
        for (const auto& n : notifies)
            argv.push_back(n);
        Process peer;
        EXPECT_TRUE(peer.Start(argv)) << peer.Error();
        // The peer has to be listening before the loop below lets the engine send its SUBSCRIBE.
        EXPECT_TRUE(peer.WaitForOutput("READY", 5000)) << peer.Output();
        EXPECT_TRUE(
            ReLoopRunUntil([&] { return peer.Output().find("DONE") != std::string::npos; }, 20000))
            << peer.Output();
        // The peer is done once it has its last reply, but the engine may still have timers and
        // callbacks to run.
        ReLoopRun(200);
        return parse(peer.Output());
    }

    UaHarness core_;
    struct ua* ua_ = nullptr;
    unsigned short peerPort_ = 0;
    TempDir dir_;
};

// The basic status is open, but the busy activity decides: the contact is reported in state 3, not
// in state 1 as for open_doc.
const char* open_busy = "<?xml version=\"1.0\"?><presence xmlns=\"urn:ietf:params:xml:ns:pidf\" "
                        "xmlns:rpid=\"urn:ietf:params:xml:ns:pidf:rpid\" entity=\"sip:bob@h\">"
                        "<tuple id=\"t\"><status><basic>open</basic></status></tuple>"
                        "<rpid:busy/><note>In a call</note></presence>";
const char* open_doc =
    "<?xml version=\"1.0\"?><presence xmlns=\"urn:ietf:params:xml:ns:pidf\" entity=\"sip:bob@h\">"
    "<tuple id=\"t\"><status><basic>open</basic></status></tuple></presence>";
// Its status element reads open like the one above, yet the test below expects a 400 and no report
// for it.
const char* doctype_doc =
    "<?xml version=\"1.0\"?><!DOCTYPE presence [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
    "<presence><tuple id=\"t\"><status><basic>open</basic></status></tuple>"
    "<note>&x;</note></presence>";

TEST_F(Subscriptions, PresenceNotifiesReachTheContact)
{
    struct contact* c = nullptr;
    ASSERT_EQ(0, contact_add(&c, Bob("presence").c_str(), 7, on_dlginfo, on_presence));
    // This contact does not ask for presence, so no report may carry the number 8.
    ASSERT_EQ(0, contact_add(nullptr, "<sip:carol@127.0.0.1:9>", 8, on_dlginfo, on_presence));
    ASSERT_EQ(0, exports_presence.init());

    EnginePrintCapture cap;
    // Each description holds the content type, the Subscription-State value and the path of the
    // body, parted by bars. The fourth differs in letter case and has a charset parameter, neither
    // of which may matter. The last has no path and so no body.
    const auto got = RunPeer({
        "application/pidf+xml|active;expires=600|" + Body("busy.xml", open_busy),
        "text/plain|active;expires=600|" + Body("open.xml", open_doc),
        "application/pidf+xml|active;expires=600|" + Body("doctype.xml", doctype_doc),
        "Application/PIDF+XML;charset=UTF-8|active;expires=600|" + Body("open2.xml", open_doc),
        "application/pidf+xml|terminated;reason=rejected|",
    });

    // at() throws on a missing key; with an empty string the checks below fail and the test goes
    // on.
    const std::string sub = got.count("SUBSCRIBE") ? got.at("SUBSCRIBE") : "";
    EXPECT_NE(std::string::npos, sub.find("SUBSCRIBE sip:bob@127.0.0.1:")) << sub;
    EXPECT_NE(std::string::npos, sub.find("Event: presence\r\n")) << sub;
    EXPECT_NE(std::string::npos, sub.find("Accept: application/pidf+xml\r\n")) << sub;
    EXPECT_NE(std::string::npos, sub.find("Expires: 600\r\n")) << sub;
    EXPECT_NE(std::string::npos, sub.find("From: <sip:alice@127.0.0.1:")) << sub;

    // One entry is the SUBSCRIBE and the other five are the replies. This has to stop the test if
    // one is missing, since at() is used from here on.
    ASSERT_EQ(5u, got.size() - 1) << cap.all();
    EXPECT_EQ(0u, got.at("NOTIFY 1").find("200\n"));
    EXPECT_EQ(0u, got.at("NOTIFY 2").find("415\n"));
    // A refusal for the content type names the type that would have been accepted.
    EXPECT_NE(std::string::npos,
              got.at("NOTIFY 2").find("Accept: application/pidf+xml\r\nContent-Length: 0\r\n"));
    EXPECT_EQ(0u, got.at("NOTIFY 3").find("400\n"));
    EXPECT_EQ(0u, got.at("NOTIFY 4").find("200\n"));
    EXPECT_EQ(0u, got.at("NOTIFY 5").find("200\n"));

    // Busy, then (wrong type and refused body change nothing) Online, then
    // the final NOTIFY's empty body and the loss of the subscription.
    const std::vector<std::string> want = {"P 7 3 In a call", "P 7 1 ", "P 7 2 ", "P 7 0 "};
    EXPECT_EQ(want, reports) << cap.all();
    EXPECT_EQ(1u, cap.count("presence: unsupported content-type: 'text/plain'\n"));
    // The first state a contact gets is reported to the callback but not logged as a change.
    EXPECT_EQ(0u, cap.count("changed status from Unknown"));
    EXPECT_EQ(1u, cap.count("> changed status from Busy to Online (note: )\n")) << cap.all();
    // An end announced by the notifier does not count as a failure, even though the wait that
    // follows is long.
    EXPECT_EQ(0u, presence_failures(c));
    // Rejected: the next attempt in an hour.
    EXPECT_EQ(3600000u, presence_wait_ms(c));
}

TEST_F(Subscriptions, DialogInfoNotifyGivesStateAndRemoteParty)
{
    struct contact* c = nullptr;
    ASSERT_EQ(0, contact_add(&c, Bob("dlginfo").c_str(), 3, on_dlginfo, on_presence));
    ASSERT_EQ(0, exports_dialog_info.init());

    const std::string doc =
        "<?xml version=\"1.0\"?><dialog-info xmlns=\"urn:ietf:params:xml:ns:dialog-info\" "
        "version=\"1\" state=\"full\" entity=\"sip:bob@h\"><dialog id=\"1\" "
        "direction=\"recipient\"><state>confirmed</state><remote><identity display=\"Carol\">"
        "sip:carol@h</identity></remote></dialog></dialog-info>";
    EnginePrintCapture cap;
    // The same document goes out twice. Under the presence type it is refused, so the label
    // decides and not the content.
    const auto got = RunPeer({
        "application/dialog-info+xml|active;expires=600|" + Body("d.xml", doc),
        "application/pidf+xml|active;expires=600|" + Body("d2.xml", doc),
    });
    const std::string sub = got.count("SUBSCRIBE") ? got.at("SUBSCRIBE") : "";
    EXPECT_NE(std::string::npos, sub.find("Event: dialog\r\n")) << sub;
    EXPECT_NE(std::string::npos, sub.find("Accept: application/dialog-info+xml\r\n")) << sub;
    ASSERT_EQ(1u, got.count("NOTIFY 2")) << cap.all();
    EXPECT_EQ(0u, got.at("NOTIFY 1").find("200\n"));
    EXPECT_EQ(0u, got.at("NOTIFY 2").find("415\n"));
    EXPECT_NE(
        std::string::npos,
        got.at("NOTIFY 2").find("Accept: application/dialog-info+xml\r\nContent-Length: 0\r\n"));
    // There is one report, from the first NOTIFY: confirmed is state 3 and recipient is direction
    // 2.
    const std::vector<std::string> want = {"D 3 3 2 sip:carol@h Carol"};
    EXPECT_EQ(want, reports);
}

// A refused SUBSCRIBE is a failure: the contact hears of the loss and the
// next attempt comes after 30 s.
TEST_F(Subscriptions, RefusedSubscriptionWaitsByFailureCount)
{
    struct contact* c = nullptr;
    ASSERT_EQ(0, contact_add(&c, Bob("presence").c_str(), 5, on_dlginfo, on_presence));
    ASSERT_EQ(0, exports_presence.init());
    // With no NOTIFY to send, the peer just refuses the SUBSCRIBE with 403.
    RunPeer({}, 403);
    // The peer may be done before the engine has handled the refusal, so the count is waited for.
    ASSERT_TRUE(ReLoopRunUntil([&] { return presence_failures(c) == 1; }, 5000));
    EXPECT_EQ(30000u, presence_wait_ms(c));
    const std::vector<std::string> want = {"P 5 0 "};
    EXPECT_EQ(want, reports);
}

// Without a user agent each attempt fails: 30 s, then 300 s between tries.
TEST_F(Subscriptions, NoUserAgentCountsAsFailure)
{
    // Released before the module starts, so that its very first attempt finds no user agent. The
    // null keeps TearDown from releasing it again.
    mem_deref(ua_);
    ua_ = nullptr;
    struct contact* c = nullptr;
    ASSERT_EQ(0, contact_add(&c, Bob("dlginfo").c_str(), 5, on_dlginfo, on_presence));
    struct contact* other = nullptr;
    ASSERT_EQ(0, contact_add(&other, Bob("dlginfo=x;other").c_str(), 6, on_dlginfo, on_presence));
    EnginePrintCapture cap;
    ASSERT_EQ(0, exports_dialog_info.init());
    // Zero means the contact is watched and has not failed yet; -1 means the module does not watch
    // it at all.
    EXPECT_EQ(0, dialog_info_failures(c));
    EXPECT_EQ(-1, dialog_info_failures(other)) << "its line does not ask for dialog-info";
    EXPECT_EQ(1000u, dialog_info_wait_ms(c)) << "the first attempt a second after the start";
    // The first attempt is due after one second, so five are plenty.
    ASSERT_TRUE(ReLoopRunUntil([&] { return dialog_info_failures(c) == 1; }, 5000));
    EXPECT_EQ(1u, cap.count("dialog-info: no UA found\n"));
    EXPECT_EQ(30000u, dialog_info_wait_ms(c));
    EXPECT_TRUE(reports.empty()) << "a failed attempt is no loss of a subscription";
}

TEST_F(Subscriptions, ContactLineThatDoesNotDecodeIsNotAdded)
{
    EnginePrintCapture cap;
    EXPECT_NE(0, contact_add(nullptr, "", 1, on_dlginfo, on_presence));
    EXPECT_EQ(1u, cap.count("contact: decode error ''\n"));
    // A line that fails must not leave a half-made contact in the list.
    EXPECT_TRUE(list_isempty(contact_list()));
}

// Other parties' presence subscriptions get our fixed "open" document;
// other packages are refused.
TEST_F(Subscriptions, NotifierAnswersWithTheOpenDocument)
{
    ASSERT_EQ(0, exports_presence.init());
    const std::string ours = "127.0.0.1:" + std::to_string(core_.SipPort());
    {
        // Each block has its own SIPp run and its own capture, so messages from the first cannot
        // count in the second.
        Sipp uac(
            "subscribe.xml", ours,
            {"-s", "alice", "-key", "event", "presence", "-key", "accept", "application/pidf+xml"});
        ASSERT_TRUE(uac.Start()) << uac.Error();
        EnginePrintCapture cap;
        // With the trace on, each message the engine sends is printed with "TX to". Two are
        // expected here: the answer to the SUBSCRIBE and the NOTIFY.
        ua_set_sip_trace(true);
        ASSERT_TRUE(ReLoopRunUntil([&] { return cap.count("TX to") >= 2; }, 10000)) << cap.all();
        // Gives the answer to the NOTIFY time to come back and be handled before the loop stops
        // for good.
        ReLoopRun(200);
        ua_set_sip_trace(false);
        EXPECT_EQ(0, uac.Wait(10000)) << uac.Report();
        const std::string msgs = uac.Messages();
        EXPECT_NE(std::string::npos, msgs.find("SIP/2.0 200 OK")) << msgs;
        EXPECT_NE(std::string::npos, msgs.find("Content-Type: application/pidf+xml")) << msgs;
        EXPECT_NE(std::string::npos, msgs.find("<basic>open</basic>")) << msgs;
        EXPECT_NE(std::string::npos, msgs.find("<dm:person id=\"p4159\">")) << msgs;
    }
    {
        Sipp uac("subscribe.xml", ours,
                 {"-s", "alice", "-key", "event", "message-summary", "-key", "accept",
                  "application/simple-message-summary"});
        EnginePrintCapture cap;
        // One message is enough this time, since a refused subscription gets no NOTIFY. The
        // refusal is read from the engine's own trace and not from SIPp's result.
        ua_set_sip_trace(true);
        ASSERT_TRUE(uac.Start()) << uac.Error();
        ASSERT_TRUE(ReLoopRunUntil([&] { return cap.count("TX to") >= 1; }, 10000)) << cap.all();
        ua_set_sip_trace(false);
        EXPECT_EQ(1u, cap.count("SIP/2.0 400 Bad Presence")) << cap.all();
    }
}

// The Call-ID is what tells these subscribers apart, so each call with a new one asks for a new
// subscription.
std::string PresenceSubscribe(const RawSipPeer& peer, const std::string& callId)
{
    return peer.Request("SUBSCRIBE", "alice", callId, 1,
                        "Event: presence\nExpires: 600\nAccept: application/pidf+xml\n");
}

// Strangers may subscribe, but only so many at once: the rest are asked to
// come back later instead of being kept and notified.
TEST_F(Subscriptions, PresenceSubscribersAreCapped)
{
    ASSERT_EQ(0, exports_presence.init());
    RawSipPeer peer(core_.SipPort());
    ASSERT_TRUE(peer.Ok());
    // Fills all 32 places. Each answer is awaited before the next request goes out, so a reply
    // belongs to the request just sent.
    for (int i = 0; i < 32; i++) {
        const std::string callId = "cap-" + std::to_string(i);
        ASSERT_TRUE(peer.Send(PresenceSubscribe(peer, callId)));
        // The blank after the version picks out status lines. A NOTIFY also contains "SIP/2.0",
        // but there a line end or a slash follows it.
        const auto reply = peer.WaitFor("SIP/2.0 ", 5000);
        ASSERT_TRUE(reply) << callId << "\n" << peer.Seen();
        ASSERT_EQ(200, SipStatus(*reply)) << *reply;
    }
    // Starts after the accepted ones, so the single log line counted below comes from the three
    // refusals.
    EnginePrintCapture cap;
    for (int i = 32; i < 35; i++) {
        const std::string callId = "cap-" + std::to_string(i);
        ASSERT_TRUE(peer.Send(PresenceSubscribe(peer, callId)));
        const auto refused = peer.WaitFor("SIP/2.0 ", 5000);
        ASSERT_TRUE(refused) << callId << "\n" << peer.Seen();
        EXPECT_EQ(503, SipStatus(*refused)) << *refused;
        EXPECT_EQ("600", SipHeader(*refused, "Retry-After")) << *refused;
    }
    // A flood of them is one line in the log.
    EXPECT_EQ(1u, cap.count("presence: 32 subscribers")) << cap.all();
}

// Once the user agents stop no new presence subscription is taken, not even
// when the stop is forced and the user agents stay.
TEST_F(Subscriptions, NoPresenceSubscriptionIsTakenWhileStopping)
{
    ASSERT_EQ(0, module_load(nullptr, "presence"));
    // The argument forces the stop. The SIP port still answers afterwards, which the request below
    // relies on.
    ua_stop_all(true);
    RawSipPeer peer(core_.SipPort());
    ASSERT_TRUE(peer.Ok());
    ASSERT_TRUE(peer.Send(PresenceSubscribe(peer, "stopping")));
    const auto reply = peer.WaitFor("SIP/2.0 ", 5000);
    ASSERT_TRUE(reply) << peer.Seen();
    // The exact code is left open; what matters is that the subscription is not accepted and that
    // no NOTIFY follows.
    EXPECT_NE(200, SipStatus(*reply)) << *reply;
    EXPECT_EQ(std::string::npos, peer.Seen().find("NOTIFY ")) << peer.Seen();
}

} // namespace
