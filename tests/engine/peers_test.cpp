// The test peers themselves: kamailio as registrar and proxy, SIPp with the
// base scenarios, checked against each other and against sipsak, so that
// tests of the engine can rely on them.
#include "tests/support/FreePort.h"
#include "tests/support/Kamailio.h"
#include "tests/support/Process.h"
#include "tests/support/Sipp.h"

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Runs kamailio and SIPp as child processes on loopback and judges them by exit codes, SIPp's
// message traces and kamailio's log. The listening side starts first, because its port is part of
// the address the other side is given. The relay tests join all three tools: sipsak registers a
// SIPp answerer's contact at kamailio, then a SIPp caller dials the user through the proxy. Tests
// share no running peer, only this constant account list, which they copy when they need other
// options.
const KamailioOptions kAliceAndBob{{{"alice", "secret"}, {"bob", "b0b-pass"}}};

// sipsak registering user with password and the given contact; its exit
// code (0: registered) and output.
int SipsakRegister(const Kamailio& k, const std::string& user, const std::string& password,
                   const std::string& contact, std::string* output = nullptr)
{
    Process p;
    // The address of record without port, kamailio as outbound proxy: sipsak
    // cuts the last character of a port given in -s when -C is used.
    std::vector<std::string> argv = {
        "sipsak", "-U",         "-i",     "-s",    "sip:" + user + "@" + k.Domain(),
        "-p",     k.HostPort(), "-C",     contact, "-u",
        user,     "-a",         password, "-x",    "300"};
    // A failed start gives -2, which keeps it apart from the -1 of a wait that ran out and from
    // sipsak's own exit codes. The caller's output string stays untouched then.
    if (!p.Start(argv))
        return -2;
    int rc = p.Wait(20000);
    // After 20 seconds without an exit, sipsak is stopped before its output is read, so a hanging
    // run still leaves something to print.
    if (rc == -1)
        p.Stop(1000);
    if (output)
        *output = p.Output();
    return rc;
}

} // namespace

TEST(KamailioPeer, AnswersOptionsOnItsPortAndStopsCleanly)
{
    Kamailio k(kAliceAndBob);
    ASSERT_TRUE(k.Start()) << k.Error();
    EXPECT_EQ(SipOptionsPing(k.Port(), 2000), 200);
    // The transport cases below reach the same port number over TCP, so the stream socket is
    // checked apart from the ping.
    EXPECT_TRUE(SocketListening(SOCK_STREAM, k.Port()));
    // Its log reaches us through a pipe, a moment after its answer.
    EXPECT_TRUE(
        k.WaitForOutput("vorn-peer: OPTIONS sip:127.0.0.1:" + std::to_string(k.Port()), 5000))
        << k.Output();
    k.Stop();
    // 0 means that no answer came. Waiting the time out is the expected course here, hence only
    // 300 ms.
    EXPECT_EQ(SipOptionsPing(k.Port(), 300), 0);
}

TEST(KamailioPeer, RefusesUsersThatWouldBreakTheScript)
{
    // The double quote inside the password must already fail Start, and the error has to name the
    // user it belongs to.
    Kamailio k(KamailioOptions{{{"eve", "a\"b"}}});
    EXPECT_FALSE(k.Start());
    EXPECT_NE(k.Error().find("eve"), std::string::npos);
}

struct RegisterCase
{
    const char* user;
    const char* password;
    // The expected outcome, which both the check and the printed case name depend on.
    bool registered;
};

// Names the case in the test's name.
void PrintTo(const RegisterCase& c, std::ostream* os)
{
    *os << c.user << " with " << c.password << (c.registered ? " registers" : " is refused");
}

class KamailioRegister : public ::testing::TestWithParam<RegisterCase>
{
};

TEST_P(KamailioRegister, DigestDecidesOverTheRegistration)
{
    const RegisterCase& c = GetParam();
    Kamailio k(kAliceAndBob);
    ASSERT_TRUE(k.Start()) << k.Error();
    std::string out;
    // Nothing calls this contact, so no listener is needed on port 5999.
    int rc = SipsakRegister(k, c.user, c.password, "sip:" + std::string(c.user) + "@127.0.0.1:5999",
                            &out);
    // A refusal is only required to be nonzero; the exact exit code is left open.
    if (c.registered)
        EXPECT_EQ(rc, 0) << out << k.Output();
    else
        EXPECT_NE(rc, 0) << out;
}

// The refused rows differ in kind: a password that is valid for another user, an empty one, and a
// user without an account who presents alice's password.
INSTANTIATE_TEST_SUITE_P(Cases, KamailioRegister,
                         ::testing::Values(RegisterCase{"alice", "secret", true},
                                           RegisterCase{"bob", "b0b-pass", true},
                                           RegisterCase{"alice", "b0b-pass", false},
                                           RegisterCase{"alice", "", false},
                                           RegisterCase{"mallory", "secret", false}));

class KamailioTransport : public ::testing::TestWithParam<const char*>
{
};

TEST_P(KamailioTransport, RegisterWithoutCredentialsGetsDigestChallenge)
{
    Kamailio k(kAliceAndBob);
    ASSERT_TRUE(k.Start()) << k.Error();
    // SIPp answers the challenge with -au/-ap; the trace shows the 401 with
    // its challenge before the 200.
    SippOptions options;
    options.scenario = "register_auth.xml";
    options.remote = k.HostPort();
    options.transport = GetParam();
    // -s names the user in the address of record, while -au and -ap are the digest user and
    // password. Here both names agree, as the registrar demands.
    options.extra = {"-s", "alice", "-au", "alice", "-ap", "secret"};
    Sipp reg(options);
    ASSERT_EQ(reg.Run(), 0) << reg.Report() << k.Output();
    // GetParam gives a const char*, so one side is made a std::string to compare the text and not
    // the pointers.
    std::string over = GetParam() == std::string("t1") ? " over tcp" : " over udp";
    EXPECT_TRUE(k.WaitForOutput("from 127.0.0.1:" + std::to_string(reg.Port()) + over, 5000))
        << k.Output();
    std::string trace = reg.Messages();
    // This position is where the next two searches start, so a 200 counts only if it follows the
    // challenge.
    size_t challenge = trace.find("SIP/2.0 401");
    ASSERT_NE(challenge, std::string::npos) << trace;
    EXPECT_NE(trace.find("WWW-Authenticate: Digest realm=\"127.0.0.1\"", challenge),
              std::string::npos)
        << trace;
    EXPECT_NE(trace.find("SIP/2.0 200", challenge), std::string::npos) << trace;

    // The same options are used again with only the password changed, so the wrong guess travels
    // over the transport under test.
    options.extra = {"-s", "alice", "-au", "alice", "-ap", "guess"};
    Sipp wrong(options);
    EXPECT_NE(wrong.Run(), 0) << wrong.Report();
}

// In SIPp's notation u1 is one UDP socket and t1 one TCP socket for all calls.
INSTANTIATE_TEST_SUITE_P(UdpAndTcp, KamailioTransport, ::testing::Values("u1", "t1"));

TEST(KamailioPeer, RegisterForAnotherUsersAddressIsRefused)
{
    Kamailio k(kAliceAndBob);
    ASSERT_TRUE(k.Start()) << k.Error();
    // bob's credentials, alice's address of record.
    Sipp reg("register_auth.xml", k.HostPort(), {"-s", "alice", "-au", "bob", "-ap", "b0b-pass"});
    EXPECT_NE(reg.Run(), 0);
    // A 403, where a wrong password would bring another challenge, shows that the refusal is about
    // the address and not the credentials.
    EXPECT_NE(reg.Messages().find("SIP/2.0 403"), std::string::npos) << reg.Report();
}

TEST(SippPeer, BaseScenariosCompleteACallDirectly)
{
    Sipp uas("uas_answer.xml");
    ASSERT_TRUE(uas.Start()) << uas.Error();
    Sipp uac("uac_call.xml", uas.HostPort(), {"-s", "bob"});
    // Run returns when the caller has ended. The answerer is a process of its own, so its result
    // is collected separately by Wait.
    EXPECT_EQ(uac.Run(), 0) << uac.Report();
    EXPECT_EQ(uas.Wait(), 0) << uas.Report();
    std::string trace = uac.Messages();
    EXPECT_NE(trace.find("m=audio"), std::string::npos);
    // Payload type 0 is the static RTP number for PCMU at 8000 Hz.
    EXPECT_NE(trace.find("a=rtpmap:0 PCMU/8000"), std::string::npos);
    EXPECT_NE(trace.find("SIP/2.0 180 Ringing"), std::string::npos) << trace;
    EXPECT_NE(trace.find("BYE sip:"), std::string::npos) << trace;
}

// The UDP ports on 127.0.0.1 that process pid has sockets on.
std::set<unsigned short> LoopbackUdpPortsOf(pid_t pid)
{
    // Sockets are matched by inode: the process's descriptors give the inodes, and the kernel's
    // UDP table gives the address and port for each inode. A process that cannot be inspected
    // yields an empty set.
    std::set<std::string> inodes;
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    if (DIR* d = opendir(fds.c_str())) {
        while (dirent* e = readdir(d)) {
            // readlink writes no terminator, so the buffer is zeroed and its last byte is kept out
            // of reach.
            char target[64] = {};
            const std::string link = fds + "/" + e->d_name;
            // Entries that are no links, such as "." and "..", fail readlink and drop out. For
            // "socket:[12345]", 14 characters long, the number starts at offset 8 and has 14 - 9 =
            // 5 digits, which leaves out the closing bracket.
            if (readlink(link.c_str(), target, sizeof(target) - 1) > 0 &&
                std::string(target).rfind("socket:[", 0) == 0)
                inodes.insert(std::string(target + 8, strlen(target) - 9));
        }
        closedir(d);
    }
    std::set<unsigned short> ports;
    // The table lists the IPv4 UDP sockets of every process in the network namespace, so the inode
    // filter below is what narrows it to pid.
    std::ifstream table("/proc/net/udp");
    std::string line;
    std::getline(table, line); // column titles
    while (std::getline(table, line)) {
        unsigned address = 0, port = 0;
        char inode[32] = {};
        if (sscanf(line.c_str(), " %*d: %x:%x %*x:%*x %*x %*x:%*x %*x:%*x %*x %*d %*d %31s",
                   &address, &port, inode) == 3 &&
            address == 0x0100007F && inodes.count(inode))
            ports.insert(static_cast<unsigned short>(port));
    }
    return ports;
}

// SIPp binds its SIP port, its media port and the one two above it on the
// address it is given: every one of them must be claimed, or a parallel
// test is handed a port SIPp holds.
TEST(SippPeer, EveryLoopbackPortItBindsIsClaimed)
{
    Sipp uas("uas_answer.xml");
    ASSERT_TRUE(uas.Start()) << uas.Error();
    const std::set<unsigned short> ports = LoopbackUdpPortsOf(uas.Pid());
    // Without this lower bound an empty set would let the loop below pass without checking
    // anything.
    EXPECT_GE(ports.size(), 3u);
    EXPECT_EQ(ports.count(uas.Port()), 1u);
    for (unsigned short port : ports)
        EXPECT_TRUE(PortClaimed(port)) << "SIPp holds port " << port << ", which was not claimed";
}

TEST(SippPeer, UasThatGetsNoCallIsStoppedAtTheTimeout)
{
    Sipp uas("uas_answer.xml");
    ASSERT_TRUE(uas.Start()) << uas.Error();
    // The answerer would wait for a call without end; -1 reports that the 300 ms ran out.
    EXPECT_EQ(uas.Wait(300), -1);
    EXPECT_NE(uas.Error().find("did not end"), std::string::npos);
}

TEST(SippPeer, PortChosenByTheTestThatIsTakenFails)
{
    Sipp first("uas_answer.xml");
    ASSERT_TRUE(first.Start()) << first.Error();
    SippOptions options;
    options.scenario = "uas_answer.xml";
    // A port set by the test must be used as it is. The checks below want a failed bind and an
    // unchanged port, not a switch to a free one.
    options.localPort = first.Port();
    Sipp second(options);
    EXPECT_NE(second.Run(), 0);
    EXPECT_EQ(second.Port(), first.Port());
    EXPECT_NE(second.Output().find("Unable to bind"), std::string::npos) << second.Output();
}

TEST(SippPeer, MissingScenarioIsAnError)
{
    Sipp s("no_such_scenario.xml");
    // -2 stands for a run that never started, as opposed to -1 for one that ran too long.
    EXPECT_EQ(s.Run(), -2);
    EXPECT_NE(s.Error().find("no_such_scenario.xml"), std::string::npos);
}

struct RelayCase
{
    const char* name;
    // When set, the proxy asks callers for credentials too, not only those who register.
    bool callAuth;
    const char* callee; // registered as alice
    int uacResult;      // 0: the call went through
    const char* answer; // expected in the caller's trace
};

// Names the case in the test's name.
void PrintTo(const RelayCase& c, std::ostream* os)
{
    *os << c.name;
}

class KamailioRelay : public ::testing::TestWithParam<RelayCase>
{
};

TEST_P(KamailioRelay, CallsReachRegisteredUsersOnly)
{
    const RelayCase& c = GetParam();
    KamailioOptions options = kAliceAndBob;
    options.callAuth = c.callAuth;
    Kamailio k(options);
    ASSERT_TRUE(k.Start()) << k.Error();

    Sipp uas("uas_answer.xml");
    // The answerer must be up before the registration, since its port goes into alice's contact.
    ASSERT_TRUE(uas.Start()) << uas.Error();
    std::string out;
    ASSERT_EQ(SipsakRegister(k, "alice", "secret", "sip:alice@" + uas.HostPort(), &out), 0) << out;

    // The caller is given no -au or -ap, so with callAuth on it cannot get past the 407.
    Sipp uac("uac_call.xml", k.HostPort(), {"-s", c.callee});
    int rc = uac.Run();
    std::string trace = uac.Messages();
    EXPECT_NE(trace.find(c.answer), std::string::npos) << uac.Report();
    if (c.uacResult == 0) {
        EXPECT_EQ(rc, 0) << uac.Report() << k.Output();
        // The answerer ends by itself once the call is over, so its exit code shows that it saw
        // the whole call.
        EXPECT_EQ(uas.Wait(), 0) << uas.Report();
        // The proxy stays in the dialog: the BYE passes it too.
        EXPECT_NE(uas.Messages().find("Record-Route"), std::string::npos);
        EXPECT_TRUE(k.WaitForOutput("vorn-peer: BYE", 5000)) << k.Output();
    } else {
        EXPECT_NE(rc, 0) << uac.Report();
        // No call reached this answerer, so it would not end alone. Its trace then proves that the
        // proxy refused the call itself and did not forward it.
        uas.Stop();
        EXPECT_EQ(uas.Messages().find("INVITE sip:"), std::string::npos) << uas.Messages();
    }
}

// bob has an account but never registers, which makes him a known user without a contact: 404. The
// names become part of the test names, where gtest allows only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, KamailioRelay,
    ::testing::Values(RelayCase{"ToRegistered", false, "alice", 0, "SIP/2.0 200 OK"},
                      RelayCase{"ToUnregistered", false, "bob", 1, "SIP/2.0 404"},
                      RelayCase{"WithoutCredentials", true, "alice", 1, "SIP/2.0 407"}),
    [](const ::testing::TestParamInfo<RelayCase>& info) { return std::string(info.param.name); });

struct EventCase
{
    const char* event;
    // The body type that belongs to the event package, sent as the Accept value.
    const char* accept;
};

void PrintTo(const EventCase& c, std::ostream* os)
{
    *os << c.event;
}

class KamailioPresence : public ::testing::TestWithParam<EventCase>
{
};

TEST_P(KamailioPresence, ServerNotifiesWatchersOfEachPackage)
{
    const EventCase& c = GetParam();
    KamailioOptions options = kAliceAndBob;
    options.presence = true;
    Kamailio k(options);
    ASSERT_TRUE(k.Start()) << k.Error();
    // Each -key pair fills a keyword of that name in the scenario, so one scenario serves all
    // packages.
    Sipp watcher("subscribe.xml", k.HostPort(),
                 {"-s", "alice", "-key", "event", c.event, "-key", "accept", c.accept});
    EXPECT_EQ(watcher.Run(), 0) << watcher.Report() << k.Output();
    std::string trace = watcher.Messages();
    // The later searches start at the NOTIFY, so an Event header in the SUBSCRIBE before it cannot
    // satisfy them.
    size_t notify = trace.find("NOTIFY sip:watcher@");
    ASSERT_NE(notify, std::string::npos) << trace;
    EXPECT_NE(trace.find("Subscription-State: active", notify), std::string::npos) << trace;
    EXPECT_NE(trace.find("Event: " + std::string(c.event), notify), std::string::npos) << trace;
}

INSTANTIATE_TEST_SUITE_P(Packages, KamailioPresence,
                         ::testing::Values(EventCase{"presence", "application/pidf+xml"},
                                           EventCase{"dialog", "application/dialog-info+xml"},
                                           EventCase{"message-summary",
                                                     "application/simple-message-summary"}));

TEST(KamailioPeer, WithoutPresenceSubscriptionsAreRoutedLikeCalls)
{
    // Routed to the user, who has not registered.
    Kamailio k(kAliceAndBob);
    ASSERT_TRUE(k.Start()) << k.Error();
    Sipp watcher(
        "subscribe.xml", k.HostPort(),
        {"-s", "alice", "-key", "event", "presence", "-key", "accept", "application/pidf+xml"});
    EXPECT_NE(watcher.Run(), 0);
    // The same 404 that a call to an unregistered user gets.
    EXPECT_NE(watcher.Messages().find("SIP/2.0 404"), std::string::npos) << watcher.Report();
}
