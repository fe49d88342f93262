// A registered account calling through kamailio as its outbound proxy,
// which challenges the INVITE: the proxy's challenge is answered.

#include <gtest/gtest.h>
#include <memory>
#include <string>

extern "C" {
#include <re.h>
}

#include "engine/ua/call.h"
#include "engine/ua/ua.h"
#include "tests/support/EnginePrint.h"
#include "tests/support/Kamailio.h"
#include "tests/support/Sipp.h"
#include "tests/support/UaHarness.h"

namespace {

TEST(CallProxyTest, ChallengedInviteThroughOwnProxyReachesThePeer)
{
    UaHarness core;
    ASSERT_EQ(0, core.Error());
    KamailioOptions opt;
    opt.users = {{"alice", "alicepw"}};
    opt.callAuth = true;
    Kamailio kam(opt);
    ASSERT_TRUE(kam.Start()) << kam.Error();

    Sipp bob("uas_answer.xml");
    ASSERT_TRUE(bob.Start()) << bob.Error();

    EnginePrintCapture cap;
    struct ua* ua = nullptr;
    const std::string account = "<sip:alice@" + kam.HostPort() +
                                ";transport=udp>;regint=60;outbound1=sip:" + kam.HostPort();
    ASSERT_EQ(0, ua_alloc(&ua, account.c_str(), "alicepw", "alice"));
    ASSERT_TRUE(core.WaitFor(UA_EVENT_REGISTER_OK, 10000)) << kam.Output();

    ua_set_sip_trace(true);
    struct call* call = nullptr;
    const std::string target = "sip:bob@" + bob.HostPort();
    ASSERT_EQ(0, ua_connect(ua, &call, nullptr, target.c_str(), nullptr, nullptr));
    ASSERT_TRUE(core.WaitFor(UA_EVENT_CALL_ESTABLISHED, 10000)) << kam.Output() << bob.Report();
    ua_set_sip_trace(false);
    EXPECT_EQ(0u, cap.count("call: challenge"));
    EXPECT_GE(cap.count("407 Proxy Authentication Required"), 1u);
    EXPECT_GE(cap.count("Proxy-Authorization: Digest username=\"alice\""), 1u);
    EXPECT_TRUE(kam.WaitForOutput("vorn-peer: INVITE sip:bob@", 10000));
    // kamailio relays in several processes: hang up only once it has
    // passed the ACK on, so the BYE cannot overtake it.
    EXPECT_TRUE(kam.WaitForOutput("vorn-peer: ACK", 10000)) << kam.Output();
    ReLoopRunUntil([] { return false; }, 200);

    ua_hangup(ua, call, 0, nullptr);
    EXPECT_EQ(0, bob.Wait(10000)) << bob.Report();
    mem_deref(ua);
}

} // namespace
