// In-dialog features against a SIPp peer: hold and resume by re-INVITE,
// DTMF by INFO, blind transfer out by REFER with the sipfrag NOTIFYs.

#include <gtest/gtest.h>
#include <string>

extern "C" {
#include <re.h>
}

#include "engine/ua/call.h"
#include "engine/ua/ua.h"
#include "tests/support/EnginePrint.h"
#include "tests/support/Sipp.h"
#include "tests/support/UaHarness.h"

namespace {

class CallDialogTest : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_EQ(0, core_.Error()); }
    void TearDown() override { mem_deref(ua_); }

    // A user agent with the account parameters that calls the peer and
    // waits until the call is established.
    void CallUp(Sipp& sipp, const char* params)
    {
        ASSERT_EQ(0, ua_alloc(&ua_, params, nullptr, "alice"));
        ASSERT_TRUE(sipp.Start()) << sipp.Error();
        const std::string target = "sip:bob@" + sipp.HostPort();
        ASSERT_EQ(0, ua_connect(ua_, &call_, nullptr, target.c_str(), nullptr, nullptr));
        ASSERT_TRUE(core_.WaitFor(UA_EVENT_CALL_ESTABLISHED, 10000)) << sipp.Report();
    }

    UaHarness core_;
    struct ua* ua_ = nullptr;
    struct call* call_ = nullptr;
};

TEST_F(CallDialogTest, HoldResumeInfoAndTransferSeenByThePeer)
{
    Sipp sipp("uas_hold_info_refer.xml");
    ASSERT_NO_FATAL_FAILURE(CallUp(sipp, "<sip:alice@127.0.0.1>;regint=0;dtmf_tx_format=1"));

    auto messages_with = [&](const std::string& text, size_t n) {
        return ReLoopRunUntil(
            [&] {
                const std::string m = sipp.Messages();
                size_t count = 0;
                for (size_t p = m.find(text); p != std::string::npos; p = m.find(text, p + 1))
                    ++count;
                return count >= n;
            },
            5000);
    };

    ASSERT_EQ(0, call_hold(call_, true));
    EXPECT_TRUE(call_is_onhold(call_));
    ASSERT_TRUE(messages_with("a=sendonly", 1)) << sipp.Report();
    ASSERT_TRUE(messages_with("a=recvonly", 1));
    ReLoopRun(200);

    ASSERT_EQ(0, call_hold(call_, false));
    EXPECT_FALSE(call_is_onhold(call_));
    ASSERT_TRUE(messages_with("o=sipp 1 3", 1)) << sipp.Report();
    ReLoopRun(200);

    // With the SIP INFO method: 'R' is refused, key 0 sends nothing.
    EXPECT_EQ(EINVAL, call_send_digit(call_, 'R'));
    EXPECT_EQ(0, call_send_digit(call_, 0));
    ASSERT_EQ(0, call_send_digit(call_, '5'));
    ASSERT_TRUE(messages_with("Signal=5\r\nDuration=160", 1)) << sipp.Report();
    EXPECT_NE(std::string::npos, sipp.Messages().find("Content-Type: application/dtmf-relay"));
    ReLoopRun(200);

    // Blind transfer: a bare number becomes a user at the account's host.
    ASSERT_EQ(0, call_transfer(call_, "900"));
    ASSERT_TRUE(core_.WaitFor(UA_EVENT_CALL_CLOSED, 10000)) << sipp.Report();
    EXPECT_EQ("Call transfered", core_.Last(UA_EVENT_CALL_CLOSED));
    EXPECT_EQ(nullptr, ua_call(ua_));
    EXPECT_NE(std::string::npos, sipp.Messages().find("Refer-To: sip:900@127.0.0.1"));

    EXPECT_EQ(0, sipp.Wait(10000)) << sipp.Report();
    // Re-INVITE answers establish nothing a second time.
    EXPECT_EQ(1u, core_.Count(UA_EVENT_CALL_ESTABLISHED));
}

// A transfer target with a line break or a blank would end the Refer-To
// header early or add header lines of the caller's making: it goes out
// escaped, one header line, and the transfer still runs.
TEST_F(CallDialogTest, TransferTargetThatWouldBreakTheHeaderGoesOutEscaped)
{
    Sipp sipp("uas_refer_only.xml");
    ASSERT_NO_FATAL_FAILURE(CallUp(sipp, "<sip:alice@127.0.0.1>;regint=0"));

    ASSERT_EQ(0, call_transfer(call_, "sip:900@127.0.0.1;x=a b\r\nX-Evil: 1"));
    ASSERT_TRUE(core_.WaitFor(UA_EVENT_CALL_CLOSED, 10000)) << sipp.Report();
    EXPECT_EQ(0, sipp.Wait(10000)) << sipp.Report();
    const std::string m = sipp.Messages();
    EXPECT_EQ(std::string::npos, m.find("\nX-Evil")) << m;
    EXPECT_NE(std::string::npos, m.find("Refer-To: sip:900@127.0.0.1;x=a%20b%0D%0AX-Evil:%201\r\n"))
        << m;
}

TEST_F(CallDialogTest, ReferInTheDialogStartsTheNewCallAndReportsIt)
{
    ASSERT_EQ(0, ua_alloc(&ua_, "<sip:alice@127.0.0.1>;regint=0", nullptr, "alice"));
    Sipp target("uas_answer.xml");
    ASSERT_TRUE(target.Start()) << target.Error();
    const std::string target_uri = "sip:carol@" + target.HostPort();

    Sipp caller("uac_refer.xml", "127.0.0.1:" + std::to_string(core_.SipPort()),
                {"-s", "alice", "-key", "target", target_uri});
    ASSERT_TRUE(caller.Start()) << caller.Error();

    ASSERT_TRUE(core_.WaitFor(UA_EVENT_CALL_INCOMING, 10000)) << caller.Report();
    struct call* first = ua_call(ua_);
    ASSERT_EQ(0, ua_answer(ua_, first, nullptr, nullptr));

    // The REFER starts a call to the target; the event names the new call.
    ASSERT_TRUE(core_.WaitFor(UA_EVENT_CALL_TRANSFER, 10000)) << caller.Report();
    EXPECT_EQ("<" + target_uri + ">", core_.Last(UA_EVENT_CALL_TRANSFER));
    struct call* second = nullptr;
    for (const auto& e : core_.Events()) {
        if (e.ev == UA_EVENT_CALL_TRANSFER)
            second = e.call;
    }
    ASSERT_NE(nullptr, second);
    EXPECT_NE(first, second);

    // Established at the target: the caller hears 200 OK and hangs up.
    ASSERT_TRUE(core_.WaitFor(UA_EVENT_CALL_ESTABLISHED, 10000, 2)) << target.Report();
    // Its BYE needs our loop running: wait for the closed call first.
    ASSERT_TRUE(core_.WaitFor(UA_EVENT_CALL_CLOSED, 10000)) << caller.Report();
    ASSERT_EQ(second, ua_call(ua_));
    EXPECT_EQ(0, caller.Wait(10000)) << caller.Report();

    ua_hangup(ua_, second, 0, nullptr);
    EXPECT_EQ(0, target.Wait(10000)) << target.Report();
}

} // namespace
