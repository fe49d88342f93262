// The user-agent layer without a peer: event fan-out, lookups, the
// Supported line, hang-up without calls, stopping.

#include <gtest/gtest.h>
#include <string>
#include <vector>

extern "C" {
#include <re.h>
}

#include "engine/ua/ua.h"
#include "engine/ua/ua_event.h"
#include "tests/support/EnginePrint.h"
#include "tests/support/UaHarness.h"

namespace {

// Checks the user-agent core inside one process, with no registrar or second endpoint. The tests
// that create agents first build a UaHarness and require its Error() to be 0, because the agents
// live in the state it sets up. Their accounts carry regint=0, so creating an agent raises no
// registration event and event counts start from zero. Handlers registered here write into a Seen
// through their opaque argument, while the harness keeps its own record of the same events.
struct Seen
{
    std::vector<std::string> lines;
};

// Joins the event name and its text with a colon. The text goes straight into a std::string, so it
// must not be null; an event raised without a format arrives as an empty string.
void recorder(struct ua*, enum ua_event ev, struct call*, const char* prm, void* arg)
{
    static_cast<Seen*>(arg)->lines.push_back(std::string(ua_event_name(ev)) + ":" + prm);
}

TEST(UaEventTest, HandlersInOrderWithTheSameCutText)
{
    UaHarness core; // its own recorder comes first
    ASSERT_EQ(0, core.Error());
    struct ua* ua = nullptr;
    ASSERT_EQ(0, ua_alloc(&ua, "<sip:a@127.0.0.1>;regint=0", nullptr, "a"));

    Seen first, second;
    EXPECT_EQ(EINVAL, uag_event_register(nullptr, nullptr));
    ASSERT_EQ(0, uag_event_register(recorder, &first));
    ASSERT_EQ(0, uag_event_register(recorder, &second));

    const std::string longtext(400, 'x');
    // The text is formatted once and cut: of 400 characters, 255 reach the handlers.
    ua_event_raise(ua, UA_EVENT_CALL_TRANSFER_OOD, nullptr, "%s", longtext.c_str());
    ua_event_raise(ua, UA_EVENT_REGISTERING, nullptr, nullptr);
    // An event without an agent reaches no handler, so the lists below hold two lines, not three.
    ua_event_raise(nullptr, UA_EVENT_REGISTER_OK, nullptr, "none");

    const std::vector<std::string> expected = {
        "UA_EVENT_CALL_TRANSFER_OOD:" + std::string(255, 'x'),
        "UA_EVENT_REGISTERING:",
    };
    EXPECT_EQ(expected, first.lines);
    EXPECT_EQ(expected, second.lines);
    EXPECT_EQ(2u, core.Events().size());
    mem_deref(ua);
}

TEST(UaEventTest, TwentyNames)
{
    // Indexed by enum value, so the order matters. Value 13, between CLOSED and DTMF_START, has no
    // name of its own and reads "?".
    const char* names[] = {
        "UA_EVENT_REGISTERING",
        "UA_EVENT_REGISTER_OK",
        "UA_EVENT_REGISTER_FAIL",
        "UA_EVENT_UNREGISTERING",
        "UA_EVENT_UNREGISTER_OK",
        "UA_EVENT_UNREGISTER_FAIL",
        "UA_EVENT_CALL_INCOMING",
        "UA_EVENT_CALL_OUTGOING",
        "UA_EVENT_CALL_TRYING",
        "UA_EVENT_CALL_RINGING",
        "UA_EVENT_CALL_PROGRESS",
        "UA_EVENT_CALL_ESTABLISHED",
        "UA_EVENT_CALL_CLOSED",
        "?",
        "UA_EVENT_CALL_DTMF_START",
        "UA_EVENT_CALL_DTMF_END",
        "UA_EVENT_CALL_TRANSFER",
        "UA_EVENT_CALL_TRANSFER_OOD",
        "UA_EVENT_CALL_REINVITE_RECEIVED",
        "UA_EVENT_AUDIO_ERROR",
    };
    // Must stop the test on a mismatch: the loop below runs to UA_EVENT_MAX and would read past
    // the array if the enum grew.
    ASSERT_EQ(20, UA_EVENT_MAX);
    for (int i = 0; i < UA_EVENT_MAX; ++i)
        EXPECT_STREQ(names[i], ua_event_name((enum ua_event)i)) << i;
    EXPECT_STREQ("?", ua_event_name(UA_EVENT_MAX));
}

TEST(UaCoreTest, FindByContactUserAccountUserOrAnswerAny)
{
    UaHarness core;
    ASSERT_EQ(0, core.Error());
    struct ua *a = nullptr, *b = nullptr, *any = nullptr;
    ASSERT_EQ(0, ua_alloc(&a, "<sip:alice@127.0.0.1>;regint=0", nullptr, "c-alice"));
    ASSERT_EQ(0, ua_alloc(&b, "<sip:bob@127.0.0.1>;regint=0", nullptr, nullptr));
    ASSERT_EQ(0, ua_alloc(&any, "<sip:any@127.0.0.1>;regint=0;answer_any=1", nullptr, "c-any"));

    // Built after the allocations because it copies the pointers. "C-ALICE" matches a contact user
    // and "BOB" an account user, both ignoring case; "nobody" matches neither and falls to the
    // answer_any agent.
    struct
    {
        const char* user;
        struct ua* expected;
    } cases[] = {
        {"C-ALICE", a}, {"alice", a}, {"BOB", b}, {"nobody", any}, {"c-any", any},
    };
    for (const auto& c : cases) {
        struct pl pl;
        pl_set_str(&pl, c.user);
        EXPECT_EQ(c.expected, uag_find(&pl)) << c.user;
    }
    // Without a contact user a unique one is made up.
    ASSERT_TRUE(ua_cuser(b));
    EXPECT_STRNE("", ua_cuser(b));
    EXPECT_STRNE("bob", ua_cuser(b));

    EXPECT_EQ(b, uag_find_aor("sip:bob@127.0.0.1"));
    // An empty address selects the first agent allocated.
    EXPECT_EQ(a, uag_find_aor(""));
    EXPECT_EQ(nullptr, uag_find_aor("sip:bob@127.0.0.2"));

    // With the answer_any agent gone, the same unknown user finds nothing, although two agents
    // remain.
    mem_deref(any);
    struct pl nobody;
    pl_set_str(&nobody, "nobody");
    EXPECT_EQ(nullptr, uag_find(&nobody));
    mem_deref(a);
    mem_deref(b);
}

TEST(UaCoreTest, SupportedLineAndHangupWithoutCall)
{
    UaHarness core;
    ASSERT_EQ(0, core.Error());
    struct ua* ua = nullptr;
    ASSERT_EQ(0, ua_alloc(&ua, "<sip:a@127.0.0.1>;regint=0", nullptr, "a"));

    char buf[64];
    // %H makes re_snprintf call the given print function with ua as its argument.
    re_snprintf(buf, sizeof(buf), "%H", ua_print_supported, ua);
    EXPECT_STREQ("Supported:\r\n", buf);

    ua_hangup(ua, nullptr, 0, nullptr); // nothing to end
    EXPECT_EQ(nullptr, ua_call(ua));
    EXPECT_EQ(ENOENT, ua_answer(ua, nullptr, nullptr, nullptr));
    EXPECT_TRUE(core.Events().empty());
    mem_deref(ua);
}

TEST(UaCoreTest, OutboundSipNatNeedsAnInstanceId)
{
    UaHarness core;
    ASSERT_EQ(0, core.Error());
    // Installed before the allocation, which prints the message while it fails.
    EnginePrintCapture cap;
    struct ua* ua = nullptr;
    EXPECT_NE(0, ua_alloc(&ua, "<sip:a@127.0.0.1>;regint=0;sipnat=outbound", nullptr, "a"));
    EXPECT_EQ(nullptr, ua);
    EXPECT_EQ(1u, cap.count("outbound requires valid UUID!"));
    // The failed agent must not stay behind in the global list.
    EXPECT_TRUE(uag_list()->head == nullptr);
}

TEST(UaCoreTest, GracefulStopDestroysUserAgents)
{
    UaHarness core;
    ASSERT_EQ(0, core.Error());
    EnginePrintCapture cap;
    struct ua *a = nullptr, *b = nullptr;
    ASSERT_EQ(0, ua_alloc(&a, "<sip:a@127.0.0.1>;regint=0", nullptr, "a"));
    ASSERT_EQ(0, ua_alloc(&b, "<sip:b@127.0.0.1>;regint=0", nullptr, "b"));

    // Destroys both agents itself, so no mem_deref follows. ua_alloc remembers the addresses of a
    // and b to clear them, so these variables must outlive the agents.
    ua_stop_all(false);
    EXPECT_EQ(nullptr, a); // owners' pointers emptied
    EXPECT_EQ(nullptr, b);
    // One event per agent, even though regint=0 means neither ever registered.
    EXPECT_EQ(2u, core.Count(UA_EVENT_UNREGISTERING));
    EXPECT_EQ(1u, cap.count("Stopping 2 useragents.. \n"));
    EXPECT_EQ(1u, cap.count("Useragent(s) stopped"));
}

} // namespace
