// The real program ended while a call is connected, by the signals that end
// a session and by the quit command of a second start: the peer gets its
// BYE, the registrar loses the binding, the call stands in the history file
// and the program exits with 0.

#include "config/Settings.h"
#include "tests/support/EngineHost.h"
#include "tests/support/Kamailio.h"
#include "tests/support/PollUntil.h"
#include "tests/support/Process.h"
#include "tests/support/Sipp.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <ostream>
#include <signal.h>
#include <string>
#include <vector>

namespace {

const std::string kProgram = VORN_TEST_BINARY_DIR "/../vorn";

enum class End
{
    Sigterm,
    Sighup,
    AppQuit
};

struct EndCase
{
    const char* name;
    End how;
};

// Names the case in a failure's message.
void PrintTo(const EndCase& c, std::ostream* os)
{
    *os << c.name;
}

class EndDuringCall : public ::testing::TestWithParam<EndCase>
{
  protected:
    std::vector<std::string> env() const
    {
        return {"XDG_RUNTIME_DIR=" + runtime.path(), "QT_QPA_PLATFORM=offscreen"};
    }
    std::string log() const { return ReadFileBytes(profile.file("vorn.log")); }

    TempDir profile;
    TempDir runtime;
};

TEST_P(EndDuringCall, HangsUpRecordsTheCallAndUnregisters)
{
    Kamailio k(KamailioOptions{{{"alice", "secret"}}, false, false});
    ASSERT_TRUE(k.Start()) << k.Error();
    Sipp bob("uas_answer.xml");
    ASSERT_TRUE(bob.Start()) << bob.Report();

    Settings s;
    s.uaConf = EngineHost::LoopbackConf("alice", k.HostPort(), "secret", 0);
    s.Logging.LogToFile = true;
    s.Logging.Flush = true;
    ASSERT_EQ(s.Write(profile.file("vorn.json")), 0);

    // The program's own command line calls bob once alice is registered.
    const std::string bobUri = "sip:bob@" + bob.HostPort();
    Process vorn;
    ASSERT_TRUE(vorn.Start({kProgram, "/profiledir=" + profile.path(), "/vorn=" + bobUri}, env()))
        << vorn.Error();
    ASSERT_TRUE(PollUntil([&] { return bob.Messages().find("ACK sip:") != std::string::npos; }))
        << bob.Report() << k.Output() << log();
    // While the program runs, a request for alice reaches it.
    ASSERT_NE(SipOptionsPing(k.Port(), 10000, "alice"), 404) << k.Output();

    switch (GetParam().how) {
    case End::Sigterm:
        ASSERT_EQ(kill(vorn.Pid(), SIGTERM), 0);
        break;
    case End::Sighup:
        ASSERT_EQ(kill(vorn.Pid(), SIGHUP), 0);
        break;
    case End::AppQuit: {
        Process second;
        ASSERT_TRUE(
            second.Start({kProgram, "/profiledir=" + profile.path(), "/vorn=APP_QUIT"}, env()))
            << second.Error();
        EXPECT_EQ(second.Wait(30000), 0) << second.Output();
        break;
    }
    }
    EXPECT_EQ(vorn.Wait(30000), 0) << vorn.Output() << log();

    // bob's scenario ends with the BYE it answered.
    EXPECT_EQ(bob.Wait(), 0) << bob.Report();
    // The binding is gone: nobody is left to relay a request for alice to.
    EXPECT_EQ(SipOptionsPing(k.Port(), 10000, "alice"), 404) << k.Output() << log();
    const std::string calls = ReadFileBytes(profile.file("vorn_history.json"));
    EXPECT_NE(calls.find("bob@" + bob.HostPort()), std::string::npos) << calls << log();
}

INSTANTIATE_TEST_SUITE_P(Ends, EndDuringCall,
                         ::testing::Values(EndCase{"Sigterm", End::Sigterm},
                                           EndCase{"Sighup", End::Sighup},
                                           EndCase{"AppQuit", End::AppQuit}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
