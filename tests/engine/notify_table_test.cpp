/*
 * Tests the table that hands a SIP NOTIFY to a handler chosen by event package: its limits, its
 * name matching and the replies that leave the stack. The handlers append a word to a shared list,
 * which shows who was called and in what order. Two tests call the dispatcher directly with null
 * stack and message pointers, so their handlers must not use them. The last one sends requests
 * from a Perl peer to a loopback stack and compares the replies.
 */
#include "engine/ua/notify_table.h"
#include "tests/support/FreePort.h"
#include "tests/support/LoopbackSipStack.h"
#include "tests/support/NotifyPeerRun.h"
#include "tests/support/PrintCapture.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <vector>

namespace {

std::vector<std::string> handled;

int takeMwi(struct sip* sip, const struct sip_msg* msg)
{
    handled.push_back("mwi");
    sip_reply(sip, msg, 200, "OK");
    // Zero means the request is dealt with, so the handler must have sent the final reply itself.
    return 0;
}

int takeTalk(struct sip* sip, const struct sip_msg* msg)
{
    handled.push_back("talk");
    sip_reply(sip, msg, 200, "OK");
    return 0;
}

// Looks at the request and declines it without replying.
int decline(struct sip* sip, const struct sip_msg* msg)
{
    (void)sip;
    (void)msg;
    handled.push_back("decline");
    // A nonzero result leaves the reply to the table, which answers with 481 or 400 in the peer
    // test.
    return 1;
}

int other(struct sip*, const struct sip_msg*)
{
    handled.push_back("other");
    return 0;
}

class NotifyTable : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        handled.clear();
        // The table outlives a single test, so entries are removed both before and after each one.
        sipevent_notify_handlers_clear();
    }
    void TearDown() override { sipevent_notify_handlers_clear(); }
};

// The result points into value instead of holding a copy, so value must outlive it.
struct sipevent_event eventOf(const char* value)
{
    struct sipevent_event ev;
    struct pl pl;
    pl_set_str(&pl, value);
    EXPECT_EQ(0, sipevent_event_decode(&ev, &pl)) << value;
    return ev;
}

TEST_F(NotifyTable, EightEntriesAndNamesBelow128Characters)
{
    // A name that is too long or null gives -2, a full table -1.
    EXPECT_EQ(-2, sipevent_notify_handler_add(std::string(128, 'n').c_str(), other));
    EXPECT_EQ(-2, sipevent_notify_handler_add(nullptr, other));
    EXPECT_EQ(0, sipevent_notify_handler_add(std::string(127, 'n').c_str(), other));
    // Adds pkg1 to pkg7; with the long name that makes eight entries, so "ninth" finds no room.
    for (int i = 1; i < 8; i++)
        EXPECT_EQ(0, sipevent_notify_handler_add(("pkg" + std::to_string(i)).c_str(), other)) << i;
    EXPECT_EQ(-1, sipevent_notify_handler_add("ninth", other));

    // The refused ones were not stored; the accepted long name works.
    struct sipevent_event ev = eventOf("ninth");
    EXPECT_EQ(ENOENT, sipevent_notify_dispatch(nullptr, nullptr, &ev));
    std::string longName(127, 'N'); // the event slices point into it
    ev = eventOf(longName.c_str());
    EXPECT_EQ(0, sipevent_notify_dispatch(nullptr, nullptr, &ev));
    EXPECT_EQ(std::vector<std::string>{"other"}, handled);

    // Clearing gives all eight entries back.
    EXPECT_EQ(0, sipevent_notify_handlers_clear());
    ev = eventOf("pkg1");
    EXPECT_EQ(ENOENT, sipevent_notify_dispatch(nullptr, nullptr, &ev));
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(0, sipevent_notify_handler_add(("again" + std::to_string(i)).c_str(), other));
}

TEST_F(NotifyTable, DispatchMatchesThePackageWithoutCaseAndOverItsWholeLength)
{
    ASSERT_EQ(0, sipevent_notify_handler_add("message-summary", decline));
    ASSERT_EQ(0, sipevent_notify_handler_add("talk", other));
    // A duplicate is accepted with 0, not reported as an error.
    ASSERT_EQ(0, sipevent_notify_handler_add("TALK", decline)); // the first one stays in force

    // The ";id=4" parameter is not part of the package name. "tal" and "talks" show that a prefix
    // does not match in either direction. The handler's own result, such as 1 from decline, is
    // passed through.
    struct Case
    {
        const char* event;
        int result;
        const char* handler;
    } cases[] = {
        {"message-summary", 1, "decline"},
        {"Message-Summary;id=4", 1, "decline"},
        {"talk", 0, "other"},
        {"Talk", 0, "other"},
        {"tal", ENOENT, nullptr},
        {"talks", ENOENT, nullptr},
        {"message", ENOENT, nullptr},
    };
    for (const Case& c : cases) {
        handled.clear();
        struct sipevent_event ev = eventOf(c.event);
        EXPECT_EQ(c.result, sipevent_notify_dispatch(nullptr, nullptr, &ev)) << c.event;
        if (c.handler) {
            EXPECT_EQ(std::vector<std::string>{c.handler}, handled) << c.event;
        } else {
            EXPECT_TRUE(handled.empty()) << c.event;
        }
    }
}

// NOTIFY requests from a real peer on loopback, through libre's receive
// path, our listener and libre's event socket.
struct PeerCase
{
    const char* peerCase; // EVENT|SUBSTATE|BODYSIZE for notify_peer.pl
    const char* status;   // the one final reply
    const char* handler;  // "" when no handler may see it
};

TEST_F(NotifyTable, NotifyOutsideSubscriptionsFromAPeer)
{
    ASSERT_EQ(0, sipevent_notify_handler_add("message-summary", takeMwi));
    ASSERT_EQ(0, sipevent_notify_handler_add("talk", takeTalk));
    ASSERT_EQ(0, sipevent_notify_handler_add("declined", decline));

    // A matching handler may accept a request without a subscription state. If none takes it, a
    // missing state gives 400 and a valid one 481. A bad event gives 489 even when the state is
    // missing too, and an unreadable state is refused before the handler sees it.
    const std::vector<PeerCase> cases = {
        {"message-summary|-|40", "SIP/2.0 200 OK", "mwi"},
        {"MESSAGE-SUMMARY|-|0", "SIP/2.0 200 OK", "mwi"},
        {"message-summary;id=7|-|0", "SIP/2.0 200 OK", "mwi"},
        {"talk|active;expires=60|0", "SIP/2.0 200 OK", "talk"},
        {"talk|terminated;reason=noresource|0", "SIP/2.0 200 OK", "talk"},
        {"presence|-|0", "SIP/2.0 400 Bad Subscription-State Header", ""},
        {"presence|active;expires=60|0", "SIP/2.0 481 Subscription Does Not Exist", ""},
        {"-|active|0", "SIP/2.0 489 Bad Event", ""},
        {"-|-|0", "SIP/2.0 489 Bad Event", ""},
        {"talk|@@@|0", "SIP/2.0 400 Bad Subscription-State Header", ""},
        {"declined|active|0", "SIP/2.0 481 Subscription Does Not Exist", "decline"},
        {"declined|-|0", "SIP/2.0 400 Bad Subscription-State Header", "decline"},
    };

    PrintCapture capture;
    LoopbackSipStack stack(true);
    ASSERT_TRUE(stack.ok()) << stack.error();
    unsigned short peerPort = FreeLoopbackPort(SOCK_DGRAM);
    std::vector<std::string> argv = {"perl",   PeerScript("notify_peer.pl"),
                                     "--port", std::to_string(peerPort),
                                     "--ua",   stack.hostPort(),
                                     "--"};
    for (const PeerCase& c : cases)
        argv.push_back(c.peerCase);
    Process peer;
    ASSERT_TRUE(peer.Start(argv)) << peer.Error();
    // The stack runs inside this process, so it has to be driven while the peer waits for replies.
    ASSERT_TRUE(stack.RunUntilExit(peer)) << peer.Output();
    ASSERT_EQ(0, peer.Wait(10000)) << peer.Output();

    std::map<int, NotifyPeerCase> got = ParseNotifyPeerOutput(peer.Output());
    std::vector<std::string> expectedHandlers;
    for (size_t i = 0; i < cases.size(); i++) {
        // The peer counts its cases from 1. A case missing from its output yields an empty entry
        // here, so the comparison fails with the case named.
        const NotifyPeerCase& r = got[static_cast<int>(i + 1)];
        EXPECT_EQ(cases[i].status, r.statusLine()) << cases[i].peerCase;
        // Cases without a handler add nothing, so the final comparison also proves that no handler
        // saw them.
        if (*cases[i].handler)
            expectedHandlers.push_back(cases[i].handler);
    }
    EXPECT_EQ(expectedHandlers, handled);

    // Exactly one reply per request left the stack, also where a handler
    // declined and the table answered in its place.
    std::string trace = capture.All();
    for (size_t i = 0; i < cases.size(); i++) {
        const NotifyPeerCase& r = got[static_cast<int>(i + 1)];
        // The closing "@" matters with twelve cases: without it the search for case 1 would also
        // match 10, 11 and 12.
        std::string callId =
            "notify-" + std::to_string(peer.Pid()) + "-" + std::to_string(i + 1) + "@";
        size_t replies = 0;
        for (size_t at = trace.find("TX to "); at != std::string::npos;
             at = trace.find("TX to ", at + 1)) {
            // An entry ends where a new line starts with "[". For the last entry find returns npos
            // and substr takes the rest of the trace.
            size_t next = trace.find("\n[", at);
            if (trace.substr(at, next - at).find(callId) != std::string::npos)
                replies++;
        }
        EXPECT_EQ(1u, replies) << cases[i].peerCase << "\n" << r.reply;
    }
}

} // namespace
