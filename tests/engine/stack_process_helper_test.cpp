#include "tests/support/PollUntil.h"
#include "tests/support/Process.h"

#include <fstream>
#include <gtest/gtest.h>
#include <signal.h>
#include <string>

namespace {

bool ended(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return true;
    size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() || text[close + 2] == 'Z' ||
           text[close + 2] == 'X';
}

bool endsSoon(pid_t pid)
{
    return PollUntil([pid] { return ended(pid); }, 20000);
}

} // namespace

// The peer helper itself: the peers of the SIP tests stand on it.

TEST(ProcessHelper, CapturesOutputAndExitCodeOfAnArgumentVector)
{
    Process p;
    // No shell: the "; echo injected" stays one argument of printf.
    ASSERT_TRUE(p.Start({"printf", "%s|%s\\n", "two words", "; echo injected"})) << p.Error();
    EXPECT_EQ(0, p.Wait(20000));
    // Read right after the end is seen: Wait leaves nothing in the pipe.
    EXPECT_EQ("two words|; echo injected\n", p.Output());
}

TEST(ProcessHelper, PassesEnvironmentAndWorkDirAndReportsExitCodes)
{
    Process p;
    ASSERT_TRUE(p.Start({"sh", "-c", "echo \"$VORN_PEER_VALUE\"; pwd; echo oops >&2; exit 3"},
                        {"VORN_PEER_VALUE=from test"}, "/tmp"))
        << p.Error();
    EXPECT_EQ(3, p.Wait(20000));
    EXPECT_EQ("from test\n/tmp\noops\n", p.Output());
}

TEST(ProcessHelper, StopEndsAProgramAndItsChildren)
{
    Process p;
    ASSERT_TRUE(p.Start({"sh", "-c", "sleep 300 & echo child $!; wait"})) << p.Error();
    ASSERT_TRUE(p.WaitForOutput("child ", 20000));
    ASSERT_TRUE(p.WaitForOutput("\n", 20000));
    pid_t child = std::stoi(p.Output().substr(6));
    EXPECT_TRUE(p.Running());
    EXPECT_EQ(-1, p.Wait(50)); // still running

    EXPECT_EQ(128 + SIGTERM, p.Stop());
    EXPECT_FALSE(p.Running());
    // The sleeping child went with its group; it may stay a zombie until its
    // new parent reaps it, which counts as ended.
    EXPECT_TRUE(endsSoon(child));
}

TEST(ProcessHelper, RefusesAMissingProgram)
{
    Process p;
    EXPECT_FALSE(p.Start({"vorn-no-such-program-anywhere"}));
    EXPECT_NE(std::string::npos, p.Error().find("not found"));
    EXPECT_FALSE(p.Running());
}

TEST(ProcessHelper, WaitForOutputGivesUpWhenTheProgramEnds)
{
    Process p;
    ASSERT_TRUE(p.Start({"echo", "something else"})) << p.Error();
    EXPECT_FALSE(p.WaitForOutput("never printed", 20000));
    EXPECT_TRUE(p.WaitForOutput("something", 1000));
}
