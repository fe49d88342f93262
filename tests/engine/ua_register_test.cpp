// Registration of one account with kamailio as the registrar (digest
// authentication), its refresh texts, failures and unregistration.

#include <gtest/gtest.h>
#include <string>

extern "C" {
#include <re.h>
}

#include "engine/ua/account.h"
#include "engine/ua/ua.h"
#include "tests/support/EnginePrint.h"
#include "tests/support/FreePort.h"
#include "tests/support/Kamailio.h"
#include "tests/support/UaHarness.h"

namespace {

class UaRegisterTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(0, core_.Error());
        KamailioOptions opt;
        opt.users = {{"alice", "alicepw"}, {"carol", ""}};
        kam_ = std::make_unique<Kamailio>(opt);
        ASSERT_TRUE(kam_->Start()) << kam_->Error();
    }

    std::string account(const std::string& extra = "") const
    {
        return "<sip:alice@" + kam_->HostPort() + ";transport=udp>" + extra;
    }

    UaHarness core_;
    std::unique_ptr<Kamailio> kam_;
    struct ua* ua_ = nullptr;
};

TEST_F(UaRegisterTest, RegistersWithDigestAndAllowHeader)
{
    EnginePrintCapture cap;
    ASSERT_EQ(0, ua_alloc(&ua_, account(";regint=60").c_str(), "alicepw", "alice"));
    ASSERT_TRUE(core_.WaitFor(UA_EVENT_REGISTER_OK, 10000));

    EXPECT_EQ(1u, core_.Count(UA_EVENT_REGISTERING));
    EXPECT_EQ("200 OK", core_.Last(UA_EVENT_REGISTER_OK).substr(0, 6));
    EXPECT_EQ(0u, core_.Count(UA_EVENT_REGISTER_FAIL));
    EXPECT_TRUE(ua_isregistered(ua_));
    // The registrar's answering address is remembered as its own.
    EXPECT_EQ(1u, ua_account(ua_)->srv_addrc);
    // The binding line: id, transport, family, answer, one binding.
    EXPECT_EQ(1u, cap.count("alice@127.0.0.1: {0/UDP/v4} 200 "));
    EXPECT_EQ(1u, cap.count("[1 binding]"));
    EXPECT_TRUE(kam_->WaitForOutput("vorn-peer: REGISTER", 10000));

    // Our REGISTER carried the Allow header with every method.
    ua_set_sip_trace(true);
    core_.Clear();
    ASSERT_EQ(0, ua_register(ua_));
    ASSERT_TRUE(core_.WaitFor(UA_EVENT_REGISTER_OK, 10000));
    ua_set_sip_trace(false);
    EXPECT_GE(cap.count("Allow: INVITE,ACK,BYE,CANCEL,OPTIONS,REFER,"
                        "NOTIFY,SUBSCRIBE,INFO\r\n"),
              1u);
    // A new registration starts from status 0: the line comes again.
    EXPECT_EQ(2u, cap.count("{0/UDP/v4} 200 "));
    EXPECT_EQ(2u, core_.Count(UA_EVENT_REGISTERING) + 1);

    ASSERT_EQ(0, ua_unregister(ua_));
    EXPECT_EQ(1u, core_.Count(UA_EVENT_UNREGISTERING));
    EXPECT_EQ(1u, core_.Count(UA_EVENT_UNREGISTER_OK));
    EXPECT_FALSE(ua_isregistered(ua_));
    // libre takes the binding back at the registrar: expires=0.
    ua_set_sip_trace(true);
    ReLoopRun(500);
    ua_set_sip_trace(false);
    EXPECT_GE(cap.count("Expires: 0") + cap.count("expires=0"), 1u);

    mem_deref(ua_);
    EXPECT_EQ(nullptr, ua_); // the owner's pointer empties itself
}

TEST_F(UaRegisterTest, WrongPasswordFailsWithTheAnswer)
{
    ASSERT_EQ(0, ua_alloc(&ua_, account(";regint=60").c_str(), "wrong", "alice"));
    ASSERT_TRUE(core_.WaitFor(UA_EVENT_REGISTER_FAIL, 10000));
    EXPECT_EQ(0u, core_.Count(UA_EVENT_REGISTER_OK));
    EXPECT_EQ("401 Unauthorized", core_.Last(UA_EVENT_REGISTER_FAIL));
    EXPECT_FALSE(ua_isregistered(ua_));
    mem_deref(ua_);
}

// An account without a password answers the challenge with the user and an
// empty password; the registrar decides.
TEST_F(UaRegisterTest, EmptyPasswordAnswersTheChallenge)
{
    const std::string aor = "<sip:carol@" + kam_->HostPort() + ";transport=udp>;regint=60";
    ASSERT_EQ(0, ua_alloc(&ua_, aor.c_str(), "", "carol"));
    ASSERT_TRUE(core_.WaitFor(UA_EVENT_REGISTER_OK, 10000)) << core_.Last(UA_EVENT_REGISTER_FAIL);
    EXPECT_TRUE(ua_isregistered(ua_));
    mem_deref(ua_);
}

TEST_F(UaRegisterTest, IntervalZeroSendsNothing)
{
    ASSERT_EQ(0, ua_alloc(&ua_, account(";regint=0").c_str(), "alicepw", "alice"));
    EXPECT_EQ(-1, ua_register(ua_));
    ReLoopRun(500);
    EXPECT_TRUE(core_.Events().empty());
    EXPECT_EQ(std::string::npos, kam_->Output().find("vorn-peer: REGISTER"));
    mem_deref(ua_);
}

TEST_F(UaRegisterTest, TransportErrorGives999AndErrorText)
{
    // Over TCP to a port where nobody listens: the connection fails.
    const unsigned short port = FreeLoopbackPort(SOCK_STREAM);
    const std::string acc =
        "<sip:alice@127.0.0.1:" + std::to_string(port) + ";transport=tcp>;regint=60";
    ASSERT_EQ(0, ua_alloc(&ua_, acc.c_str(), "alicepw", "alice"));
    ASSERT_TRUE(core_.WaitFor(UA_EVENT_REGISTER_FAIL, 10000));
    EXPECT_EQ("Connection refused", core_.Last(UA_EVENT_REGISTER_FAIL));
    EXPECT_FALSE(ua_isregistered(ua_));
    mem_deref(ua_);
}

TEST_F(UaRegisterTest, LongRegistrarAndContactParametersRegister)
{
    // No fixed limit on the registrar URI or the contact parameters.
    const std::string longparam(300, 'p');
    const std::string acc =
        "<sip:alice@" + kam_->HostPort() + ";transport=udp;x=" + longparam + ">;regint=60;regq=0.5";
    ASSERT_EQ(0, ua_alloc(&ua_, acc.c_str(), "alicepw", "alice"));
    ASSERT_TRUE(core_.WaitFor(UA_EVENT_REGISTER_OK, 10000));
    mem_deref(ua_);
}

TEST_F(UaRegisterTest, RegistersOverTcp)
{
    EnginePrintCapture cap;
    const std::string acc = "<sip:alice@" + kam_->HostPort() + ";transport=tcp>;regint=60";
    ASSERT_EQ(0, ua_alloc(&ua_, acc.c_str(), "alicepw", "alice"));
    ASSERT_TRUE(core_.WaitFor(UA_EVENT_REGISTER_OK, 10000)) << kam_->Output();
    EXPECT_EQ(1u, cap.count("{0/TCP/v4} 200 "));
    mem_deref(ua_);
}

} // namespace
