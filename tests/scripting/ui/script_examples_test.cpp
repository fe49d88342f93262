// The built-in examples: every one is valid Lua. They are compiled only,
// never run: several call or scan other hosts.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <set>
#include <string>

#include "scripting/ui/ScriptExamples.h"

TEST(ScriptExamples, ThirteenDistinctExamplesThatAllCompile)
{
    ASSERT_EQ(kScriptExampleCount, 13u);
    std::set<std::string> captions;
    for (size_t i = 0; i < kScriptExampleCount; i++) {
        const ScriptExample& e = kScriptExamples[i];
        captions.insert(e.caption);
        lua_State* L = luaL_newstate();
        const int status = luaL_loadstring(L, e.text);
        EXPECT_EQ(status, LUA_OK) << e.caption << ": " << (status == LUA_OK ? "" : lua_tostring(L, -1));
        lua_close(L);
    }
    EXPECT_EQ(captions.size(), 13u);
    EXPECT_STREQ(kScriptExamples[0].caption, "Lua basics / cheatsheet");
    EXPECT_STREQ(kScriptExamples[10].caption, "Scan local network (192.168.0.*:5060) with OPTIONS");
    EXPECT_STREQ(kScriptExamples[12].caption, "Send text messages (SIP SIMPLE, instant messanging)");
}
