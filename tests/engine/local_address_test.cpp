// With a configured local address the engine is reached only there: the SDP
// of an OPTIONS answer and of a call, the media socket, Contact and Via all
// carry it, although the default route leaves by another interface.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sched.h>
#include <sstream>
#include <string>
#include <unistd.h>

extern "C" {
#include <re.h>
}

#include "engine/ua/ua.h"
#include "tests/support/RawSipPeer.h"
#include "tests/support/UaHarness.h"

/*
 * The test program takes a network of its own (a network namespace, so it
 * needs root): loopback, and a test interface with 192.0.2.10 that the
 * default route leaves by. The engine is configured for 127.0.0.1.
 */

namespace {

bool run(const std::string& cmd)
{
    return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0;
}

// The SDP's "m=audio" port.
unsigned AudioPort(const std::string& msg)
{
    const size_t p = msg.find("m=audio ");
    return p == std::string::npos ? 0 : static_cast<unsigned>(std::stoul(msg.substr(p + 8)));
}

// The local address of our UDP socket on that port, as the kernel lists it
// ("0100007F" is 127.0.0.1, "00000000" any address); "" when there is none.
std::string UdpBoundAddress(unsigned port)
{
    std::ifstream in("/proc/self/net/udp");
    std::string line;
    char want[8];
    snprintf(want, sizeof(want), ":%04X", port);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, local;
        fields >> slot >> local;
        if (local.size() > 5 && local.compare(local.size() - 5, 5, want) == 0)
            return local.substr(0, local.size() - 5);
    }
    return "";
}

class LocalAddress : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        if (geteuid() != 0) {
            skipReason = "needs root for a network namespace of its own";
            return;
        }
        if (unshare(CLONE_NEWNET) != 0) {
            skipReason = "unshare failed";
            return;
        }
        if (!run("ip link set lo up") || !run("ip link add v0 type veth peer name v1") ||
            !run("ip link set v0 up") || !run("ip link set v1 up") ||
            !run("ip addr add 192.0.2.10/24 dev v0") ||
            !run("ip route replace default via 192.0.2.1 dev v0"))
            skipReason = "cannot set up the test interface with ip(8)";
    }

    void SetUp() override
    {
        if (!skipReason.empty())
            GTEST_SKIP() << skipReason;
        core_ = std::make_unique<UaHarness>();
        ASSERT_EQ(0, core_->Error());
        peer_ = std::make_unique<RawSipPeer>(core_->SipPort());
        ASSERT_TRUE(peer_->Ok());
        ASSERT_EQ(0, ua_alloc(&ua_, "<sip:alice@127.0.0.1>;regint=0", nullptr, "alice"));
    }
    void TearDown() override
    {
        if (ua_)
            mem_deref(ua_);
        peer_.reset();
        core_.reset();
    }

    // The final answer to a request of ours (provisional ones skipped).
    std::optional<std::string> Answer()
    {
        auto answer = peer_->WaitFor("SIP/2.0 ", 3000);
        while (answer && SipStatus(*answer) < 200)
            answer = peer_->WaitFor("SIP/2.0 ", 3000);
        return answer;
    }

    static void ExpectOnlyTheConfiguredAddress(const std::string& msg, const char* what)
    {
        EXPECT_NE(std::string::npos, msg.find("c=IN IP4 127.0.0.1\r\n")) << what << "\n" << msg;
        EXPECT_NE(std::string::npos, msg.find(" IN IP4 127.0.0.1\r\ns=")) << what << ": o=\n"
                                                                          << msg;
        EXPECT_EQ(std::string::npos, msg.find("192.0.2.10")) << what << "\n" << msg;
    }

    static std::string skipReason;
    std::unique_ptr<UaHarness> core_;
    std::unique_ptr<RawSipPeer> peer_;
    struct ua* ua_ = nullptr;
};

std::string LocalAddress::skipReason;

TEST_F(LocalAddress, OptionsAnswerOffersTheConfiguredAddress)
{
    ASSERT_TRUE(peer_->Send(peer_->Request("OPTIONS", "alice", "opt1", 1)));
    const auto answer = Answer();
    ASSERT_TRUE(answer) << peer_->Seen();
    ASSERT_EQ(200, SipStatus(*answer)) << *answer;
    ExpectOnlyTheConfiguredAddress(*answer, "OPTIONS");
    EXPECT_NE(std::string::npos, SipHeader(*answer, "Contact").find("@127.0.0.1:")) << *answer;
}

TEST_F(LocalAddress, CallMediaAndDialogUseTheConfiguredAddress)
{
    ASSERT_TRUE(peer_->Send(peer_->Request("INVITE", "alice", "call1", 1, "", SdpOffer(40000))));
    ASSERT_TRUE(core_->WaitFor(UA_EVENT_CALL_INCOMING, 3000)) << peer_->Seen();
    ASSERT_EQ(0, ua_answer(ua_, nullptr, nullptr, nullptr));
    const auto ok = Answer();
    ASSERT_TRUE(ok) << peer_->Seen();
    ASSERT_EQ(200, SipStatus(*ok)) << *ok;
    ExpectOnlyTheConfiguredAddress(*ok, "200 to INVITE");
    EXPECT_NE(std::string::npos, SipHeader(*ok, "Contact").find("@127.0.0.1:")) << *ok;

    // The media socket listens where the SDP points, not on every address.
    const unsigned port = AudioPort(*ok);
    ASSERT_NE(0u, port) << *ok;
    EXPECT_EQ("0100007F", UdpBoundAddress(port)) << "RTP port " << port;

    ASSERT_TRUE(peer_->Send(peer_->Request("ACK", "alice", "call1", 1, "", "", SipToTag(*ok))));
    ASSERT_TRUE(core_->WaitFor(UA_EVENT_CALL_ESTABLISHED, 3000));

    // A request of ours: Via and Contact name the configured address.
    ua_hangup(ua_, nullptr, 0, nullptr);
    const auto bye = peer_->WaitFor("BYE ", 3000);
    ASSERT_TRUE(bye) << peer_->Seen();
    EXPECT_NE(std::string::npos, SipHeader(*bye, "Via").find("SIP/2.0/UDP 127.0.0.1:")) << *bye;
    EXPECT_EQ(std::string::npos, bye->find("192.0.2.10")) << *bye;
}

} // namespace
