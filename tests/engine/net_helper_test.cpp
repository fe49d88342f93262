/*
 * Runs the network helper against real interfaces: a veth pair with routes and a resolver file
 * mounted over the system's. The suite setup builds these once and then starts libre; if a step
 * fails it stores a reason and the tests skip themselves. Before each test the addresses are
 * flushed and the resolver file is restored. A test then adds the addresses and routes it needs,
 * calls net_init and compares the chosen address, the DNS servers or the log text.
 */
#include "engine/ua/net.h"
#include "tests/support/EnginePrint.h"
#include "tests/support/TempDir.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern "C" {
#include <re.h>
}

/*
 * These tests give the test program a network and a resolver file of its
 * own (network and mount namespaces), so they need root. Addresses are
 * from the documentation ranges; nothing is sent anywhere.
 */

namespace {

// True only when the command could be run and exited with status 0. Its output is discarded, so a
// failing command shows just as false.
bool run(const std::string& cmd)
{
    return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0;
}

std::string sa_text(const struct sa* sa)
{
    char buf[64];
    re_snprintf(buf, sizeof(buf), "%J", sa);
    return buf;
}

std::string summary()
{
    char* s = nullptr;
    EXPECT_EQ(0, re_sdprintf(&s, "%H", net_debug, nullptr));
    std::string out = s ? s : "";
    // re_sdprintf allocates the text in libre's counted memory, so it is copied first and then
    // released with mem_deref.
    mem_deref(s);
    return out;
}

std::vector<std::string> dns_servers()
{
    struct sa v[8];
    // Goes in as the room in v and comes back as the number of servers found.
    uint32_t n = 8;
    EXPECT_EQ(0, net_dns_servers(v, &n));
    std::vector<std::string> out;
    for (uint32_t i = 0; i < n; ++i)
        out.push_back(sa_text(&v[i]));
    return out;
}

// Rewrites the file in place: the bind mount pins its inode.
void write_in_place(const std::string& path, const std::string& text)
{
    int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ssize_t(text.size()), write(fd, text.data(), text.size()));
    close(fd);
}

class NetHelper : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        if (geteuid() != 0) {
            skip_reason = "needs root for a network namespace of its own";
            return;
        }
        // Only the calling thread moves to the new namespaces. The ip commands and threads started
        // later inherit them, so this has to come first.
        if (unshare(CLONE_NEWNET | CLONE_NEWNS) != 0) {
            skip_reason = std::string("unshare failed: ") + strerror(errno);
            return;
        }
        resolv_dir = new TempDir();
        resolv = resolv_dir->file("resolv.conf");
        WriteFileBytes(resolv, "nameserver 192.0.2.53\n");
        // Making the whole mount tree private keeps the bind mount from spreading to the host's
        // namespace, so it must precede that mount.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(resolv.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0) {
            skip_reason = std::string("cannot put a resolver file in place: ") + strerror(errno);
            return;
        }
        // A new network namespace starts with its loopback down, and a veth end has a carrier only
        // while both ends are up.
        if (!run("ip link set lo up") || !run("ip link add v0 type veth peer name v1") ||
            !run("ip link set v0 up") || !run("ip link set v1 up")) {
            skip_reason = "cannot set up test interfaces with ip(8)";
            return;
        }
        // Reached only when every step above worked, so an empty skip_reason also means that libre
        // is running. TearDownTestSuite relies on this.
        libre_init();
    }
    static void TearDownTestSuite()
    {
        if (skip_reason.empty())
            libre_close();
    }

    void SetUp() override
    {
        // Skipping here leaves out the test body, but TearDown still runs and therefore checks
        // skip_reason itself.
        if (!skip_reason.empty())
            GTEST_SKIP() << skip_reason;
        // Each test starts without addresses or routes on the test pair.
        run("ip addr flush dev v0");
        // Linux drops a device's IPv4 routes with its last address, so the flush also removes the
        // default route.
        run("ip addr flush dev v1");
        write_in_place(resolv, "nameserver 192.0.2.53\n");
    }
    void TearDown() override
    {
        if (skip_reason.empty())
            net_close();
    }

    static void route_via(const char* addr)
    {
        ASSERT_TRUE(run(std::string("ip addr add ") + addr + "/24 dev v0"));
        ASSERT_TRUE(run("ip route replace default via 192.0.2.1 dev v0"));
    }

    // Runs the loop until stop() or the guard runs out (a failure shows
    // as a missing result, not as a hang).
    static void loop_until_stopped(uint64_t guard_ms)
    {
        struct tmr guard;
        tmr_init(&guard);
        tmr_start(
            &guard, guard_ms, [](void*) { re_cancel(); }, nullptr);
        re_main(nullptr);
        // The timer lives on this stack frame. If something else stopped the loop it is still
        // pending and must be cancelled before the frame goes away.
        tmr_cancel(&guard);
    }

    static std::string skip_reason;
    static TempDir* resolv_dir;
    static std::string resolv;
    // A member, so each test gets a fresh capture and its counts start at zero.
    EnginePrintCapture print;
};

std::string NetHelper::skip_reason;
TempDir* NetHelper::resolv_dir = nullptr;
std::string NetHelper::resolv;

} // namespace

TEST_F(NetHelper, WithoutRouteTheAddressStaysLoopback)
{
    ASSERT_EQ(0, net_init("", AF_INET));
    EXPECT_EQ("127.0.0.1:0", sa_text(net_laddr_af(AF_INET)));
    // With no route there is no interface to name, so nothing stands between "=" and ":".
    EXPECT_EQ(1u, print.count("Local network address: IPv4=:127.0.0.1\n"));
}

TEST_F(NetHelper, DefaultRouteGivesAddressAndInterface)
{
    route_via("192.0.2.10");
    // A null interface name works like an empty one: the default route picks the interface.
    ASSERT_EQ(0, net_init(nullptr, AF_INET));
    EXPECT_EQ("192.0.2.10:0", sa_text(net_laddr_af(AF_INET)));
    EXPECT_EQ(1u, print.count("Local network address: IPv4=v0:192.0.2.10\n"));
    EXPECT_EQ(0u, print.count("Binding to interface"));

    struct sa copy;
    EXPECT_EQ(0, net_laddr_get(AF_INET, &copy));
    EXPECT_EQ("192.0.2.10:0", sa_text(&copy));
}

TEST_F(NetHelper, ConfiguredInterface)
{
    route_via("192.0.2.10");
    // The default route stays on v0, so getting v1's address shows that the configured name wins
    // over the route.
    ASSERT_TRUE(run("ip addr add 198.51.100.7/24 dev v1"));

    ASSERT_EQ(0, net_init("v1", AF_INET));
    EXPECT_EQ("198.51.100.7:0", sa_text(net_laddr_af(AF_INET)));
    EXPECT_EQ((std::vector<std::string>{"Binding to interface 'v1'\n",
                                        "Local network address: IPv4=v1:198.51.100.7\n"}),
              print.texts());
}

// An interface whose DHCP server never answered has only a link-local
// address; the default route still leaves through it, and so does a
// configured interface.
TEST_F(NetHelper, LinkLocalAddressOfTheRouteOrTheInterface)
{
    ASSERT_TRUE(run("ip addr add 169.254.10.20/16 dev v0"));
    ASSERT_TRUE(run("ip route replace default via 169.254.10.1 dev v0"));

    ASSERT_EQ(0, net_init("", AF_INET));
    EXPECT_EQ("169.254.10.20:0", sa_text(net_laddr_af(AF_INET)));
    EXPECT_EQ(1u, print.count("Local network address: IPv4=v0:169.254.10.20\n"));
    net_close();

    // The second init logs the same line again, and without clearing the count would be 2.
    print.clear();
    ASSERT_EQ(0, net_init("v0", AF_INET));
    EXPECT_EQ("169.254.10.20:0", sa_text(net_laddr_af(AF_INET)));
    EXPECT_EQ(1u, print.count("Local network address: IPv4=v0:169.254.10.20\n"));
}

TEST_F(NetHelper, InterfaceWithoutIpv4AddressFails)
{
    route_via("192.0.2.10");
    // v1 exists but has no address, nosuch0 does not exist; both must end in the same error.
    for (const char* ifname : {"v1", "nosuch0"}) {
        SCOPED_TRACE(ifname);
        print.clear();
        EXPECT_EQ(EADDRNOTAVAIL, net_init(ifname, AF_INET));
        const std::string name = ifname;
        EXPECT_EQ(1u, print.count(name + ": could not get IPv4 address ("));
        EXPECT_EQ(1u, print.count(name + ": could not get network address\n"));
        net_close();
    }
}

TEST_F(NetHelper, OnlyIpv4HasALocalAddress)
{
    ASSERT_EQ(0, net_init("", AF_INET6));
    EXPECT_EQ(nullptr, net_laddr_af(AF_INET6));
    EXPECT_EQ(nullptr, net_laddr_af(AF_UNSPEC));
    EXPECT_NE(nullptr, net_laddr_af(AF_INET));
    struct sa copy;
    EXPECT_EQ(EAFNOSUPPORT, net_laddr_get(AF_INET6, &copy));
    EXPECT_NE(std::string::npos, summary().find(" Preferred AF:  ???\n"));
}

TEST_F(NetHelper, DnsServersComeFromResolverFile)
{
    write_in_place(resolv, "nameserver 192.0.2.53\nnameserver 192.0.2.54\n");
    ASSERT_EQ(0, net_init("", AF_INET));
    ASSERT_NE(nullptr, net_dnsc());
    // The file gives bare addresses; port 53 is filled in.
    EXPECT_EQ((std::vector<std::string>{"192.0.2.53:53", "192.0.2.54:53"}), dns_servers());
}

TEST_F(NetHelper, Summary)
{
    route_via("192.0.2.10");
    write_in_place(resolv, "nameserver 192.0.2.53\n");
    ASSERT_EQ(0, net_init("", AF_INET));
    const std::string s = summary();
    const std::vector<std::string> parts = {
        "--- Network debug ---\n",
        " Preferred AF:  AF_INET\n",
        " Local IPv4:        v0 - 192.0.2.10\n",
        "net interfaces:\n",
        "net routes:\n",
        " DNS Servers: (1)\n   0: 192.0.2.53:53\n",
    };
    size_t pos = 0;
    for (const auto& p : parts) {
        size_t at = s.find(p, pos);
        ASSERT_NE(std::string::npos, at) << "missing in order: " << p << "\n" << s;
        // The next search starts behind this match, so the parts must appear in the listed order,
        // with other text allowed between them.
        pos = at + p.size();
    }
}

// The periodic check reports a changed address once, refreshes the DNS
// servers, and the GUI thread's copy is always one whole address.
TEST_F(NetHelper, CheckNoticesChangedAddressOnce)
{
    route_via("192.0.2.10");
    ASSERT_EQ(0, net_init("", AF_INET));

    // Reads the address as the settings window does, until the test ends.
    struct GuiReader
    {
        std::atomic<bool> reading{true};
        std::atomic<int> torn{0};
        // The thread uses reading and torn as soon as it starts. Members are initialised in order
        // of declaration, so t must stay last.
        std::thread t{[this] {
            while (reading.load()) {
                struct sa copy;
                if (net_laddr_get(AF_INET, &copy) != 0)
                    ++torn;
                const std::string s = sa_text(&copy);
                // Either the old or the new address is fine; a mix of both counts as torn.
                if (s != "192.0.2.10:0" && s != "192.0.2.20:0")
                    ++torn;
            }
        }};
        // A failed ASSERT returns early from the test, and destroying a thread that was not joined
        // would end the program.
        ~GuiReader() { stop(); }
        void stop()
        {
            reading.store(false);
            // stop() runs twice in a normal test, once by hand and once from the destructor; the
            // second time there is nothing to join.
            if (t.joinable())
                t.join();
        }
    } gui;

    int changes = 0;
    net_change(
        1,
        [](void* arg) {
            ++*static_cast<int*>(arg);
            // Ends the loop at the first change, so the run does not last the full 10000 ms.
            re_cancel();
        },
        &changes);

    // The loop is not running yet, so no check can see the moment without an address. The route
    // went with the old address and has to be added again.
    ASSERT_TRUE(run("ip addr del 192.0.2.10/24 dev v0"));
    ASSERT_TRUE(run("ip addr add 192.0.2.20/24 dev v0"));
    ASSERT_TRUE(run("ip route replace default via 192.0.2.1 dev v0"));
    write_in_place(resolv, "nameserver 192.0.2.99\n");
    loop_until_stopped(10000);

    EXPECT_EQ(1, changes);
    EXPECT_EQ("192.0.2.20:0", sa_text(net_laddr_af(AF_INET)));
    EXPECT_EQ(1u, print.count("local IPv4 address changed: 192.0.2.10 -> 192.0.2.20\n"));
    EXPECT_EQ(std::vector<std::string>{"192.0.2.99:53"}, dns_servers());

    // Further checks see the same address: nothing more to report.
    loop_until_stopped(2500);
    EXPECT_EQ(1, changes);

    gui.stop();
    EXPECT_EQ(0, gui.torn.load());

    // A check that cannot read any address reports nothing and keeps the
    // last one.
    ASSERT_TRUE(run("ip addr flush dev v0"));
    loop_until_stopped(2500);
    EXPECT_EQ(1, changes);
    EXPECT_EQ("192.0.2.20:0", sa_text(net_laddr_af(AF_INET)));

    // The handler was given a pointer to the local variable changes, so it is taken out before the
    // test returns; net_close comes only later, in TearDown.
    net_change(0, nullptr, nullptr);
}
