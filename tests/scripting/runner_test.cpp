#include "tests/scripting/ScriptRunFixture.h"
#include "tests/support/PollUntil.h"

#include <QTimer>
#include <atomic>
#include <cstdio>
#include <gtest/gtest.h>
#include <lua.hpp>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace {

using RunnerTest = ScriptRunFixture;

TEST_F(RunnerTest, EmptyTextShowsNoBox)
{
    Run("");
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(RunnerTest, ErrorsEndTheRunWithTheLuaBox)
{
    struct Case
    {
        const char* script;
        const char* boxText;
    };
    const Case cases[] = {
        {"x = = 1", "Execution error:\n[string \"x = = 1\"]:1: unexpected symbol near '='"},
        {"\n\nerror('bad thing')", "Execution error:\n[string \"...\"]:3: bad thing"},
        // An error value without a text form shows nothing after the break.
        {"error({})", "Execution error:\n"},
        {"error(42)", "Execution error:\n42"},
        {"tostring = function() return {} end print(1)",
         "Execution error:\n[string \"tostring = function() return {} end print(1)\"]:1: "
         "'tostring' must return a string to 'print'"},
    };
    for (const Case& c : cases) {
        dialogs.boxes.clear();
        Run(c.script);
        ASSERT_EQ(dialogs.boxes.size(), 1u) << c.script;
        EXPECT_EQ(dialogs.boxes[0].text, c.boxText) << c.script;
        EXPECT_EQ(dialogs.boxes[0].caption, "Lua");
        EXPECT_EQ(dialogs.boxes[0].icon, Dialogs::Icon::Information);
        EXPECT_EQ(dialogs.boxes[0].buttons, Dialogs::Buttons::Ok);
    }
}

TEST_F(RunnerTest, ABreakLeftByAnEarlierRunIsReset)
{
    breakFlag = true;
    Run("print(CheckBreak()) print(Sleep(0))");
    EXPECT_EQ(Printed(), "0.0|0.0");
}

// Runs that nest inside a waiting Sleep: BreakAll reaches both of them.
TEST_F(RunnerTest, BreakAllEndsTheSleepOfNestedRuns)
{
    bool innerBreak = false, innerHandled = false;
    size_t liveAtBreak = 0;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [&] {
            liveAtBreak = ScriptExec::LiveRuns();
            ScriptExec::BreakAll();
        });
        ScriptExec inner(SCRIPT_SRC_TIMER, -1, &innerBreak, &innerHandled, &host);
        inner.Run("print('inner ' .. Sleep(60000))");
    });
    Run("print('outer ' .. Sleep(60000))");
    EXPECT_EQ(liveAtBreak, 2u);
    EXPECT_EQ(Printed(), "inner -1.0|outer -1.0");
    EXPECT_TRUE(breakFlag);
}

// The end signal reaches a run that never polls its break: the hook that
// counts the script's instructions raises an error in it, at once again
// after a pcall of the script caught it, and in a coroutine too. The run
// ends without a box, as the program is ending.
TEST_F(RunnerTest, StopFromSignalEndsALoopThatNeverPolls)
{
    const char* scripts[] = {
        "print('looping') while true do end",
        "print('looping') while true do pcall(function() while true do end end) end",
        "print('looping') local co = coroutine.wrap(function() while true do end end) co() "
        "print('after')",
    };
    std::atomic<bool> looping{false}, returned{false};
    host.onOutput = [&](const AnsiString& text) {
        output.push_back(text);
        looping = true;
    };
    for (const char* script : scripts) {
        output.clear();
        logged.clear();
        dialogs.boxes.clear();
        looping = false;
        returned = false;
        // As the signal handler does, from another thread. A run that is
        // not stopped would hold this thread for good: the test then ends
        // its process as failed.
        std::thread signal([&] {
            if (PollUntil([&] { return looping.load(); }))
                ScriptExec::StopAllFromSignal();
            if (!PollUntil([&] { return returned.load(); })) {
                fprintf(stderr, "The run was not stopped: %s\n", script);
                _exit(1);
            }
        });
        Run(script);
        returned = true;
        signal.join();
        EXPECT_EQ(Printed(), "looping") << script;
        EXPECT_TRUE(dialogs.boxes.empty()) << script;
        EXPECT_NE(logged.find("Lua script stopped: the program is ending\n"), std::string::npos)
            << script;
    }
    // A run started after the signal is not stopped by it.
    output.clear();
    Run("for i = 1, 100000 do end print('later')");
    EXPECT_EQ(Printed(), "later");
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(RunnerTest, WaitForAllCountsRoundsOnlyWhileARunIsOpen)
{
    EXPECT_EQ(ScriptExec::WaitForAll(2000), 0);
    int rounds = -1;
    host.onOutput = [&](const AnsiString&) { rounds = ScriptExec::WaitForAll(30); };
    Run("print('x')");
    EXPECT_EQ(rounds, 3);
    EXPECT_EQ(ScriptExec::WaitForAll(2000), 0);
}

TEST_F(RunnerTest, ModuleIsRequiredNotGlobal)
{
    Run("local a = require 'vorn_winapi' local b = require 'vorn_winapi' "
        "local n = 0 for _ in pairs(a) do n = n + 1 end "
        "print(a == b, vorn_winapi == nil, n, a.Beep == Beep, a.MessageBox == MessageBox)");
    EXPECT_TRUE(dialogs.boxes.empty());
    // The module's Beep and MessageBox are the globals' own C functions.
    EXPECT_EQ(Printed(), "true\ttrue\t6\ttrue\ttrue");
}

TEST_F(RunnerTest, SourceTypeAndIdReachTheScript)
{
    Run("print(GetExecSourceType(), GetExecSourceId(), math.type(GetExecSourceType()))",
        SCRIPT_SRC_DIALING, 53);
    EXPECT_EQ(Printed(), "8\t53\tinteger");
}

TEST_F(RunnerTest, StandardLibrariesAreOpen)
{
    Run("print(type(io.open), type(os.time), type(utf8.char), type(debug.traceback), "
        "type(coroutine.wrap))");
    EXPECT_EQ(Printed(), "function\tfunction\tfunction\tfunction\tfunction");
}

TEST_F(RunnerTest, GlobalsDoNotSurviveTheRun)
{
    Run("kept = 1");
    Run("print(kept)");
    EXPECT_EQ(Printed(), "nil");
}

// A function called inside a coroutine runs on another Lua thread; it
// still finds its own run.
TEST_F(RunnerTest, CoroutineFindsItsRun)
{
    Run("local co = coroutine.create(function() SetHandled(1) print(Sleep(0), GetExecSourceId()) "
        "end) "
        "coroutine.resume(co)",
        SCRIPT_SRC_BUTTON, 7);
    EXPECT_EQ(Printed(), "0.0\t7");
    EXPECT_TRUE(handled);
}

// A callback that throws ends the run with the box; the run leaves the
// registry and `running` behind it (checked in TearDown and Run).
TEST_F(RunnerTest, ThrowingCallbackEndsTheRunWithTheBox)
{
    host.onOutput = [](const AnsiString&) { throw std::runtime_error("host failed"); };
    Run("print('x') ShowMessage('not reached')");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(
        dialogs.boxes[0].text,
        "Execution error:\n[string \"print('x') ShowMessage('not reached')\"]:1: host failed");
}

// The error box itself throwing: the exception goes on to the caller, the
// registry is left empty.
class ThrowingDialogs : public FakeDialogs
{
  public:
    Answer MessageBox(QWidget*, const std::string&, const std::string&, Buttons, Icon) override
    {
        throw std::runtime_error("no box");
    }
};

TEST_F(RunnerTest, ThrowingBoxLeavesNoRunBehind)
{
    ThrowingDialogs throwing;
    ScriptExec exec(SCRIPT_SRC_SCRIPT_WINDOW, -1, &breakFlag, &handled, &host);
    EXPECT_THROW(exec.Run("error('x')"), std::runtime_error);
    EXPECT_FALSE(exec.IsRunning());
    EXPECT_EQ(ScriptExec::LiveRuns(), 0u);
}

// Lua errors must unwind our frames: with the C build of Lua, luaL_error
// jumps over the destructor below.
int destructed = 0;
struct CountsDestruction
{
    ~CountsDestruction() { destructed++; }
};

int RaiseWhileHolding(lua_State* L)
{
    CountsDestruction held;
    return luaL_error(L, "raised");
}

TEST(LuaBuild, ErrorsRunTheDestructorsOfScriptFunctions)
{
    lua_State* L = luaL_newstate();
    lua_pushcfunction(L, RaiseWhileHolding);
    destructed = 0;
    EXPECT_NE(lua_pcall(L, 0, 0, 0), LUA_OK);
    EXPECT_STREQ(lua_tostring(L, -1), "raised");
    lua_close(L);
    EXPECT_EQ(destructed, 1);
}

} // namespace
