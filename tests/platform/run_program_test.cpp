// Programs run from an argument vector with a time-out: what they print,
// how they ended, and that one running too long is ended with everything
// it started.

#include "platform/RunProgram.h"
#include "tests/support/PollUntil.h"
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

struct RunCase
{
    const char* what;
    std::vector<std::string> argv;
    int code;
    std::string output;
    std::string error; // part of the reason; empty: none
};

TEST(RunProgram, ExitCodesOutputAndReasons)
{
    const RunCase cases[] = {
        {"success with both streams", {"sh", "-c", "printf out; printf err >&2"}, 0, "outerr", ""},
        {"exit code", {"sh", "-c", "exit 7"}, 7, "", ""},
        {"arguments as they stand",
         {"printf", "[%s]", "a b", "$HOME", "'q'"},
         0,
         "[a b][$HOME]['q']",
         ""},
        {"stdin is empty", {"cat"}, 0, "", ""},
        {"program not in PATH",
         {"vorn-no-such-program"},
         -1,
         "",
         "cannot start vorn-no-such-program: No such file or directory"},
        {"ended by a signal", {"sh", "-c", "kill -TERM $$"}, -1, "", "sh was ended by signal 15"},
        {"nothing to run", {}, -1, "", "no program given"},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string output = "stale";
        std::string error = "stale";
        EXPECT_EQ(c.code, RunProgram(c.argv, 30000, output, error));
        EXPECT_EQ(c.output, output);
        if (c.error.empty())
            EXPECT_EQ("", error);
        else
            EXPECT_NE(std::string::npos, error.find(c.error)) << error;
    }
}

TEST(RunProgram, OutputIsCappedButTheProgramFinishes)
{
    std::string output;
    std::string error;
    EXPECT_EQ(0, RunProgram({"sh", "-c", "head -c 200000 /dev/zero; exit 0"}, 30000, output, error))
        << error;
    EXPECT_EQ(64u * 1024u, output.size());
}

// The program and a child it left behind are both ended; the child's pid
// is the only thing it printed.
TEST(RunProgram, TimeOutEndsTheWholeGroup)
{
    TempDir dir;
    const std::string pidFile = dir.file("child.pid");
    std::string output;
    std::string error;
    const int code = RunProgram({"sh", "-c", "sleep 600 & echo $! > '" + pidFile + "'; wait"}, 2000,
                                output, error);
    EXPECT_EQ(-1, code);
    EXPECT_NE(std::string::npos, error.find("sh did not finish within 2000 ms")) << error;
    const std::string pidText = ReadFileBytes(pidFile);
    ASSERT_FALSE(pidText.empty());
    const pid_t child = static_cast<pid_t>(std::stol(pidText));
    // Killed by the group's SIGKILL: soon gone, or a zombie of whoever reaps
    // orphans.
    std::string stat;
    EXPECT_TRUE(PollUntil(
        [&] {
            stat = ReadFileBytes("/proc/" + std::to_string(child) + "/stat");
            const size_t close = stat.rfind(')');
            return stat.empty() || (close != std::string::npos && stat.at(close + 2) == 'Z');
        },
        30000))
        << "still running: " << stat;
}

} // namespace
