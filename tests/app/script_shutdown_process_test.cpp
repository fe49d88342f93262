// The real program ends in order when a script asks for it, and ends even
// when a script run ignores its break and keeps the GUI thread.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/InstanceChannel.h"
#include "config/Settings.h"
#include "tests/support/PollUntil.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextCount.h"

namespace {

const std::string kProgram = VORN_TEST_BINARY_DIR "/../vorn";

bool onPath(const char* program)
{
    const char* path = getenv("PATH");
    std::string dirs = path ? path : "";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        const std::string candidate = dirs.substr(start, end - start) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// The display the program runs on: Qt's offscreen platform (no tray, no X
// display, hot keys refused) or a virtual X server.
struct Platform
{
    const char* name;
    bool xvfb;
};

class ProgramRun : public ::testing::Test
{
protected:
    virtual bool xvfb() const = 0;

    void SetUp() override
    {
        // A second start finds the first through this folder.
        setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        if (xvfb() && !onPath("xvfb-run"))
            GTEST_SKIP() << "xvfb-run is not installed";
        ASSERT_EQ(mkdir(profile.file("scripts").c_str(), 0700), 0);
    }
    void TearDown() override
    {
        if (program.Running())
            program.Stop(15000);
    }

    // The settings file as a compact hand-written text: after a finalisation
    // it holds the program's own layout.
    void settings(const std::string& scripts) const
    {
        ASSERT_TRUE(WriteFileBytes(profile.file("vorn.json"),
                                   "{\"Logging\":{\"LogToFile\":true,\"Flush\":true},\"Scripts\":{" + scripts + "}}"));
    }
    void script(const std::string& name, const std::string& body) const
    {
        ASSERT_TRUE(WriteFileBytes(profile.file("scripts/" + name), prelude() + body));
    }
    std::string prelude() const
    {
        return "local function note(s) local f = assert(io.open([[" + profile.file("seen") +
               "]], 'a')) f:write(s, '\\n') f:close() end\n";
    }

    std::vector<std::string> env() const
    {
        return {"XDG_RUNTIME_DIR=" + runtime.path(),
                std::string("QT_QPA_PLATFORM=") + (xvfb() ? "xcb" : "offscreen")};
    }
    std::vector<std::string> argv(const std::vector<std::string>& args) const
    {
        std::vector<std::string> v;
        if (xvfb())
            v = {"xvfb-run", "-a"};
        v.push_back(kProgram);
        v.push_back("/profiledir=" + profile.path());
        v.insert(v.end(), args.begin(), args.end());
        return v;
    }
    void start()
    {
        ASSERT_TRUE(program.Start(argv({}), env())) << program.Error();
    }
    // A second start that hands its command line over; its exit code.
    int second(const std::string& arg)
    {
        Process p;
        EXPECT_TRUE(p.Start({kProgram, "/profiledir=" + profile.path(), arg},
                            {"XDG_RUNTIME_DIR=" + runtime.path(), "QT_QPA_PLATFORM=offscreen"}))
            << p.Error();
        return p.Wait(30000);
    }

    std::string log() const
    {
        std::string text = ReadFileBytes(profile.file("vorn.log"));
        std::erase(text, '\r');
        return text;
    }
    std::string seen() const { return ReadFileBytes(profile.file("seen")); }

    // Waits until the running program takes second starts.
    bool listening()
    {
        const std::string socket = InstanceChannel::SocketPath("Vorn");
        return PollUntil([&] {
            struct stat st;
            return lstat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) &&
                   InstanceChannel::Connection("Vorn").Connected();
        });
    }

    TempDir profile;
    TempDir runtime;
    Process program;
};

class ScriptShutdown : public ProgramRun, public ::testing::WithParamInterface<Platform>
{
protected:
    bool xvfb() const override { return GetParam().xvfb; }
};

// A start-up script that loops on Sleep and ignores the break keeps the
// GUI thread for good; the quit from a second start still ends the process
// once the finalisation has run and the engine has stopped.
TEST_P(ScriptShutdown, RunThatIgnoresItsBreakDoesNotKeepTheProgram)
{
    settings("\"OnStartup\":\"loop.lua\"");
    script("loop.lua", "note('looping')\nwhile true do Sleep(20) end\n");
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(PollUntil([&] { return seen() == "looping\n"; })) << program.Output() << log();
    ASSERT_TRUE(listening());
    EXPECT_EQ(second("/vorn=APP_QUIT"), 0);
    const int status = program.Wait(60000);
    EXPECT_EQ(status, 0) << program.Output() << log();
    const std::string text = log();
    EXPECT_EQ(countOf(text, "Finalizing...\n"), 1u) << text;
    EXPECT_EQ(countOf(text, "ending the process"), 1u) << text;
    // The finalisation wrote the settings in the program's own layout.
    const std::string stored = ReadFileBytes(profile.file("vorn.json"));
    EXPECT_NE(stored.find("\"OnStartup\" : \"loop.lua\""), std::string::npos) << stored;
}

INSTANTIATE_TEST_SUITE_P(Platforms, ScriptShutdown,
                         ::testing::Values(Platform{"Offscreen", false}, Platform{"Xvfb", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Where the closing script runs from.
enum class Hook { Startup, Timer, Button };

struct CloseCase
{
    const char* name;
    Hook hook;
    bool xvfb;
};

class ScriptClose : public ProgramRun, public ::testing::WithParamInterface<CloseCase>
{
protected:
    bool xvfb() const override { return GetParam().xvfb; }
};

// ApplicationClose ends the program in order: the finalisation runs inside
// the call (the run sees its break afterwards), the run goes on to its end,
// and then the program ends by itself with 0, its files complete.
TEST_P(ScriptClose, EndsTheProgramOnceTheRunReturned)
{
    const Hook hook = GetParam().hook;
    settings(hook == Hook::Startup ? "\"OnStartup\":\"close.lua\""
             : hook == Hook::Timer ? "\"OnTimer\":\"close.lua\",\"Timer\":50"
                                   : "\"OnProgrammableButton\":\"close.lua\"");
    script("close.lua", "for i = 1, 500 do note('line ' .. i) end\n"
                        "note('source ' .. GetExecSourceType())\n"
                        "ApplicationClose()\n"
                        "note('broken ' .. tostring(CheckBreak() == 1))\n"
                        "print('run ends')\n");
    ASSERT_NO_FATAL_FAILURE(start());
    if (hook == Hook::Button) {
        ASSERT_TRUE(listening()) << program.Output() << log();
        EXPECT_EQ(second("/vorn=PROGRAMMABLE_BTN_3"), 0);
    }
    const int status = program.Wait(60000);
    EXPECT_EQ(status, 0) << program.Output() << log();

    std::string expected;
    for (int i = 1; i <= 500; i++)
        expected += "line " + std::to_string(i) + "\n";
    expected += std::string("source ") + (hook == Hook::Startup ? "5" : hook == Hook::Timer ? "6" : "0") + "\n";
    expected += "broken true\n";
    EXPECT_EQ(seen(), expected);
    const std::string text = log();
    EXPECT_EQ(countOf(text, "Finalizing...\n"), 1u) << text;
    // The ordinary way out, not the last resort.
    EXPECT_EQ(countOf(text, "ending the process"), 0u) << text;
    // The finalisation did not wait for the run that asked for it: it was
    // finished once that run had returned.
    const size_t runEnds = text.find("run ends");
    ASSERT_NE(runEnds, std::string::npos) << text;
    EXPECT_LT(text.find("Finalizing...\n"), runEnds) << text;
    EXPECT_NE(text.find("Finalized\n", runEnds), std::string::npos) << text;
    const std::string stored = ReadFileBytes(profile.file("vorn.json"));
    EXPECT_NE(stored.find("\"Scripts\" : {"), std::string::npos) << stored;
}

INSTANTIATE_TEST_SUITE_P(Hooks, ScriptClose,
                         ::testing::Values(CloseCase{"StartupOffscreen", Hook::Startup, false},
                                           CloseCase{"TimerOffscreen", Hook::Timer, false},
                                           CloseCase{"ButtonOffscreen", Hook::Button, false},
                                           CloseCase{"StartupXvfb", Hook::Startup, true},
                                           CloseCase{"TimerXvfb", Hook::Timer, true},
                                           CloseCase{"ButtonXvfb", Hook::Button, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
