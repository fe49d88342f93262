// The real program ends in order when a script asks for it, and ends even
// when a script run ignores its break and keeps the GUI thread.
#include "tests/app/ProgramRunFixture.h"
#include "tests/support/PollUntil.h"
#include "tests/support/TextCount.h"

#include <gtest/gtest.h>

namespace {

// The display the program runs on: Qt's offscreen platform (no tray, no X
// display, hot keys refused) or a virtual X server.
struct Platform
{
    const char* name;
    bool xvfb;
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
enum class Hook
{
    Startup,
    Timer,
    Button
};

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
    expected += std::string("source ") +
                (hook == Hook::Startup ? "5"
                 : hook == Hook::Timer ? "6"
                                       : "0") +
                "\n";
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
