// The built-in examples: every one is valid Lua. They are compiled only,
// never run: several call or scan other hosts.
#include "scripting/ui/ScriptExamples.h"
#include "tests/scripting/ScriptRunFixture.h"

#include <QTimer>
#include <gtest/gtest.h>
#include <lua.hpp>
#include <set>
#include <string>

TEST(ScriptExamples, ThirteenDistinctExamplesThatAllCompile)
{
    ASSERT_EQ(kScriptExampleCount, 13u);
    std::set<std::string> captions;
    for (size_t i = 0; i < kScriptExampleCount; i++) {
        const ScriptExample& e = kScriptExamples[i];
        captions.insert(e.caption);
        lua_State* L = luaL_newstate();
        const int status = luaL_loadstring(L, e.text);
        EXPECT_EQ(status, LUA_OK) << e.caption << ": "
                                  << (status == LUA_OK ? "" : lua_tostring(L, -1));
        lua_close(L);
    }
    EXPECT_EQ(captions.size(), 13u);
    EXPECT_STREQ(kScriptExamples[0].caption, "Lua basics / cheatsheet");
    EXPECT_STREQ(kScriptExamples[10].caption, "Scan local network (192.168.0.*:5060) with OPTIONS");
    EXPECT_STREQ(kScriptExamples[12].caption,
                 "Send text messages (SIP SIMPLE, instant messanging)");
}

namespace {

const ScriptExample* ExampleNamed(const char* caption)
{
    for (size_t i = 0; i < kScriptExampleCount; i++)
        if (std::string(kScriptExamples[i].caption) == caption)
            return &kScriptExamples[i];
    return nullptr;
}

using ScriptExampleRunTest = HostFunctionsTest;

// The example names the state GetCallState reports, for every state the
// engine has.
TEST_F(ScriptExampleRunTest, CallStateExampleNamesEveryState)
{
    const ScriptExample* example = ExampleNamed("Determining current call state");
    ASSERT_NE(example, nullptr);
    const char* const expected[] = {
        "call state 0: idle / closed",
        "call state 1: incoming",
        "call state 2: outgoing",
        "call state 3: trying",
        "call state 4: ringing",
        "call state 5: progress (early media)",
        "call state 6: established",
        "call state 7: transfer",
        "call state 8: transfer out of dialog",
    };
    for (int state = 0; state < 9; state++) {
        host = FakeScriptHost();
        host.call.state = state;
        output.clear();
        RunWithHost(example->text);
        EXPECT_EQ(Printed(), expected[state]);
    }
}

// The example names each source type with the hooks' own descriptions and
// prints the id that came with the run.
TEST_F(ScriptExampleRunTest, SourceTypeExampleNamesEveryHook)
{
    const ScriptExample* example = ExampleNamed("Determining event type/id that triggered script");
    ASSERT_NE(example, nullptr);
    const char* const names[] = {
        "button",
        "making call",
        "call state change",
        "streaming state",
        "registration state",
        "startup",
        "timer",
        "dialog info (BLF)",
        "dialing",
        "script window",
        "audio error (e.g. end of wav file)",
        "plugin",
        "custom request status/reply",
    };
    for (int type = 0; type < 13; type++) {
        output.clear();
        Run(example->text, static_cast<ScriptSource>(type), 100 + type);
        EXPECT_EQ(Printed(), std::string("started by: ") + names[type] +
                                 "|source id: " + std::to_string(100 + type));
    }
}

// The call's first state comes from the engine while the script sleeps:
// the example must not take the closed state it sees right after Call for
// the end of the call.
TEST_F(ScriptExampleRunTest, ConferenceRoomExampleWaitsForTheCallToComeUp)
{
    const ScriptExample* example =
        ExampleNamed("Call to specified number (conference room) and enter code");
    ASSERT_NE(example, nullptr);
    QTimer::singleShot(0, [this] { host.call.state = 6; });
    RunWithHost(example->text);
    EXPECT_EQ(Printed(), "code sent");
    EXPECT_EQ(Got(), "onCall 200|onSendDtmf 1234#");
}

} // namespace
