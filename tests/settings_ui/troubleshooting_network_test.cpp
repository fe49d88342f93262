// The two address checks against the real engine, in a network namespace of
// the test's own whose default route leaves from the address under test.
// Needs root; nothing is sent anywhere.

#include "config/Settings.h"
#include "settings_ui/Troubleshooting.h"
#include "tests/support/EngineHost.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <sched.h>
#include <string>
#include <vector>

namespace {

// The command's output is discarded and only exit status 0 counts as success, so a missing tool, a
// failing command and a shell that cannot start all come back as false.
bool run(const std::string& cmd)
{
    return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0;
}

// Of the findings, the two address entries.
std::vector<int> addressFindings()
{
    std::vector<int> out;
    for (const Troubleshooting::Item& item : Troubleshooting::GetItems()) {
        // Other entries the configuration may raise are dropped here, so the expected lists below
        // hold nothing but 4 and 5.
        if (item.index == 4 || item.index == 5)
            out.push_back(item.index);
    }
    return out;
}

// The suite moves the process into the new namespace once. Each test then starts with v0 up but
// without an address, gives it one through routeFrom, and varies the settings through conf.
class TroubleshootingNetwork : public ::testing::Test
{
  protected:
    // A failed step is only recorded here. SetUp turns the recorded reason into a skip for each
    // test, so a machine without the rights reports skips and not failures.
    static void SetUpTestSuite()
    {
        if (geteuid() != 0) {
            skipReason = "needs root for a network namespace of its own";
            return;
        }
        // The interfaces and routes set up later by child processes land in the new namespace
        // because children inherit it. Nothing here switches back, so the process stays in it
        // after the suite.
        if (unshare(CLONE_NEWNET) != 0) {
            skipReason = std::string("unshare failed: ") + strerror(errno);
            return;
        }
        // A new namespace starts with even the loopback interface down. Both ends of the veth pair
        // are brought up because v0 has no carrier while its peer is down.
        if (!run("ip link set lo up") || !run("ip link add v0 type veth peer name v1") ||
            !run("ip link set v0 up") || !run("ip link set v1 up"))
            skipReason = "cannot set up test interfaces with ip(8)";
    }

    void SetUp() override
    {
        // The skip returns from SetUp and gtest then leaves out the test body, so nothing touches
        // the network of the host.
        if (!skipReason.empty())
            GTEST_SKIP() << skipReason;
        run("ip addr flush dev v0");
    }

    // The default route leaves through v0 from `address`.
    static void routeFrom(const std::string& address, int prefix, const std::string& gateway)
    {
        ASSERT_TRUE(run("ip addr add " + address + "/" + std::to_string(prefix) + " dev v0"));
        ASSERT_TRUE(run("ip route replace default via " + gateway + " dev v0"));
    }

    static UaConf conf(const std::string& localAddress, const std::string& ifName)
    {
        UaConf c = EngineHost::LoopbackConf("alice", "", "", 0);
        c.localAddress = localAddress;
        c.ifName = ifName;
        return c;
    }

    // Empty means the namespace is ready. It is static because it is set before the first fixture
    // object exists.
    static std::string skipReason;
};

std::string TroubleshootingNetwork::skipReason;

// Before the engine has set an address there is nothing to compare.
TEST_F(TroubleshootingNetwork, NoEngineAddressYet)
{
    ASSERT_NO_FATAL_FAILURE(routeFrom("169.254.10.20", 16, "169.254.10.1"));
    // These settings and this route would fit entry 5, but no engine is started here, so the list
    // has to stay free of both entries.
    appSettings.uaConf = conf("0.0.0.0:5060", "");
    Troubleshooting::Perform();
    EXPECT_EQ(std::vector<int>{}, addressFindings());
}

struct AddressCase
{
    const char* what;
    const char* address;
    int prefix;
    const char* gateway;
    std::string localAddress; // the engine's "0.0.0.0:<port>" when empty
    std::string ifName;
    std::vector<int> expected;
};

TEST_F(TroubleshootingNetwork, EngineAddress)
{
    const AddressCase cases[] = {
        {"link-local", "169.254.10.20", 16, "169.254.10.1", "", "", {5}},
        {"VirtualBox host-only", "192.168.56.1", 24, "192.168.56.2", "", "", {4}},
        {"link-local, local address without port",
         "169.254.10.20",
         16,
         "169.254.10.1",
         "0.0.0.0",
         "",
         {5}},
        {"interface named", "169.254.10.20", 16, "169.254.10.1", "", "v0", {}},
        {"interface named, VirtualBox", "192.168.56.1", 24, "192.168.56.2", "", "v0", {}},
        {"an ordinary address", "192.168.56.10", 24, "192.168.56.2", "", "", {}},
        {"bound to an address", "169.254.10.20", 16, "169.254.10.1", "169.254.10.20", "", {}},
    };
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs once for the whole loop. Without this flush the address of the previous case
        // would stay on v0 and could still be chosen as the source.
        run("ip addr flush dev v0");
        ASSERT_NO_FATAL_FAILURE(routeFrom(c.address, c.prefix, c.gateway));
        // The namespace is the test's own: any port is free.
        const std::string local = c.localAddress.empty() ? "0.0.0.0:5060" : c.localAddress;
        const bool pinned = local.compare(0, 7, "0.0.0.0") != 0;
        EngineHost engine;
        engine.Start(conf(local, c.ifName));
        const std::string line = pinned ? std::string("IPv4=") + c.address + " (configured)\n"
                                        : std::string("IPv4=v0:") + c.address + "\n";
        // Checking before the engine has its address would find nothing to compare, and the cases
        // that expect an empty list would then pass without testing anything.
        ASSERT_TRUE(engine.WaitForLog(line, 30000)) << engine.Log();
        Troubleshooting::Perform();
        EXPECT_EQ(c.expected, addressFindings()) << engine.Log();
        engine.Stop();
    }
}

} // namespace
